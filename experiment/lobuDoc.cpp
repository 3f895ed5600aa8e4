#include "experiment/lobuDoc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>

#include "experiment/GetParams.h"
#include "experiment/Random.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/files/PointsFile.h"
#include "experiment/memory/MemoryRoom.h"
#include "experiment/search/NearestIndex.h"
#include "experiment/search/StepSearch.h"
#include "experiment/search/StepThreads.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/CmdRouting.h"
#include "framework/Exceptions.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/Progress.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "platform/FileStream.h"
#include "platform/System.h"
#include "resources/resource.h"

namespace {

const AfxMapEntry<CLobuDoc> kDocEntries[] = {
    AfxOnCommand(ID_NEW_EXPERIMENT, &CLobuDoc::OnNewExperiment),
    AfxOnCommand(ID_EDIT_SEED_EXPERIMENT, &CLobuDoc::OnNewExperimentWithSeed),
    AfxOnCommand(ID_EDIT_START_CODEBOOK, &CLobuDoc::OnStartCodebook),
    AfxOnUpdateCommandUI(ID_EDIT_START_CODEBOOK, &CLobuDoc::OnUpdateStartCodebook),
    AfxOnCommand(ID_EDIT_DISTRIBUTION_EXPERIMENT, &CLobuDoc::OnNewExperimentFromDistribution),
    AfxOnCommand(ID_NEXT_STEP, &CLobuDoc::OnNextStep),
    AfxOnCommand(ID_EDIT_UNDO, &CLobuDoc::OnEditUndo),
    AfxOnUpdateCommandUI(ID_EDIT_UNDO, &CLobuDoc::OnUpdateEditUndo),
    AfxOnCommand(ID_RUN_PAUSE, &CLobuDoc::OnRunPause),
    AfxOnUpdateCommandUI(ID_RUN_PAUSE, &CLobuDoc::OnUpdateRunPause),
    AfxOnCommand(ID_LLOYD_ITERATION, &CLobuDoc::OnLloydIteration),
    AfxOnUpdateCommandUI(ID_LLOYD_ITERATION, &CLobuDoc::OnUpdateLloydIteration),
    AfxOnCommand(ID_RUN_LBG, &CLobuDoc::OnRunLbg),
    AfxOnUpdateCommandUI(ID_RUN_LBG, &CLobuDoc::OnUpdateRunLbg),
};

// The margin kept free beyond a step's measured peak: for what the measure varies
// by and for what other programs take meanwhile.
constexpr std::uint64_t MarginOver(std::uint64_t nBytes) {
    return nBytes / 4 + 16 * 1024 * 1024;
}

bool StartsWithMagic(std::istream& in) {
    std::string line;
    char c = 0;
    while (line.size() < 64 && in.get(c) && c != '\n')
        line += c;
    return ExperimentFile::IsMagicLine(line);
}

constexpr std::uint64_t kSmallStepBytes = 4 * 1024 * 1024;

// Where no figure can be read: half the physical memory.
std::uint64_t HalfThePhysicalMemory() {
    const std::uint64_t nBytes = System().PhysicalMemory();
    return nBytes > 0 ? nBytes / 2 : std::uint64_t(1) << 30;
}

std::uint64_t RoomNow() {
    const auto available = AvailableMemory();
    return available ? *available : HalfThePhysicalMemory();
}

// The height h that maps coordinate c to pixel row `row` (row = h - trunc(c)), found
// from the first pair whose row was not clamped: a saturated truncation is still the
// one the row was made from. nFallback when every row is clamped.
template <class Coords, class Pixels>
std::int32_t MappedHeight(const Coords& coords, const Pixels& pixels, std::size_t n, std::int32_t nFallback) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < n && i < coords.size() && i < pixels.size(); ++i) {
        const std::int32_t t = CLobuDoc::TruncToPixel(coords[i].y);
        if (pixels[i].y == kMin || pixels[i].y == kMax)
            continue;
        const std::int64_t h = static_cast<std::int64_t>(pixels[i].y) + t;
        if (h >= kMin && h <= kMax)
            return static_cast<std::int32_t>(h);
    }
    return nFallback;
}

} // namespace

const AFX_MSGMAP CLobuDoc::messageMap = {&CDocument::messageMap, AfxEntriesOf<kDocEntries>()};

// ---- the stored form

namespace ExperimentFile {

Result Read(std::istream& in, std::uint64_t nMaxPoints, Stored& stored) {
    return Read(in, CLobuDoc::StoredBounds(nMaxPoints), stored);
}

bool ReadFile(const std::string& path, std::uint64_t nMaxPoints, bool& bExperiment, Stored& stored,
              std::vector<FPoint>& points, SignalSource::Signal& signal, std::string& error) {
    return ReadFile(path, CLobuDoc::StoredBounds(nMaxPoints), bExperiment, stored, points, signal, error);
}

void Write(const CExperimentState& doc, std::uint32_t nRandom, std::ostream& out) {
    if (!doc.m_bExperiment)
        return;
    const auto nPoints = static_cast<std::size_t>(std::max(doc.m_nPoints, 0));
    const auto nCentroids = static_cast<std::size_t>(std::max(doc.m_nCentroids, 0));
    Header h;
    h.dThreshold = doc.m_dThreshold;
    h.nMaxSteps = doc.m_nMaxSteps;
    h.nWidth = doc.m_nWidth;
    h.nHeight = doc.m_nHeight;
    h.nStep = doc.m_nStep;
    h.nRandom = nRandom;
    h.dTotalError = doc.m_dTotalError;
    h.dMeanError = doc.m_dMeanError;
    h.bIterations = doc.m_nIteration > 0;
    h.nIteration = doc.m_nIteration;
    h.dSquaredError = doc.m_dSquaredError;
    h.dSquaredErrorBefore = doc.m_dSquaredErrorBefore;
    h.nPointsMappedAt = MappedHeight(doc.m_pPoints, doc.m_pPointPix, nPoints, doc.m_nAreaHeight);
    h.nCodebookMappedAt = MappedHeight(doc.m_pCodebook, doc.m_pCentroidPix, nCentroids, doc.m_nHeight);
    h.fit = doc.m_fit;
    h.signal = doc.m_signal;
    h.startKind = doc.m_startKind;
    h.nStartEntries = doc.m_nStartEntries;
    h.distribution = doc.m_distribution;
    h.fSplitOffset = doc.m_fSplitOffset;
    h.bSplitFixed = doc.m_bSplitFixed;
    Write(Contents{h,
                   {doc.m_pCodebook.data(), nCentroids},
                   {doc.m_pPrevCodebook.data(), nCentroids},
                   {doc.m_pPoints.data(), nPoints}},
          out);
}

void Apply(Stored&& st, CLobuDoc& doc) {
    const std::size_t n = st.points.size();
    // The experiment is made whole before it replaces the document's: it changes
    // whole or not at all. Its codebook lies in the document's step memory.
    CExperimentState next(doc.m_pCodebook.get_allocator().GetMemory());
    next.m_pPointPix.resize(n);
    next.m_pCentroidPix.resize(st.codebook.size());
    next.m_pCodebook.assign(st.codebook.begin(), st.codebook.end());
    next.m_pPrevCodebook.assign(st.prevCodebook.begin(), st.prevCodebook.end());
    for (std::size_t j = 0; j < n; ++j)
        next.m_pPointPix[j] = CLobuDoc::ToPixel(st.points[j], st.nPointsMappedAt);
    for (std::size_t k = 0; k < st.codebook.size(); ++k)
        next.m_pCentroidPix[k] = CLobuDoc::ToPixel(st.codebook[k], st.nCodebookMappedAt);
    next.m_dThreshold = st.dThreshold;
    next.m_bExperiment = true;
    next.m_nMaxSteps = st.nMaxSteps;
    next.m_nPoints = static_cast<std::int32_t>(n);
    next.m_nHeight = st.nHeight;
    next.m_nWidth = st.nWidth;
    next.m_nStep = st.nStep;
    next.m_pPoints.swap(st.points);
    next.m_nAreaHeight = st.nPointsMappedAt;
    next.m_nCentroids = static_cast<std::int32_t>(next.m_pCodebook.size());
    next.m_dMeanError = st.dMeanError;
    next.m_dTotalError = st.dTotalError;
    next.m_fit = st.fit;
    next.m_signal = st.signal;
    next.m_nIteration = st.nIteration;
    next.m_dSquaredErrorBefore = st.dSquaredErrorBefore;
    next.m_dSquaredError = st.dSquaredError;
    next.m_startKind = st.startKind;
    next.m_nStartEntries = st.nStartEntries;
    next.m_distribution = st.distribution;
    next.m_fSplitOffset = st.fSplitOffset;
    next.m_bSplitFixed = st.bSplitFixed;
    static_cast<CExperimentState&>(doc) = std::move(next);
    // The experiment's own area: as high as its points were mapped, and as wide as they reach.
    doc.m_nAreaWidth = doc.PointsReach();
    if (!st.bIterations)
        doc.ComputeSquaredError();
    SeedRandom(st.nRandom);
    // The stored form keeps no rows of the steps before: the curve starts here.
    doc.StartCurve(std::nullopt);
}

} // namespace ExperimentFile

