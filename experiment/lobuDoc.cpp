#include "experiment/lobuDoc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>
#include <unistd.h>

#include "experiment/MemoryRoom.h"
#include "experiment/NearestIndex.h"
#include "experiment/Random.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/Exceptions.h"
#include "framework/MessageBox.h"
#include "framework/WaitCursor.h"
#include "shell/GetParams.h"

namespace {

const AFX_MSGMAP_ENTRY kDocEntries[] = {
    AfxOnCommand(ID_EDIT_CUT, &CLobuDoc::OnNewExperiment),
    AfxOnCommand(ID_EDIT_COPY, &CLobuDoc::OnNextStep),
};

std::uint64_t g_nCodebookBudget = 0;

// The margin kept free beyond a step's measured peak: for what the measure varies
// by and for what other programs take meanwhile.
constexpr std::uint64_t MarginOver(std::uint64_t nBytes) {
    return nBytes / 4 + 16 * 1024 * 1024;
}

constexpr std::uint64_t kSmallStepBytes = 4 * 1024 * 1024;

// Where no figure can be read: half the physical memory.
std::uint64_t HalfThePhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t(1) << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

std::uint64_t RoomNow() {
    const auto available = AvailableMemory();
    return available ? *available : HalfThePhysicalMemory();
}

} // namespace

const AFX_MSGMAP CLobuDoc::messageMap = {&CDocument::messageMap, kDocEntries};

CLobuDoc::CLobuDoc()
    : m_dThreshold(-1.0), m_bExperiment(false), m_nMaxSteps(12), m_nPoints(64),
      m_pPointPix(64, CPoint(kHiddenPixel, kHiddenPixel)), m_pCentroidPix(StepAllocator()), m_nHeight(100),
      m_nWidth(100), m_nStep(0), m_pCodebook(StepAllocator()), m_pPrevCodebook(StepAllocator()),
      m_nCentroids(0), m_dMeanError(0.0), m_dTotalError(0.0), m_stepIndex(&m_stepMemory),
      m_entryMoved(StepAllocator<std::uint8_t>()) {}

BOOL CLobuDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

// An experiment has no stored form: saving writes nothing, opening reads nothing.
void CLobuDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
    } else {
    }
}

bool CLobuDoc::IsConsistent() const {
    const auto n = static_cast<std::size_t>(std::max(m_nPoints, 0));
    const auto k = static_cast<std::size_t>(std::max(m_nCentroids, 0));
    return m_pPointPix.size() == n && (!m_bExperiment || m_pPoints.size() == n) && m_pCodebook.size() >= k &&
           m_pCentroidPix.size() >= k && m_pPrevCodebook.size() >= k;
}

void CLobuDoc::AssertValid() const {
    CDocument::AssertValid();
    assert(IsConsistent());
}

std::uint64_t CLobuDoc::GetCodebookBudget() {
    if (g_nCodebookBudget)
        return g_nCodebookBudget;
    const std::uint64_t nRoom = RoomNow();
    return nRoom - std::min(nRoom, MarginOver(0));
}

bool CLobuDoc::StepFits(std::uint64_t nEntries, std::uint64_t nPoints) {
    if (g_nCodebookBudget)
        return CodebookBytes(nEntries) <= g_nCodebookBudget;
    const std::uint64_t nPeak = StepPeakBytes(nEntries, nPoints);
    // Reading the figures costs some 0.2 ms, more than a step this small takes;
    // what it takes lies well within the margin every larger step leaves.
    if (nPeak < kSmallStepBytes)
        return true;
    return nPeak + MarginOver(nPeak) <= RoomNow();
}

void CLobuDoc::SetCodebookBudget(std::uint64_t nBytes) { g_nCodebookBudget = nBytes; }

std::int32_t CLobuDoc::TruncToPixel(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (v < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

CPoint CLobuDoc::ToPixel(const FPoint& p, std::int32_t nHeight) {
    const std::int64_t row = static_cast<std::int64_t>(nHeight) - TruncToPixel(p.y);
    return CPoint(TruncToPixel(p.x), static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                         row, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max())));
}

// ---- new experiment