ExperimentFile::Bounds CLobuDoc::StoredBounds(std::uint64_t nMaxPoints, std::uint64_t nBound) {
    return {nMaxPoints, [nBound](std::uint64_t nEntries) {
                return CodebookBytes(nEntries) <= GetCodebookBudget(nBound);
            }};
}

CLobuDoc::CLobuDoc() : CExperimentState(&m_stepMemory), m_linkOrder(StepAllocator<std::int32_t>()) {}

BOOL CLobuDoc::OnNewDocument() {
    return CDocument::OnNewDocument() ? TRUE : FALSE;
}

void CLobuDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        FitPendingData();
        ExperimentFile::Write(*this, GetRandomState(), ar.GetOutput());
        return;
    }
    std::istream& in = ar.GetInput();
    const std::string& strPath = ar.GetPathName();
    // A large file takes a while; a stop opens nothing.
    CProgress progress(
        AfxFormatString1(IDS_PROGRESS_OPEN, std::filesystem::path(strPath).filename().string()), this);
    if (ReadSignal(in, strPath))
        return;
    ExperimentFile::Stored stored;
    const ExperimentFile::Result r =
        ExperimentFile::Read(in, StoredBounds(MaxInputPoints(CodebookBound()), CodebookBound()), stored);
    progress.Report(0.5);
    if (r.kind == ExperimentFile::ReadKind::Refused)
        throw CArchiveException(strPath + ":" + std::to_string(r.nLine) + ": " + r.message);
    if (r.kind == ExperimentFile::ReadKind::Ok) {
        ExperimentFile::Apply(std::move(stored), *this);
        ForgetSteps();
        return;
    }
    in.clear();
    if (!in.seekg(0))
        return;
    PointsFile::Result points = PointsFile::Read(in, MaxInputPoints(CodebookBound()));
    progress.Report(0.8);
    // Neither an experiment nor points: a fresh document, as every file gave before.
    if (!points.bPoints)
        return;
    if (!points.bOk)
        throw CArchiveException(strPath + ":" + std::to_string(points.nLine) + ": " + points.message);
    if (points.points.size() < 2)
        throw CArchiveException(strPath + ": one point only: an experiment needs at least two");
    // The new experiment's parameters are the dialog's first proposal; the area is
    // the smallest that shows every point, as lobu-run takes it.
    PointsFile::Extent(points.points, std::numeric_limits<std::int32_t>::max(),
                       std::numeric_limits<std::int32_t>::max() - 20, m_nWidth, m_nHeight);
    TakePoints(std::move(points.points));
    m_bDataFile = true;
    // Checked against the view's area at its first paint, as lobu-run checks them
    // against the area it is given.
    m_bFitPending = true;
}

bool CLobuDoc::ReadSignal(std::istream& in, const std::string& strPath) {
    const SignalSource::Kind kind = SignalSource::KindOfStream(in);
    if (kind == SignalSource::Kind::None)
        return false;
    // The readers seek about the file, in the stream the framework opened.
    SignalSource::Result r = SignalSource::Read(kind, strPath, in, MaxInputPoints(CodebookBound()));
    if (!r.bOk)
        throw CArchiveException(strPath + ": " + r.message);
    // The pairs' own area, unless the first paint's asks for a fit.
    m_nWidth = SignalSource::kSide;
    m_nHeight = SignalSource::kSide;
    TakePoints(std::move(r.points), r.signal);
    m_bDataFile = true;
    m_bFitPending = true;
    return true;
}

bool CLobuDoc::HoldsStoredForm(const std::string& strPathName) const {
    CFileInStream file;
    file.Open(strPathName);
    return StartsWithMagic(file);
}

bool CLobuDoc::HoldsData(const std::string& strPathName) {
    std::error_code ec;
    // Never a pipe or a device: reading one could wait for ever.
    if (!std::filesystem::is_regular_file(strPathName, ec))
        return false;
    CFileInStream file;
    if (file.Open(strPathName) != 0)
        return false;
    // An image or a sound is known by its first bytes, damaged or not.
    if (SignalSource::KindOfStream(file) != SignalSource::Kind::None)
        return true;
    // The magic line alone tells an experiment; a damaged one is data too.
    if (StartsWithMagic(file))
        return true;
    file.clear();
    file.seekg(0);
    return PointsFile::Read(file, MaxInputPoints()).bPoints;
}

std::string CLobuDoc::GetSaveAsName() const {
    std::filesystem::path name(CDocument::GetSaveAsName());
    if (m_strPathName.empty() || !HoldsStoredForm(m_strPathName))
        name.replace_extension(kFileExtension);
    const std::string strFolder = AfxProposeSaveFolder(name.parent_path().string());
    return strFolder.empty() ? name.filename().string()
                             : (std::filesystem::path(strFolder) / name.filename()).string();
}

std::vector<std::string> CLobuDoc::GetSaveAsFilters() const {
    return {"lobu experiments (*.lobu)", "All Files (*.*)"};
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

std::uint64_t CLobuDoc::GetCodebookBudget(std::uint64_t nBound) {
    if (nBound)
        return nBound;
    const std::uint64_t nRoom = RoomNow();
    return nRoom - std::min(nRoom, MarginOver(0));
}

bool CLobuDoc::StepFits(std::uint64_t nEntries, std::uint64_t nPoints, std::uint64_t nBound) {
    if (nBound)
        return CodebookBytes(nEntries) <= nBound;
    const std::uint64_t nPeak = StepPeakBytes(nEntries, nPoints);
    // Reading the figures costs some 0.2 ms, more than a step this small takes;
    // what it takes lies well within the margin every larger step leaves.
    if (nPeak < kSmallStepBytes)
        return true;
    return nPeak + MarginOver(nPeak) <= RoomNow();
}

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
    PauseRun();
    CGetParams dlg(nullptr);
    ProposeParams(dlg);
    if (dlg.DoModal() != IDOK)
        return;
    NewExperiment(dlg);
}

void CLobuDoc::ProposeParams(CGetParams& params) const {
    params.m_nPoints = m_nPoints;
    params.m_dThreshold = m_dThreshold;
    params.m_nSteps = m_nMaxSteps;
}

void CLobuDoc::OnNewExperimentWithSeed() {
    PauseRun();
    CSeedParams dlg(nullptr);
    ProposeParams(dlg);
    // This experiment's seed again, else the one the clock would give now.
    dlg.m_nSeed = RandomSeed().value_or(AfxGetTime());
    if (dlg.DoModal() != IDOK)
        return;
    NewExperiment(dlg, dlg.m_nSeed);
}

void CLobuDoc::OnNewExperimentFromDistribution() {
    PauseRun();
    CDistributionParams dlg(nullptr);
    ProposeParams(dlg);
    dlg.m_recipe = m_distribution.value_or(Distributions::Defaults(Distributions::Kind::Annulus));
    dlg.m_nSeed = AfxGetTime();
    if (dlg.DoModal() != IDOK)
        return;
    NewExperiment(dlg, dlg.m_nSeed, &dlg.m_recipe);
}

void CLobuDoc::OnStartCodebook() {
    PauseRun();
    if (!m_bExperiment)
        return;
    FitPendingData();
    CStartParams dlg(nullptr);
    dlg.m_kind =
        m_startKind == CodebookStart::Kind::Split ? CodebookStart::Kind::KMeansPlusPlus : m_startKind;
    dlg.m_nMaxEntries = std::min(m_nPoints, kMaxCentroids);
    dlg.m_nEntries = std::clamp(m_nStartEntries > 0 ? m_nStartEntries : 8, 1, std::max(dlg.m_nMaxEntries, 1));
    dlg.m_dSplitOffset = m_fSplitOffset;
    dlg.m_bSplitFixed = m_bSplitFixed;
    if (dlg.DoModal() != IDOK)
        return;
    SetSplit(static_cast<float>(dlg.m_dSplitOffset), dlg.m_bSplitFixed);
    if (dlg.m_kind == CodebookStart::Kind::Random || dlg.m_kind == CodebookStart::Kind::KMeansPlusPlus)
        StartCodebook(dlg.m_kind, dlg.m_nEntries);
    else
        StartCodebookAt({}, dlg.m_kind);
}

void CLobuDoc::OnUpdateStartCodebook(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bExperiment && m_nPoints > 0);
}

std::optional<std::uint32_t> CLobuDoc::RandomSeed() const {
    return m_bExperiment && (m_curve.bUniform || m_distribution) ? m_curve.seed : std::nullopt;
}