void CLobuDoc::OnNewExperiment() {
    CGetParams dlg(nullptr);
    dlg.m_nPoints = m_nPoints;
    dlg.m_dThreshold = m_dThreshold;
    dlg.m_nSteps = m_nMaxSteps;
    if (dlg.DoModal() != IDOK)
        return;

    // A new experiment that cannot get its memory leaves the old one as it was:
    // the arrays are replaced only once both exist, the rest is put back here.
    const double dOldThreshold = m_dThreshold, dOldMean = m_dMeanError, dOldTotal = m_dTotalError;
    const std::int32_t nOldPoints = m_nPoints, nOldMaxSteps = m_nMaxSteps, nOldStep = m_nStep,
                       nOldCentroids = m_nCentroids;
    const std::uint32_t nOldRandom = GetRandomState();
    ResetExperiment();
    m_nMaxSteps = dlg.m_nSteps;
    m_dThreshold = dlg.m_dThreshold;
    m_nPoints = dlg.m_nPoints;
    try {
        GeneratePoints(m_nPoints);
    } catch (...) {
        m_dThreshold = dOldThreshold;
        m_dMeanError = dOldMean;
        m_dTotalError = dOldTotal;
        m_nPoints = nOldPoints;
        m_nMaxSteps = nOldMaxSteps;
        m_nStep = nOldStep;
        m_nCentroids = nOldCentroids;
        SeedRandom(nOldRandom);
        throw;
    }
    ComputePixels();
    // The blocks kept for steps as large as the last experiment's go back.
    m_stepMemory.Release();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CLobuDoc::ResetExperiment() {
    m_dMeanError = 0.0;
    m_nCentroids = 0;
    m_dTotalError = 0.0;
    m_nStep = 0;
    m_dThreshold = -1.0;
}

void CLobuDoc::GeneratePoints(int n) {
    SeedRandom(AfxGetTime());
    std::vector<FPoint> points(static_cast<std::size_t>(n));
    std::vector<CPoint> pixels(static_cast<std::size_t>(n));
    for (FPoint& p : points) {
        // The product of two integers is exact in double; one rounding for the division.
        p.x = static_cast<float>(static_cast<double>(m_nWidth) * static_cast<double>(NextRandom()) / 32767.0);
        p.y = static_cast<float>(static_cast<double>(m_nHeight) * static_cast<double>(NextRandom()) / 32767.0);
        p.nCentroid = 0;
    }
    m_pPoints.swap(points);
    m_pPointPix.swap(pixels);
    m_bExperiment = true;
}

void CLobuDoc::ComputePixels() {
    for (std::int32_t i = 0; i < m_nPoints; ++i)
        m_pPointPix[i] = ToPixel(m_pPoints[i], m_nHeight);
    for (std::int32_t k = 0; k < m_nCentroids; ++k)
        m_pCentroidPix[k] = ToPixel(m_pCodebook[k], m_nHeight);
}

// ---- quantization step

void CLobuDoc::OnNextStep() {
    if (!m_bExperiment)
        return;
    // The window cannot answer until the step is done.
    CWaitCursor wait;

    // A step that fails part-way (no memory) is undone whole, its counter and its
    // draws from the random source included: the document stays as it was, with
    // step and codebook size agreeing, and the next step can run.
    const std::int32_t nOldStep = m_nStep;
    const std::int32_t nOld = m_nCentroids;
    const double dOldTotal = m_dTotalError;
    const double dOldMean = m_dMeanError;
    const std::uint32_t nOldRandom = GetRandomState();
    CStepArray<FPoint> prev(StepAllocator()), codebook(StepAllocator());
    CStepArray<CPoint> pixels(StepAllocator());
    std::vector<std::int32_t> assigned, links;
    bool bSwapped = false;
    bool bLinks = false;
    bool bShown = false;
    // A step the codebook bound refuses is no step: refused before it counts, so
    // it raises no step-limit message either.
    if (nOld >= kMaxCentroids)
        throw CMemoryException();
    const std::int32_t nNew = nOld == 0 ? 1 : 2 * nOld;
    if (!StepFits(static_cast<std::uint64_t>(nNew), m_pPoints.size()))
        throw CMemoryException();
    try {
        ++m_nStep;
        if (m_nStep == m_nMaxSteps) {
            bShown = true;
            AfxMessageBox("Am atins numarul maxim de pasi!", MB_OK, 0);
        }

        prev.resize(static_cast<std::size_t>(nNew));
        for (std::int32_t i = 0; i < nOld && nNew > 1; ++i) {
            prev[i].x = m_pCodebook[i].x;
            prev[i].y = m_pCodebook[i].y;
        }
        codebook.resize(static_cast<std::size_t>(nNew));
        pixels.resize(static_cast<std::size_t>(nNew));
        assigned.resize(m_pPoints.size());
        for (std::size_t j = 0; j < m_pPoints.size(); ++j)
            assigned[j] = m_pPoints[j].nCentroid;

        m_nCentroids = nNew;
        m_pPrevCodebook.swap(prev);
        m_pCodebook.swap(codebook);
        m_pCentroidPix.swap(pixels);
        bSwapped = true;

        const bool bExhaustive = IsExhaustiveSearch();
        // At the first step every point belongs to entry 0, so the one pass below
        // computes what this call would.
        if (m_nCentroids == 1 && bExhaustive)
            UpdateCentroid(0);
        if (m_nCentroids > 1)
            SplitCodebook();
        if (bExhaustive) {
            for (std::int32_t k = 0; k < m_nCentroids; ++k)
                UpdateCentroid(k);
        } else {
            UpdateCentroids();
        }
        ComputeError();
        ReleaseStepIndex();
        for (std::int32_t k = 0; k < m_nCentroids; ++k)
            m_pCentroidPix[k] = ToPixel(m_pCodebook[k], m_nHeight);
        BuildLinkOrder(links);
        m_pLinkOrder.swap(links);
        bLinks = true;
        UpdateAllViews(nullptr, 0, nullptr);

        if (m_dMeanError < m_dThreshold && m_dThreshold != -1.0)
            AfxMessageBox("Eroarea este sub pragul impus!", MB_OK, 0);
    } catch (...) {
        ReleaseStepIndex();
        if (bLinks)
            m_pLinkOrder.swap(links);
        if (bSwapped) {
            m_pPrevCodebook.swap(prev);
            m_pCodebook.swap(codebook);
            m_pCentroidPix.swap(pixels);
            for (std::size_t j = 0; j < assigned.size(); ++j)
                m_pPoints[j].nCentroid = assigned[j];
        }
        m_nCentroids = nOld;
        m_nStep = nOldStep;
        m_dTotalError = dOldTotal;
        m_dMeanError = dOldMean;
        SeedRandom(nOldRandom);
        // Views may have painted the step while a message was open.
        if (bShown || bLinks)
            UpdateAllViews(nullptr, 0, nullptr);
        throw;
    }
}

namespace {
bool g_bExhaustive = false;
}

void CLobuDoc::SetExhaustiveSearch(bool bExhaustive) { g_bExhaustive = bExhaustive; }

bool CLobuDoc::IsExhaustiveSearch() { return g_bExhaustive; }

void CLobuDoc::SplitCodebook() {
    const std::int32_t h = m_nCentroids / 2;
    for (std::int32_t i = 0; i < h; ++i) {
        const FPoint& prev = m_pPrevCodebook[i];
        m_pCodebook[i].x = prev.x;
        m_pCodebook[i].y = prev.y;
        const float sx = NextRandom() > 16384 ? -1.0f : 1.0f;
        const float sy = NextRandom() > 16384 ? -1.0f : 1.0f;
        m_pCodebook[h + i].x = prev.x + sx;
        m_pCodebook[h + i].y = prev.y + sy;
    }
    AssignPoints();
}

// Nearest entry in single precision; a tie keeps the lower index; a point that no
// entry comes nearer to than the sentinel keeps its entry.
void CLobuDoc::AssignPoints() {
    if (IsExhaustiveSearch()) {
        for (FPoint& p : m_pPoints) {
            const std::int32_t k = ExhaustiveNearest(m_pCodebook.data(), m_nCentroids, p.x, p.y);
            if (k >= 0)
                p.nCentroid = k;
        }
        return;
    }
    m_stepIndex.Build(m_pCodebook.data(), m_nCentroids);
    m_bStepIndexCurrent = true;
    m_entryMoved.clear();
    // A point's entry of the last step and its displaced copy are most often the
    // nearest: measured first, they let the search prune from the start.
    const std::int32_t h = m_nCentroids / 2;
    for (FPoint& p : m_pPoints) {
        const std::int32_t k = m_stepIndex.FindNearest(p.x, p.y, p.nCentroid, p.nCentroid + h);
        if (k >= 0)
            p.nCentroid = k;
    }
}

void CLobuDoc::ReleaseStepIndex() {
    m_stepIndex.Release();
    m_bStepIndexCurrent = false;
    m_entryMoved = CStepArray<std::uint8_t>(StepAllocator<std::uint8_t>());
}

void CLobuDoc::UpdateCentroid(int k) {
    std::int32_t count = 0;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const FPoint& p : m_pPoints) {
        if (p.nCentroid == k) {
            ++count;
            sumX += p.x;
            sumY += p.y;
        }
    }
    if (count != 0) {
        m_pCodebook[k].x = sumX / static_cast<float>(count);
        m_pCodebook[k].y = sumY / static_cast<float>(count);
    }
}