void CLobuDoc::NewExperiment(const CGetParams& params, std::optional<std::uint32_t> seed,
                             const Distributions::Recipe* pDistribution) {
    // A new experiment that cannot get its memory leaves the old one as it was: the
    // arrays are replaced only once both exist.
    CSnapshot snapshot = TakeSnapshot();
    ResetExperiment();
    m_nMaxSteps = params.m_nSteps;
    m_dThreshold = params.m_dThreshold;
    m_nPoints = params.m_nPoints;
    try {
        if (pDistribution)
            GenerateFrom(*pDistribution, seed);
        else
            GeneratePoints(m_nPoints, seed);
    } catch (...) {
        Restore(snapshot);
        throw;
    }
    m_fit.reset();
    m_signal = {};
    m_bFitPending = false;
    ComputePixels();
    ForgetSteps();
    // The blocks kept for steps as large as the last experiment's go back.
    m_stepMemory.Release();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CLobuDoc::ResetExperiment() {
    static_cast<CStepCounts&>(*this) = CStepCounts();
    m_dThreshold = CExperimentParams().m_dThreshold;
}

void CLobuDoc::GeneratePoints(int n, std::optional<std::uint32_t> seed) {
    const std::uint32_t nSeed = seed ? *seed : AfxGetTime();
    SeedRandom(nSeed);
    std::vector<FPoint> points(static_cast<std::size_t>(n));
    std::vector<CPoint> pixels(static_cast<std::size_t>(n));
    for (FPoint& p : points) {
        // The product of two integers is exact in double; one rounding for the division.
        p.x = static_cast<float>(static_cast<double>(m_nWidth) * static_cast<double>(NextRandom()) / 32767.0);
        p.y =
            static_cast<float>(static_cast<double>(m_nHeight) * static_cast<double>(NextRandom()) / 32767.0);
        p.nCentroid = 0;
    }
    m_pPoints.swap(points);
    m_pPointPix.swap(pixels);
    m_bExperiment = true;
    m_distribution.reset();
    StartCurve(nSeed);
    m_curve.bUniform = true;
}

void CLobuDoc::GenerateFrom(const Distributions::Recipe& recipe, std::optional<std::uint32_t> seed) {
    const std::uint32_t nSeed = seed ? *seed : AfxGetTime();
    std::uint32_t state = nSeed;
    std::vector<FPoint> points = Distributions::Generate(
        recipe, static_cast<std::size_t>(std::max(m_nPoints, 0)), m_nWidth, m_nHeight, state);
    std::vector<CPoint> pixels(points.size());
    m_pPoints.swap(points);
    m_pPointPix.swap(pixels);
    m_nPoints = static_cast<std::int32_t>(m_pPoints.size());
    SeedRandom(state);
    m_bExperiment = true;
    m_distribution = recipe.kind == Distributions::Kind::Uniform ? std::nullopt : std::optional(recipe);
    StartCurve(nSeed);
    m_curve.bUniform = recipe.kind == Distributions::Kind::Uniform;
}

bool CLobuDoc::StartCodebook(CodebookStart::Kind kind, std::int32_t nEntries) {
    if (!m_bExperiment)
        return false;
    FitPendingData();
    std::uint32_t state = GetRandomState();
    std::vector<FPoint> entries;
    if (kind == CodebookStart::Kind::Random || kind == CodebookStart::Kind::KMeansPlusPlus) {
        if (nEntries < 1 || static_cast<std::size_t>(nEntries) > m_pPoints.size())
            return false;
        if (!StepFits(static_cast<std::uint64_t>(nEntries), m_pPoints.size(), CodebookBound()))
            throw CMemoryException();
        entries = kind == CodebookStart::Kind::Random
                      ? CodebookStart::RandomPoints(m_pPoints, static_cast<std::size_t>(nEntries), state)
                      : CodebookStart::KMeansPlusPlus(m_pPoints, static_cast<std::size_t>(nEntries), state);
    } else if (kind == CodebookStart::Kind::Hand) {
        return false;
    }
    const std::uint32_t nBefore = GetRandomState();
    SeedRandom(state);
    try {
        return StartCodebookAt(std::move(entries), kind);
    } catch (...) {
        SeedRandom(nBefore);
        throw;
    }
}

bool CLobuDoc::StartCodebookAt(std::vector<FPoint> entries, CodebookStart::Kind kind) {
    if (!m_bExperiment || entries.size() > static_cast<std::size_t>(kMaxCentroids) ||
        (kind != CodebookStart::Kind::Split && kind != CodebookStart::Kind::Hand && entries.empty()))
        return false;
    // No entries yet: the empty codebook of a fresh experiment, whatever places them.
    if (entries.empty())
        kind = CodebookStart::Kind::Split;
    PauseRun();
    FitPendingData();
    const auto nEntries = static_cast<std::int32_t>(entries.size());
    if (nEntries > 0 && !StepFits(static_cast<std::uint64_t>(nEntries), m_pPoints.size(), CodebookBound()))
        throw CMemoryException();
    CSnapshot snapshot = TakeSnapshot();
    try {
        for (FPoint& e : entries)
            e.nCentroid = 0;
        snapshot.arrays.m_pPrevCodebook.assign(entries.begin(), entries.end());
        snapshot.arrays.m_pCodebook.assign(entries.begin(), entries.end());
        snapshot.arrays.m_pCentroidPix.resize(entries.size());
        SwapInStepArrays(snapshot);
        m_nStep = 0;
        m_nCentroids = nEntries;
        m_nIteration = 0;
        m_dSquaredErrorBefore = 0.0;
        m_dMeanError = m_dTotalError = m_dSquaredError = 0.0;
        // Every point to its nearest entry, from the first: none keeps a link of before.
        for (FPoint& p : m_pPoints)
            p.nCentroid = 0;
        if (nEntries > 0) {
            CStepSearch search(m_bExhaustive, &m_stepMemory, &m_pointsBox);
            AssignPoints(search, 0);
            ComputeError(search);
        }
        for (std::int32_t k = 0; k < m_nCentroids; ++k)
            m_pCentroidPix[k] = ToPixel(m_pCodebook[k], m_nHeight);
        CStepArray<std::int32_t> links(StepAllocator<std::int32_t>());
        BuildLinkOrder(links);
        m_linkOrder.swap(links);
    } catch (...) {
        Restore(snapshot);
        throw;
    }
    ForgetSteps();
    if (nEntries > 0)
        m_assigningCodebook.assign(m_pCodebook.begin(), m_pCodebook.end());
    m_startKind = kind;
    m_nStartEntries = kind == CodebookStart::Kind::Split ? 0 : nEntries;
    m_curve.steps.clear();
    m_curve.dVariance.reset();
    if (nEntries > 0) {
        m_curve.dVariance = PointsVariance();
        m_curve.AddStep(CurveRow());
    }
    UpdateAllViews(nullptr, 0, nullptr);
    return true;
}

void CLobuDoc::SetSplit(float fOffset, bool bFixed) {
    if (!(fOffset > 0.0f) || !std::isfinite(fOffset))
        return;
    m_fSplitOffset = fOffset;
    m_bSplitFixed = bFixed;
}

std::optional<double> CLobuDoc::PointsVariance() {
    if (!m_bMeasureSquares || m_pPoints.empty())
        return std::nullopt;
    // The first step's one entry, summed as its update sums, and its squared error.
    float sumX = 0.0f, sumY = 0.0f;
    for (const FPoint& p : m_pPoints) {
        sumX += p.x;
        sumY += p.y;
    }
    FPoint mean;
    mean.x = sumX / static_cast<float>(m_pPoints.size());
    mean.y = sumY / static_cast<float>(m_pPoints.size());
    CStepSearch search(m_bExhaustive, &m_stepMemory, &m_pointsBox);
    return search.SquaredError(m_pPoints, &mean, 1) / static_cast<double>(m_pPoints.size());
}

std::int32_t CLobuDoc::PointsReach() const {
    if (m_pPoints.empty())
        return m_nWidth;
    std::int32_t nWidth = 0, nHeight = 0;
    PointsFile::Extent(m_pPoints, std::numeric_limits<std::int32_t>::max(),
                       std::numeric_limits<std::int32_t>::max(), nWidth, nHeight);
    return nWidth;
}

void CLobuDoc::ComputePixels() {
    m_nAreaWidth = PointsReach();
    m_nAreaHeight = m_nHeight;
    // A pixel is quickly made: only a great many pay for waking the threads.
    constexpr std::size_t kMinThreadedPixels = std::size_t(1) << 19;
    const auto nPoints = static_cast<std::size_t>(std::max(m_nPoints, 0));
    const int nThreads = nPoints < kMinThreadedPixels && !CStepThreads::GetForcedThreads()
                             ? 1
                             : CStepThreads::ThreadsFor(nPoints);
    CStepThreads::Shared().For(nPoints, nThreads, [this](std::size_t b, std::size_t e) {
        for (; b < e; ++b)
            m_pPointPix[b] = ToPixel(m_pPoints[b], m_nHeight);
    });
    for (std::int32_t k = 0; k < m_nCentroids; ++k)
        m_pCentroidPix[k] = ToPixel(m_pCodebook[k], m_nHeight);
}

// ---- quantization step

void CLobuDoc::OnNextStep() {
    PauseRun();
    Step(false);
}

struct CLobuDoc::COperationRun {
    CSnapshot snapshot;
    std::optional<CProgress> progress;
    bool bShown = false;
};

void CLobuDoc::Step(bool bReplay) {
    if (!m_bExperiment)
        return;
    FitPendingData();
    // A step that does not complete leaves the record of steps as it found it too.
    const bool bNewUndoBase = !bReplay && !m_undoBase.bKept;
    if (bNewUndoBase)
        KeepUndoBase();
    // The window cannot answer until the step is done.
    CWaitCursor wait;
    const std::int32_t nOld = m_nCentroids;
    const std::int32_t nNew = NextCodebookSize();
    Operate(false, bReplay, bNewUndoBase, [&](COperationRun& run) {
        CountStep(bReplay, run.bShown);
        // A step over many points may take a while: it shows how far it is, and a
        // stop undoes it whole, as a failure is undone.
        run.progress.emplace(AfxFormatString1(IDS_PROGRESS_STEP, std::to_string(m_nStep)),
                             bReplay ? nullptr : this);
        SplitArrays(run.snapshot, nOld, nNew);
        AssignUpdateMeasure(run.snapshot, false, *run.progress);
        m_nIteration = 0;
        m_dSquaredErrorBefore = 0.0;
    });
}

std::int32_t CLobuDoc::NextCodebookSize() const {
    // A step the codebook bound refuses is no step: refused before it counts, so
    // it raises no step-limit message either.
    if (m_nCentroids >= kMaxCentroids)
        throw CMemoryException();
    const std::int32_t nNew = m_nCentroids == 0 ? 1 : 2 * m_nCentroids;
    if (!StepFits(static_cast<std::uint64_t>(nNew), m_pPoints.size(), CodebookBound()))
        throw CMemoryException();
    return nNew;
}

void CLobuDoc::CountStep(bool bReplay, bool& bShown) {
    ++m_nStep;
    if (m_nStep == m_nMaxSteps && !bReplay) {
        bShown = true;
        m_bStepPending = true;
        // Cleared however the box ends, a failure inside its loop too.
        struct CClear {
            bool& b;
            ~CClear() { b = false; }
        } clear{m_bStepPending};
        Tell(ENotice::StepLimit);
    }
}

void CLobuDoc::Tell(ENotice notice) {
    AfxMessageBox(notice == ENotice::StepLimit ? IDS_STEP_LIMIT : IDS_BELOW_THRESHOLD, MB_OK);
}

void CLobuDoc::SplitArrays(CSnapshot& snapshot, std::int32_t nOld, std::int32_t nNew) {
    CCodebookArrays& arrays = snapshot.arrays;
    arrays.m_pPrevCodebook.resize(static_cast<std::size_t>(nNew));
    for (std::int32_t i = 0; i < nOld && nNew > 1; ++i) {
        arrays.m_pPrevCodebook[i].x = m_pCodebook[i].x;
        arrays.m_pPrevCodebook[i].y = m_pCodebook[i].y;
    }
    arrays.m_pCodebook.resize(static_cast<std::size_t>(nNew));
    arrays.m_pCentroidPix.resize(static_cast<std::size_t>(nNew));
    m_nCentroids = nNew;
    SwapInStepArrays(snapshot);
}

template <class Work> void CLobuDoc::Operate(bool bIteration, bool bReplay, bool bNewUndoBase, Work work) {
    // An operation that fails part-way (no memory) is undone whole, its counter and
    // its draws from the random source included: the document stays as it was, with
    // step and codebook size agreeing, and the next one can run.
    COperationRun run{TakeSnapshot(), std::nullopt, false};
    try {
        work(run);
        m_curve.AddStep(CurveRow());
        run.progress.reset();
        if (bReplay)
            return;
        UpdateAllViews(nullptr, 0, nullptr);

        if (m_dMeanError < m_dThreshold && m_dThreshold != -1.0)
            Tell(ENotice::BelowThreshold);
        m_operations.push_back({bIteration, run.snapshot.nRandomState});
    } catch (...) {
        const bool bChanged = run.bShown || run.snapshot.bLinkOrder;
        run.progress.reset();
        Restore(run.snapshot);
        if (bNewUndoBase)
            m_undoBase = CUndoBase();
        // Views may have painted the operation while a message was open.
        if (bChanged)
            UpdateAllViews(nullptr, 0, nullptr);
        throw;
    }
}

void CLobuDoc::AssignUpdateMeasure(CSnapshot& snapshot, bool bIteration, CProgress& progress) {
    // The update's pass over the points counts them for the link order too, and
    // tells where each of the link order's parts begins, so that the parts are
    // placed on the step's threads. Only where the counts take little memory
    // beside the points': a step's peak is bounded.
    CStepArray<std::int32_t> counts(StepAllocator<std::int32_t>());
    std::size_t nLinkParts = 0;
    if (PointsInUse() == m_pPoints.size()) {
        nLinkParts = static_cast<std::size_t>(CStepThreads::ThreadsFor(m_pPoints.size()));
        if (static_cast<std::uint64_t>(m_nCentroids) * nLinkParts > m_pPoints.size() / 4)
            nLinkParts = 1;
        if (static_cast<std::uint64_t>(m_nCentroids) > m_pPoints.size() / 4)
            nLinkParts = 0;
    }
    {
        // The searches' memory goes back before the views and messages.
        CStepSearch search(m_bExhaustive, &m_stepMemory, &m_pointsBox);
        if (bIteration) {
            AssignPoints(search, 0);
        } else {
            // At the first step every point belongs to entry 0, so the one pass below
            // computes what this call would.
            if (m_nCentroids == 1 && search.IsExhaustive())
                UpdateCentroid(0);
            if (m_nCentroids > 1)
                SplitCodebook(search);
        }
        // The first step assigns by no codebook: every point belongs to its one entry.
        if (bIteration || m_nCentroids > 1)
            snapshot.arrays.m_assigningCodebook.assign(m_pCodebook.begin(), m_pCodebook.end());
        progress.Report(0.4);
        if (search.IsExhaustive()) {
            for (std::int32_t k = 0; k < m_nCentroids; ++k)
                UpdateCentroid(k);
        } else {
            UpdateCentroids(search, counts, nLinkParts);
        }
        progress.Report(0.6);
        ComputeError(search);
        progress.Report(0.8);
    }
    for (std::int32_t k = 0; k < m_nCentroids; ++k)
        m_pCentroidPix[k] = ToPixel(m_pCodebook[k], m_nHeight);
    CStepArray<std::int32_t> links(StepAllocator<std::int32_t>());
    if (nLinkParts > 0 && !m_bExhaustive)
        BuildLinkOrder(links, counts, nLinkParts);
    else
        BuildLinkOrder(links);
    progress.Report(0.95);
    m_linkOrder.swap(links);
    snapshot.linkOrder.swap(links);
    snapshot.bLinkOrder = true;
    m_assigningCodebook.swap(snapshot.arrays.m_assigningCodebook);
    snapshot.bAssigning = true;
}

void CLobuDoc::OnLloydIteration() {
    PauseRun();
    Iterate(false);
}

void CLobuDoc::OnUpdateLloydIteration(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bExperiment && m_nCentroids > 0);
}

void CLobuDoc::Iterate(bool bReplay) {
    // Before the first step there is no codebook to iterate.
    if (!m_bExperiment || m_nCentroids <= 0)
        return;
    const bool bNewUndoBase = !bReplay && !m_undoBase.bKept;
    if (bNewUndoBase)
        KeepUndoBase();
    CWaitCursor wait;
    if (!StepFits(static_cast<std::uint64_t>(m_nCentroids), m_pPoints.size(), CodebookBound())) {
        if (bNewUndoBase)
            m_undoBase = CUndoBase();
        throw CMemoryException();
    }
    // Fails whole, as a step does: the iteration works on copies of the codebook's
    // arrays, which replace the document's only once it is through.
    Operate(true, bReplay, bNewUndoBase, [&](COperationRun& run) {
        run.progress.emplace(AfxFormatString1(IDS_PROGRESS_ITERATION, std::to_string(m_nIteration + 1)),
                             bReplay ? nullptr : this);
        CSnapshot& snapshot = run.snapshot;
        snapshot.arrays.m_pPrevCodebook.assign(m_pPrevCodebook.begin(), m_pPrevCodebook.end());
        snapshot.arrays.m_pCodebook.assign(m_pCodebook.begin(), m_pCodebook.end());
        snapshot.arrays.m_pCentroidPix.assign(m_pCentroidPix.begin(), m_pCentroidPix.end());
        SwapInStepArrays(snapshot);
        m_dSquaredErrorBefore = m_dSquaredError;
        AssignUpdateMeasure(snapshot, true, *run.progress);
        ++m_nIteration;
    });
}

bool CLobuDoc::WantsIteration(double dEpsilon, std::int32_t nCap) const {
    if (!m_bExperiment || m_nCentroids <= 0 || m_nIteration >= nCap)
        return false;
    if (m_nIteration == 0)
        return true;
    const double dAfter = m_dSquaredError;
    if (dAfter == 0.0)
        return false;
    // A rise (roundings can make one) gives a negative gain and ends it too, as a NaN does.
    return (m_dSquaredErrorBefore - dAfter) / dAfter > dEpsilon;
}

void CLobuDoc::ComputeSquaredError() {
    if (!m_bExperiment || m_nCentroids <= 0 || m_nPoints <= 0) {
        m_dSquaredError = 0.0;
        return;
    }
    CStepSearch search(m_bExhaustive, &m_stepMemory, &m_pointsBox);
    m_dSquaredError = search.SquaredError(m_pPoints, m_pCodebook.data(), m_nCentroids) / m_nPoints;
}

// ---- undo

void CLobuDoc::ForgetSteps() {
    // A new experiment, an opened one or a start: no edit by hand to go back to either.
    m_handEdits.clear();
    m_pointsBox.Forget();
    m_undoBase = CUndoBase();
    m_operations.clear();
    m_assigningCodebook = CStepArray<FPoint>(StepAllocator());
}

void CLobuDoc::KeepUndoBase() {
    CUndoBase base;
    base.counts = *this;
    base.arrays = *this;
    base.assigned.resize(m_pPoints.size());
    for (std::size_t j = 0; j < m_pPoints.size(); ++j)
        base.assigned[j] = m_pPoints[j].nCentroid;
    base.bKept = true;
    m_undoBase = std::move(base);
    m_operations.clear();
}

std::size_t CLobuDoc::UndoBytes() const {
    const CCodebookArrays& a = m_undoBase.arrays;
    return a.m_pPrevCodebook.capacity() * sizeof(FPoint) + a.m_pCodebook.capacity() * sizeof(FPoint) +
           a.m_pCentroidPix.capacity() * sizeof(CPoint) +
           m_undoBase.assigned.capacity() * sizeof(std::int32_t) +
           a.m_assigningCodebook.capacity() * sizeof(FPoint) + m_operations.capacity() * sizeof(COperation);
}

void CLobuDoc::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanUndo());
}

void CLobuDoc::OnEditUndo() {
    PauseRun();
    Undo();
}

void CLobuDoc::Undo() {
    if (!CanUndo())
        return;
    // The steps since the last edit by hand go first, then the edit itself.
    if (!(m_undoBase.bKept && !m_operations.empty())) {
        UndoHandEdit();
        return;
    }
    CWaitCursor wait;
    // The steps replayed may take a while: shown, and a stop leaves the step undone.
    CProgress progress(AfxFormatString1(IDS_PROGRESS_UNDO, std::to_string(m_nStep)), this);
    const CUndoBase& base = m_undoBase;
    // The step's arrays stay in the snapshot until the replay is through: an Undo
    // that fails (no memory) leaves the document as it was.
    CSnapshot snapshot = TakeSnapshot();
    try {
        // Copied into the snapshot's arrays, which lie in step memory.
        snapshot.arrays = base.arrays;
        CStepArray<std::int32_t> links(StepAllocator<std::int32_t>());
        SwapInStepArrays(snapshot);
        for (std::size_t j = 0; j < m_pPoints.size() && j < base.assigned.size(); ++j)
            m_pPoints[j].nCentroid = base.assigned[j];
        static_cast<CStepCounts&>(*this) = base.counts;
        m_assigningCodebook.swap(snapshot.arrays.m_assigningCodebook);
        snapshot.bAssigning = true;
        BuildLinkOrder(links);
        m_linkOrder.swap(links);
        snapshot.linkOrder.swap(links);
        snapshot.bLinkOrder = true;
        // Each step draws from the source as it stood before that step first ran,
        // whatever other documents drew in between.
        const std::size_t nOperations = m_operations.size() - 1;
        for (std::size_t i = 0; i < nOperations; ++i) {
            SeedRandom(m_operations[i].nRandomState);
            if (m_operations[i].bIteration)
                Iterate(true);
            else
                Step(true);
            progress.Report(static_cast<double>(i + 1) / static_cast<double>(nOperations));
        }
        SeedRandom(m_operations[nOperations].nRandomState);
    } catch (...) {
        Restore(snapshot);
        throw;
    }
    m_operations.pop_back();
    UpdateAllViews(nullptr, 0, nullptr);
}

// ---- edits by hand

CLobuDoc::CHandEdit CLobuDoc::KeepHandEdit() const {
    CHandEdit edit;
    edit.state = State();
    edit.undoBase = m_undoBase;
    edit.operations = m_operations;
    edit.nRandomState = GetRandomState();
    edit.curve = m_curve;
    return edit;
}