void CLobuDoc::UpdateCentroids() {
    struct Sum {
        std::int32_t count = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    CStepArray<Sum> sums(static_cast<std::size_t>(std::max(m_nCentroids, 0)), StepAllocator());
    for (const FPoint& p : m_pPoints) {
        if (p.nCentroid < 0 || p.nCentroid >= m_nCentroids)
            continue;
        Sum& s = sums[static_cast<std::size_t>(p.nCentroid)];
        ++s.count;
        s.x += p.x;
        s.y += p.y;
    }
    for (std::int32_t k = 0; k < m_nCentroids; ++k) {
        const Sum& s = sums[static_cast<std::size_t>(k)];
        if (s.count != 0) {
            m_pCodebook[k].x = s.x / static_cast<float>(s.count);
            m_pCodebook[k].y = s.y / static_cast<float>(s.count);
        }
    }
    // What the error's search needs to know of the entries the step's index holds.
    if (m_bStepIndexCurrent && m_stepIndex.GetEntryCount() == m_nCentroids) {
        m_entryMoved.resize(sums.size());
        for (std::size_t k = 0; k < sums.size(); ++k)
            m_entryMoved[k] = sums[k].count != 0;
    } else {
        m_bStepIndexCurrent = false;
    }
}

void CLobuDoc::ComputeError() {
    m_dMeanError = 0.0;
    m_dTotalError = 0.0;
    if (IsExhaustiveSearch()) {
        for (const FPoint& p : m_pPoints)
            m_dTotalError += ExhaustiveNearestDistance(m_pCodebook.data(), m_nCentroids, p.x, p.y);
    } else if (!ComputeErrorFromStepIndex()) {
        ReleaseStepIndex();
        CNearestIndex index(&m_stepMemory);
        index.Build(m_pCodebook.data(), m_nCentroids);
        // The entry a point was just assigned to is most often still its nearest.
        for (const FPoint& p : m_pPoints)
            m_dTotalError += index.NearestDistance(p.x, p.y, p.nCentroid);
    }
    m_dMeanError = m_dTotalError / m_nPoints;
}

// The error when most entries kept the positions the step's index holds: the least
// squared distance over the positions that stayed and over the moved entries, whose
// root is the least distance, as the search over the whole codebook finds it.
bool CLobuDoc::ComputeErrorFromStepIndex() {
    const auto nEntries = static_cast<std::size_t>(std::max(m_nCentroids, 0));
    if (!m_bStepIndexCurrent || m_entryMoved.size() != nEntries || m_stepIndex.GetEntryCount() != m_nCentroids)
        return false;
    m_bStepIndexCurrent = false;
    // Worth it only while the moved entries are few.
    const auto nMoved = static_cast<std::size_t>(std::count(m_entryMoved.begin(), m_entryMoved.end(), 1));
    if (4 * nMoved >= nEntries)
        return false;
    CStepArray<FPoint> moved(StepAllocator());
    moved.reserve(nMoved);
    for (std::size_t k = 0; k < nEntries; ++k)
        if (m_entryMoved[k])
            moved.push_back(m_pCodebook[k]);
    CNearestIndex movedIndex(&m_stepMemory);
    movedIndex.Build(moved.data(), static_cast<std::int32_t>(moved.size()));
    m_stepIndex.MarkStayed(m_entryMoved.data());
    constexpr double kBeyond = 1e10; // a root of 100000 or more never counts
    for (const FPoint& p : m_pPoints) {
        // A point's own entry bounds the search; on it, nothing is nearer.
        double bound = kBeyond;
        if (p.nCentroid >= 0 && p.nCentroid < m_nCentroids) {
            const FPoint& c = m_pCodebook[static_cast<std::size_t>(p.nCentroid)];
            const double dx = static_cast<double>(p.x) - static_cast<double>(c.x);
            const double dy = static_cast<double>(p.y) - static_cast<double>(c.y);
            const double sq = dx * dx + dy * dy;
            if (sq < bound)
                bound = sq;
        }
        if (bound != 0.0) {
            bound = movedIndex.NearestSquare(p.x, p.y, bound);
            bound = m_stepIndex.NearestSquareOfStayed(p.x, p.y, bound);
        }
        m_dTotalError += std::min(std::sqrt(bound), kDoubleSentinel);
    }
    return true;
}

// ---- links

void CLobuDoc::BuildLinkOrder(std::vector<std::int32_t>& order) const {
    order.clear();
    if (m_nCentroids <= 0)
        return;
    const std::size_t nPoints = PointsInUse();
    // Counting sort by entry; stable, so within an entry the points keep their order.
    CStepArray<std::int32_t> next(static_cast<std::size_t>(m_nCentroids) + 1, 0, StepAllocator());
    for (std::size_t j = 0; j < nPoints; ++j) {
        const std::int32_t k = m_pPoints[j].nCentroid;
        if (k >= 0 && k < m_nCentroids)
            ++next[static_cast<std::size_t>(k) + 1];
    }
    for (std::size_t k = 1; k < next.size(); ++k)
        next[k] += next[k - 1];
    order.resize(static_cast<std::size_t>(next.back()));
    for (std::size_t j = 0; j < nPoints; ++j) {
        const std::int32_t k = m_pPoints[j].nCentroid;
        if (k >= 0 && k < m_nCentroids)
            order[static_cast<std::size_t>(next[static_cast<std::size_t>(k)]++)] = static_cast<std::int32_t>(j);
    }
}

std::size_t CLobuDoc::PointsInUse() const {
    return std::min(m_pPoints.size(), static_cast<std::size_t>(std::max(m_nPoints, 0)));
}

bool CLobuDoc::IsLinkOrderCurrent() const {
    const std::size_t nPoints = PointsInUse();
    std::size_t nLinked = 0;
    if (m_nCentroids > 0)
        for (std::size_t j = 0; j < nPoints; ++j)
            nLinked += m_pPoints[j].nCentroid >= 0 && m_pPoints[j].nCentroid < m_nCentroids;
    if (m_pLinkOrder.size() != nLinked)
        return false;
    // Strictly ascending (entry, point) pairs, as many as there are linked points:
    // exactly the drawing order.
    std::int64_t nPrevKey = -1;
    for (const std::int32_t j : m_pLinkOrder) {
        if (j < 0 || static_cast<std::size_t>(j) >= nPoints)
            return false;
        const std::int32_t k = m_pPoints[static_cast<std::size_t>(j)].nCentroid;
        if (k < 0 || k >= m_nCentroids)
            return false;
        const std::int64_t nKey = static_cast<std::int64_t>(k) * static_cast<std::int64_t>(nPoints) + j;
        if (nKey <= nPrevKey)
            return false;
        nPrevKey = nKey;
    }
    return true;
}

const std::vector<std::int32_t>* CLobuDoc::GetLinkOrder() const {
    if (IsLinkOrderCurrent())
        return &m_pLinkOrder;
    try {
        std::vector<std::int32_t> order;
        BuildLinkOrder(order);
        m_pLinkOrder.swap(order);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_pLinkOrder;
}

// ---- points of one's own

void CLobuDoc::TakePoints(std::vector<FPoint> points) {
    SeedRandom(AfxGetTime());
    for (std::size_t i = 0; i < points.size(); ++i) {
        NextRandom();
        NextRandom();
    }
    std::vector<CPoint> pixels(points.size());
    for (FPoint& p : points)
        p.nCentroid = 0;
    m_pPoints.swap(points);
    m_pPointPix.swap(pixels);
    m_nPoints = static_cast<std::int32_t>(m_pPoints.size());
    m_bExperiment = true;
    ComputePixels();
    UpdateAllViews(nullptr, 0, nullptr);
}