void CLobuDoc::UndoHandEdit() {
    std::vector<CHandEdit> edits = std::move(m_handEdits);
    CHandEdit edit = std::move(edits.back());
    edits.pop_back();
    TakeState(edit.state);
    m_undoBase = std::move(edit.undoBase);
    m_operations = std::move(edit.operations);
    m_curve = std::move(edit.curve);
    m_handEdits = std::move(edits);
    SeedRandom(edit.nRandomState);
    m_pointsBox.Forget();
    CStepArray<std::int32_t> links(StepAllocator<std::int32_t>());
    BuildLinkOrder(links);
    m_linkOrder.swap(links);
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, 0, nullptr);
}

void CLobuDoc::AfterHandEdit() {
    m_pointsBox.Forget();
    m_nIteration = 0;
    m_dSquaredErrorBefore = 0.0;
    if (m_nCentroids > 0 && m_nPoints > 0) {
        CStepSearch search(m_bExhaustive, &m_stepMemory, &m_pointsBox);
        ComputeError(search);
    } else {
        m_dTotalError = m_dMeanError = m_dSquaredError = 0.0;
    }
    CStepArray<std::int32_t> links(StepAllocator<std::int32_t>());
    BuildLinkOrder(links);
    m_linkOrder.swap(links);
    // The steps since begin here: Undo goes back over them to the edit, then before it.
    std::vector<CHandEdit> edits = std::move(m_handEdits);
    ForgetSteps();
    m_handEdits = std::move(edits);
    m_curve.steps.clear();
    m_curve.dVariance = PointsVariance();
    if (m_nCentroids > 0)
        m_curve.AddStep(CurveRow());
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, 0, nullptr);
}

void CLobuDoc::PrepareHandPoints() {
    if (m_bExperiment)
        return;
    m_nAreaWidth = m_nWidth;
    m_nAreaHeight = m_nHeight;
}

bool CLobuDoc::AddHandPoints(const std::vector<FPoint>& points) {
    PauseRun();
    if (points.empty() || IsRunning())
        return false;
    for (const FPoint& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    FitPendingData();
    if (m_pPoints.size() + points.size() > MaxInputPoints(CodebookBound()))
        throw CMemoryException();
    CHandEdit before = KeepHandEdit();
    if (!m_bExperiment) {
        // A class draws its own data: an experiment on these points, seeded as any.
        PrepareHandPoints();
        const std::uint32_t nSeed = AfxGetTime();
        SeedRandom(nSeed);
        m_pPoints.clear();
        m_pPointPix.clear();
        static_cast<CStepCounts&>(*this) = CStepCounts();
        m_bExperiment = true;
        StartCurve(nSeed);
    }
    for (FPoint p : points) {
        // Nearest entry by the step's rule: single-precision distance, the lower index on a tie.
        p.nCentroid = 0;
        float best = 100000.0f;
        for (std::int32_t k = 0; k < m_nCentroids; ++k) {
            const float dx = p.x - m_pCodebook[k].x;
            const float dy = p.y - m_pCodebook[k].y;
            const auto d =
                static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
            if (d < best) {
                best = d;
                p.nCentroid = k;
            }
        }
        m_pPoints.push_back(p);
        m_pPointPix.push_back(ToPixel(p, m_nAreaHeight));
    }
    m_nPoints = static_cast<std::int32_t>(m_pPoints.size());
    // Points by hand are no longer what a generator drew.
    m_distribution.reset();
    m_curve.bUniform = false;
    m_handEdits.push_back(std::move(before));
    AfterHandEdit();
    return true;
}

bool CLobuDoc::RemoveHandPoint(std::size_t j) {
    PauseRun();
    if (!m_bExperiment || j >= m_pPoints.size() || m_pPoints.size() < 2 || IsRunning())
        return false;
    m_handEdits.push_back(KeepHandEdit());
    m_pPoints.erase(m_pPoints.begin() + static_cast<std::ptrdiff_t>(j));
    if (j < m_pPointPix.size())
        m_pPointPix.erase(m_pPointPix.begin() + static_cast<std::ptrdiff_t>(j));
    m_nPoints = static_cast<std::int32_t>(m_pPoints.size());
    m_distribution.reset();
    m_curve.bUniform = false;
    AfterHandEdit();
    return true;
}

bool CLobuDoc::CanPlaceEntry() const {
    return m_bExperiment && !m_pPoints.empty() &&
           (m_nCentroids == 0 ||
            (m_startKind == CodebookStart::Kind::Hand && m_nStep == 0 && m_nIteration == 0));
}

bool CLobuDoc::PlaceHandEntry(float x, float y) {
    PauseRun();
    if (!CanPlaceEntry() || !std::isfinite(x) || !std::isfinite(y) ||
        static_cast<std::size_t>(m_nCentroids) >= m_pPoints.size())
        return false;
    CHandEdit before = KeepHandEdit();
    std::vector<FPoint> entries(m_pCodebook.begin(), m_pCodebook.begin() + m_nCentroids);
    FPoint e;
    e.x = x;
    e.y = y;
    entries.push_back(e);
    std::vector<CHandEdit> edits = std::move(m_handEdits);
    const bool bPlaced = StartCodebookAt(std::move(entries), CodebookStart::Kind::Hand);
    m_handEdits = std::move(edits);
    if (!bPlaced)
        return false;
    m_handEdits.push_back(std::move(before));
    SetModifiedFlag(TRUE);
    return true;
}

bool CLobuDoc::BeginEntryDrag(std::int32_t k) {
    PauseRun();
    if (!m_bExperiment || k < 0 || k >= m_nCentroids || m_nDragEntry >= 0)
        return false;
    m_dragBefore = KeepHandEdit();
    m_nDragEntry = k;
    return true;
}

void CLobuDoc::DragEntryTo(float x, float y) {
    if (m_nDragEntry < 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    m_pCodebook[m_nDragEntry].x = x;
    m_pCodebook[m_nDragEntry].y = y;
    m_pCentroidPix[m_nDragEntry] = ToPixel(m_pCodebook[m_nDragEntry], m_nHeight);
    UpdateAllViews(nullptr, 0, nullptr);
}

void CLobuDoc::EndEntryDrag(bool bKeep) {
    if (m_nDragEntry < 0)
        return;
    const std::int32_t k = m_nDragEntry;
    m_nDragEntry = -1;
    CHandEdit before = std::move(*m_dragBefore);
    m_dragBefore.reset();
    const FPoint& was = before.state.m_pCodebook[k];
    const bool bMoved = m_pCodebook[k].x != was.x || m_pCodebook[k].y != was.y;
    if (!bKeep || !bMoved) {
        m_pCodebook[k].x = was.x;
        m_pCodebook[k].y = was.y;
        m_pCentroidPix[k] = before.state.m_pCentroidPix[k];
        UpdateAllViews(nullptr, 0, nullptr);
        return;
    }
    m_handEdits.push_back(std::move(before));
    AfterHandEdit();
}

// ---- run

void CLobuDoc::OnUpdateRunPause(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bExperiment || m_bRunning);
    pCmdUI->SetCheck(m_bRunning && !m_bRunLbg ? 1 : 0);
}

void CLobuDoc::OnUpdateRunLbg(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bExperiment || m_bRunning);
    pCmdUI->SetCheck(m_bRunning && m_bRunLbg ? 1 : 0);
}

void CLobuDoc::OnRunLbg() {
    StartOrPauseRun(true);
}

void CLobuDoc::OnRunPause() {
    StartOrPauseRun(false);
}

void CLobuDoc::StartOrPauseRun(bool bLbg) {
    // Either key pauses any run.
    if (m_bRunning) {
        PauseRun();
        return;
    }
    if (!m_bExperiment)
        return;
    m_bRunLbg = bLbg;
    m_bRunning = true;
    m_nRunMessages = AfxGetMessageBoxCount();
    m_runTimer.Start(0);
}

void CLobuDoc::PauseRun() {
    m_bRunning = false;
    m_runTimer.Stop();
}

void CLobuDoc::OnRunTimer() {
    // A box opened since the last step, this document's or another's, pauses the run.
    if (!m_bRunning || AfxGetMessageBoxCount() != m_nRunMessages) {
        PauseRun();
        return;
    }
    // Other long work is under way (this timer fired in its progress box): later.
    if (CProgress::IsBusy()) {
        m_runTimer.Start(m_pSettings->nRunPace);
        return;
    }
    // Run LBG ends at the step limit once the last size's iterations are done.
    if (m_bRunLbg && m_nStep >= m_nMaxSteps &&
        !WantsIteration(m_pSettings->dLbgEpsilon, m_pSettings->nLbgCap)) {
        PauseRun();
        return;
    }
    const std::int32_t nStepBefore = m_nStep;
    // Failures are told as the step command tells them, in a box that pauses the
    // run; a step the user stopped pauses it too.
    AfxRunCommandGuarded([this] {
        try {
            if (m_bRunLbg && WantsIteration(m_pSettings->dLbgEpsilon, m_pSettings->nLbgCap))
                Iterate(false);
            else
                Step(false);
        } catch (const CUserException&) {
            PauseRun();
        }
    });
    // The step-limit box alone, after the step that reached it, leaves Run LBG to
    // iterate that last size.
    if (m_bRunning && m_bRunLbg && m_nStep == m_nMaxSteps && m_nStep == nStepBefore + 1 &&
        AfxGetMessageBoxCount() == m_nRunMessages + 1)
        m_nRunMessages = AfxGetMessageBoxCount();
    if (!m_bRunning || AfxGetMessageBoxCount() != m_nRunMessages) {
        PauseRun();
        return;
    }
    m_runTimer.Start(m_pSettings->nRunPace);
}

CLobuDoc::CSnapshot CLobuDoc::TakeSnapshot() const {
    // The step's new arrays are made in the snapshot and swapped in: in step memory.
    return CSnapshot{.params = *this,
                     .counts = *this,
                     .nRandomState = GetRandomState(),
                     .arrays = CCodebookArrays(&m_stepMemory),
                     .assigned = CStepArray<std::int32_t>(StepAllocator()),
                     .linkOrder = CStepArray<std::int32_t>(StepAllocator())};
}

void CLobuDoc::SwapInStepArrays(CSnapshot& snapshot) {
    snapshot.assigned.resize(m_pPoints.size());
    std::int32_t* const pAssigned = snapshot.assigned.data();
    const FPoint* const pPoints = m_pPoints.data();
    for (std::size_t j = 0; j < m_pPoints.size(); ++j)
        pAssigned[j] = pPoints[j].nCentroid;
    m_pPrevCodebook.swap(snapshot.arrays.m_pPrevCodebook);
    m_pCodebook.swap(snapshot.arrays.m_pCodebook);
    m_pCentroidPix.swap(snapshot.arrays.m_pCentroidPix);
    snapshot.bStepArrays = true;
}

void CLobuDoc::Restore(CSnapshot& snapshot) {
    if (snapshot.bStepArrays) {
        m_pPrevCodebook.swap(snapshot.arrays.m_pPrevCodebook);
        m_pCodebook.swap(snapshot.arrays.m_pCodebook);
        m_pCentroidPix.swap(snapshot.arrays.m_pCentroidPix);
        for (std::size_t j = 0; j < snapshot.assigned.size(); ++j)
            m_pPoints[j].nCentroid = snapshot.assigned[j];
        snapshot.bStepArrays = false;
    }
    // The links of the step before, where the step had replaced them.
    if (snapshot.bLinkOrder) {
        m_linkOrder.swap(snapshot.linkOrder);
        snapshot.bLinkOrder = false;
    }
    if (snapshot.bAssigning) {
        m_assigningCodebook.swap(snapshot.arrays.m_assigningCodebook);
        snapshot.bAssigning = false;
    }
    static_cast<CExperimentParams&>(*this) = snapshot.params;
    static_cast<CStepCounts&>(*this) = snapshot.counts;
    SeedRandom(snapshot.nRandomState);
}

void CLobuDoc::SplitCodebook(CStepSearch& search) {
    const std::int32_t h = m_nCentroids / 2;
    for (std::int32_t i = 0; i < h; ++i) {
        const FPoint& prev = m_pPrevCodebook[i];
        m_pCodebook[i].x = prev.x;
        m_pCodebook[i].y = prev.y;
        // A fixed direction draws nothing; an offset of 1 gives the classic copy's bits.
        const float sx = m_bSplitFixed || NextRandom() <= 16384 ? 1.0f : -1.0f;
        const float sy = m_bSplitFixed || NextRandom() <= 16384 ? 1.0f : -1.0f;
        m_pCodebook[h + i].x = prev.x + sx * m_fSplitOffset;
        m_pCodebook[h + i].y = prev.y + sy * m_fSplitOffset;
    }
    AssignPoints(search, h);
}

// Nearest entry in single precision; a tie keeps the lower index; a point that no
// entry comes nearer to than the sentinel keeps its entry.
void CLobuDoc::AssignPoints(CStepSearch& search, std::int32_t nHalf) {
    search.Assign(m_pPoints, m_pCodebook.data(), m_nCentroids, nHalf);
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

void CLobuDoc::UpdateCentroids(CStepSearch& search, CStepArray<std::int32_t>& counts, std::size_t nParts) {
    struct Sum {
        std::int32_t count = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    const auto nEntries = static_cast<std::size_t>(std::max(m_nCentroids, 0));
    CStepArray<Sum> sums(nEntries, StepAllocator());
    counts.resize(nParts * nEntries);
    const std::size_t nPoints = m_pPoints.size();
    for (std::size_t t = 0, j = 0; t < std::max<std::size_t>(nParts, 1); ++t) {
        // The entries' counts so far, as each part but the first begins.
        if (t > 0)
            for (std::size_t k = 0; k < nEntries; ++k)
                counts[(t - 1) * nEntries + k] = sums[k].count;
        const std::size_t nEnd = nParts ? PartEnd(nPoints, t, nParts) : nPoints;
        const FPoint* const pPoints = m_pPoints.data();
        Sum* const pSums = sums.data();
        const std::int32_t nCentroids = m_nCentroids;
        for (; j < nEnd; ++j) {
            const FPoint& p = pPoints[j];
            if (p.nCentroid < 0 || p.nCentroid >= nCentroids)
                continue;
            Sum& s = pSums[p.nCentroid];
            ++s.count;
            s.x += p.x;
            s.y += p.y;
        }
    }
    if (nParts > 0)
        for (std::size_t k = 0; k < nEntries; ++k)
            counts[(nParts - 1) * nEntries + k] = sums[k].count;
    for (std::int32_t k = 0; k < m_nCentroids; ++k) {
        const Sum& s = sums[static_cast<std::size_t>(k)];
        if (s.count != 0) {
            m_pCodebook[k].x = s.x / static_cast<float>(s.count);
            m_pCodebook[k].y = s.y / static_cast<float>(s.count);
        }
    }
    // What the error's search needs to know of the positions the assignment indexed.
    if (!search.IsExhaustive()) {
        CStepArray<std::uint8_t> moved(sums.size(), search.MovedAllocator());
        for (std::size_t k = 0; k < sums.size(); ++k)
            moved[k] = sums[k].count != 0;
        search.SetMoved(std::move(moved));
    }
}

void CLobuDoc::ComputeError(CStepSearch& search) {
    double dSquares = std::numeric_limits<double>::quiet_NaN();
    m_dTotalError = search.TotalError(m_pPoints, m_pCodebook.data(), m_nCentroids,
                                      m_bMeasureSquares ? &dSquares : nullptr);
    m_dMeanError = m_dTotalError / m_nPoints;
    m_dSquaredError = m_bMeasureSquares ? dSquares / m_nPoints : std::numeric_limits<double>::quiet_NaN();
}

// ---- links

void CLobuDoc::BuildLinkOrder(CStepArray<std::int32_t>& order, const CStepArray<std::int32_t>& counts,
                              std::size_t nParts) const {
    const auto nEntries = static_cast<std::size_t>(std::max(m_nCentroids, 0));
    const std::int32_t* const pTotals = counts.data() + (nParts - 1) * nEntries;
    // Where each part's points of each entry go: the entry's start, then as many
    // places on as the parts before it hold of that entry.
    CStepArray<std::int32_t> next(nParts * nEntries, StepAllocator<std::int32_t>());
    std::int32_t nStart = 0;
    for (std::size_t k = 0; k < nEntries; ++k) {
        next[k] = nStart;
        for (std::size_t t = 1; t < nParts; ++t)
            next[t * nEntries + k] = nStart + counts[(t - 1) * nEntries + k];
        nStart += pTotals[k];
    }
    order.resize(static_cast<std::size_t>(nStart));
    const std::size_t nPoints = PointsInUse();
    CStepThreads::Shared().For(nParts, static_cast<int>(nParts), [&](std::size_t b, std::size_t e) {
        // Held apart from the arrays, which the writes could otherwise alias.
        const FPoint* const pPoints = m_pPoints.data();
        std::int32_t* const pOrder = order.data();
        const std::int32_t nCentroids = m_nCentroids;
        for (std::size_t t = b; t < e; ++t) {
            std::int32_t* const pNext = next.data() + t * nEntries;
            const std::size_t nEnd = PartEnd(nPoints, t, nParts);
            for (std::size_t j = t ? PartEnd(nPoints, t - 1, nParts) : 0; j < nEnd; ++j) {
                const std::int32_t k = pPoints[j].nCentroid;
                if (k >= 0 && k < nCentroids)
                    pOrder[pNext[k]++] = static_cast<std::int32_t>(j);
            }
        }
    });
}

void CLobuDoc::BuildLinkOrder(CStepArray<std::int32_t>& order) const {
    // Counting sort by entry; stable, so within an entry the points keep their order.
    CStepArray<std::int32_t> counts(static_cast<std::size_t>(std::max(m_nCentroids, 0)), 0, StepAllocator());
    const std::size_t nPoints = PointsInUse();
    for (std::size_t j = 0; j < nPoints; ++j) {
        const std::int32_t k = m_pPoints[j].nCentroid;
        if (k >= 0 && k < m_nCentroids)
            ++counts[static_cast<std::size_t>(k)];
    }
    BuildLinkOrder(order, counts, 1);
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
    if (m_linkOrder.size() != nLinked)
        return false;
    // Strictly ascending (entry, point) pairs, as many as there are linked points:
    // exactly the drawing order.
    std::int64_t nPrevKey = -1;
    for (const std::int32_t j : m_linkOrder) {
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

const CStepArray<std::int32_t>* CLobuDoc::GetLinkOrder() const {
    if (IsLinkOrderCurrent())
        return &m_linkOrder;
    try {
        CStepArray<std::int32_t> order(StepAllocator<std::int32_t>());
        BuildLinkOrder(order);
        m_linkOrder.swap(order);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_linkOrder;
}

// ---- the distortion curve

CurveStep CLobuDoc::CurveRow() const {
    CurveStep row{m_nStep, m_nCentroids, m_dTotalError, m_dMeanError};
    row.nIteration = m_nIteration;
    // An unmeasured squared error is a NaN.
    if (!std::isnan(m_dSquaredError))
        row.dSquaredError = m_dSquaredError;
    return row;
}

CurveData CLobuDoc::GetCurve() const {
    CurveData curve = m_curve;
    while (!curve.steps.empty() &&
           (curve.steps.back().nStep > m_nStep ||
            (curve.steps.back().nStep == m_nStep && curve.steps.back().nIteration > m_nIteration)))
        curve.steps.pop_back();
    // Drawn from a distribution, or started otherwise than by splitting: the legend
    // says which, so that runs side by side can be told apart.
    const std::string start = m_startKind == CodebookStart::Kind::Split
                                  ? std::string()
                                  : std::string(", ") + CodebookStart::NameOf(m_startKind) + " start of " +
                                        std::to_string(m_nStartEntries);
    if (m_bExperiment && (curve.bUniform || m_distribution) && (m_distribution || !start.empty())) {
        curve.source = "lobu";
        if (m_distribution)
            curve.source += ' ' + Distributions::Describe(*m_distribution);
        curve.source += start;
        curve.dSourceWidth = curve.nWidth;
        curve.dSourceHeight = curve.nHeight;
    }
    if (!curve.bUniform && !m_distribution && m_bExperiment) {
        // Points from a file: the seed means nothing to them, and the window's size
        // is not theirs; the file and the data's own area say where they came from.
        curve.seed.reset();
        curve.source = GetTitle() + start;
        std::int32_t nWidth = 0, nHeight = 0;
        PointsFile::Extent(m_pPoints, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::max(), nWidth, nHeight);
        curve.dSourceWidth = nWidth;
        curve.dSourceHeight = nHeight;
        if (m_fit && m_fit->dScale > 0 && !m_pPoints.empty()) {
            // Fitted: the points' box in the data's own units.
            float fMinX = m_pPoints[0].x, fMaxX = fMinX, fMinY = m_pPoints[0].y, fMaxY = fMinY;
            for (const FPoint& p : m_pPoints) {
                fMinX = std::min(fMinX, p.x);
                fMaxX = std::max(fMaxX, p.x);
                fMinY = std::min(fMinY, p.y);
                fMaxY = std::max(fMaxY, p.y);
            }
            curve.dSourceWidth = (static_cast<double>(fMaxX) - fMinX) / m_fit->dScale;
            curve.dSourceHeight = (static_cast<double>(fMaxY) - fMinY) / m_fit->dScale;
        }
    }
    return curve;
}

void CLobuDoc::StartCurve(std::optional<std::uint32_t> seed) {
    std::optional<double> fitScale;
    if (m_fit)
        fitScale = m_fit->dScale;
    m_curve = CurveData{seed, m_nPoints, m_nWidth, m_nHeight, {}, fitScale};
}

// ---- points of one's own

void CLobuDoc::FitPendingData() {
    if (!m_bFitPending)
        return;
    m_bFitPending = false;
    // The points lie on the plotting area, whose size only the first paint knows.
    m_curve.nWidth = m_nWidth;
    m_curve.nHeight = m_nHeight;
    if (DataFit::Check(m_pPoints, m_nWidth, m_nHeight) == DataFit::Fault::None)
        return;
    m_fit = DataFit::Fit(m_pPoints, m_nWidth, m_nHeight);
    m_pointsBox.Forget();
    m_curve.fitScale = m_fit->dScale;
    ComputePixels();
}

std::uint64_t CLobuDoc::MaxInputPoints(std::uint64_t nBound) {
    return std::min<std::uint64_t>(std::numeric_limits<std::int32_t>::max(),
                                   GetCodebookBudget(nBound) / (sizeof(FPoint) + sizeof(CPoint)));
}

void CLobuDoc::TakePoints(std::vector<FPoint> points, const SignalSource::Signal& signal,
                          const std::optional<DataFit::Mapping>& fit) {
    const std::uint32_t nSeed = AfxGetTime();
    SeedRandom(nSeed);
    SkipRandom(2 * static_cast<std::uint64_t>(points.size()));
    // Present before it is written: a fault a page would cost more than the pixels.
    std::vector<CPoint> pixels;
    pixels.reserve(points.size());
    CStepMemory::MakePresent(pixels.data(), points.size() * sizeof(CPoint));
    pixels.resize(points.size());
    for (FPoint& p : points)
        p.nCentroid = 0;
    m_pPoints.swap(points);
    m_pPointPix.swap(pixels);
    m_fit.reset();
    m_signal = signal;
    m_bFitPending = false;
    m_startKind = CodebookStart::Kind::Split;
    m_nStartEntries = 0;
    m_distribution.reset();
    m_nPoints = static_cast<std::int32_t>(m_pPoints.size());
    m_bExperiment = true;
    StartCurve(nSeed);
    m_fit = fit;
    ForgetSteps();
    ComputePixels();
    UpdateAllViews(nullptr, 0, nullptr);
}

void CLobuDoc::TakeState(const CExperimentState& state) {
    // Assigned, not moved: the arrays stay in this document's step memory.
    static_cast<CExperimentState&>(*this) = state;
    ForgetSteps();
}

void CLobuDoc::StartAsReplayOf(const CLobuDoc& doc) {
    static_cast<CExperimentParams&>(*this) = doc;
    SetPlottingArea(doc.m_nWidth, doc.m_nHeight);
    SetExhaustiveSearch(doc.IsExhaustiveSearch());
    TakePoints(doc.m_pPoints);
    // The points where the document drew them: where they were at its start.
    m_pPointPix = doc.m_pPointPix;
    m_nAreaWidth = doc.m_nAreaWidth;
    m_nAreaHeight = doc.m_nAreaHeight;
}
