#include "view/lobuView.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>

#include "experiment/search/NearestIndex.h"
#include "experiment/search/StepThreads.h"
#include "framework/AccelResource.h"
#include "framework/AfxIds.h"
#include "framework/Translate.h"
#include "framework/WaitCursor.h"
#include "platform/Numbers.h"
#include "resources/resource.h"

// The view adds no commands of its own: printing is the base view's.
namespace {
const AfxMapEntry<CLobuView> kViewEntries[] = {
    AfxOnCommand(ID_EDIT_HAND_POINTS, &CLobuView::OnHandPoints),
    AfxOnUpdateCommandUI(ID_EDIT_HAND_POINTS, &CLobuView::OnUpdateHandPoints),
    AfxOnCommand(ID_EDIT_HAND_ENTRIES, &CLobuView::OnHandEntries),
    AfxOnUpdateCommandUI(ID_EDIT_HAND_ENTRIES, &CLobuView::OnUpdateHandEntries),
};
} // namespace

const AFX_MSGMAP CLobuView::messageMap = {&CView::messageMap, AfxEntriesOf<kViewEntries>()};

namespace {

// "%lf": fixed notation, six decimals, '.' whatever the process locale.
void AppendFixed(std::string& s, double value) {
    char buf[400]; // the widest double in fixed notation with six decimals fits
    const auto res = Numbers::ToChars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    s.append(buf, res.ptr);
}

// On a printer a large experiment takes a while to draw: the job's Cancel is
// asked after every so many lines and between the layers.
constexpr std::size_t kLinesPerQuery = 4096;

// False when a print job was cancelled and it is time to ask.
bool GoOn(CDC* pDC, std::size_t nDone) {
    return nDone == 0 || nDone % kLinesPerQuery != 0 || pDC->QueryAbort();
}

// Bit for bit, so that a NaN entry is the same entry at the next paint.
bool SameSpot(const FPoint& a, const FPoint& b) {
    return Numbers::BitCast<std::uint32_t>(a.x) == Numbers::BitCast<std::uint32_t>(b.x) &&
           Numbers::BitCast<std::uint32_t>(a.y) == Numbers::BitCast<std::uint32_t>(b.y);
}

// A dot's far corner: a pixel saturated at the largest position stays there (far
// outside any picture), where one more would wrap round to the other side.
int Beyond(int v) {
    return v < std::numeric_limits<int>::max() ? v + 1 : v;
}

} // namespace

void CLobuView::OnBeginPrinting(CDC*, CPrintInfo*) {
    if (CLobuDoc* pDoc = GetDocument())
        pDoc->PauseRun();
}

UINT CLobuView::CommandForKey(UINT nVirtKey) const {
    switch (nVirtKey) {
    case VK_NEXT:
    case VK_RIGHT:
    case VK_SPACE:
        return ID_NEXT_STEP;
    case VK_PRIOR:
    case VK_LEFT:
        return ID_EDIT_UNDO;
    default:
        return 0;
    }
}

void CLobuView::SettleArea(CDC* pDC) {
    CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    CRect rect;
    GetClientRect(&rect);
    pDoc->SetPlottingArea(rect.Width(), rect.Height() - StatusHeight(*pDC, rect.Width()));
    // Opened data waits for the first area it is shown in.
    pDoc->FitPendingData();
}

void CLobuView::OnDraw(CDC* pDC) {
    CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    pDoc->AssertValid();
    SettleArea(pDC);

    // A large experiment takes a noticeable moment to draw.
    std::optional<CWaitCursor> wait;
    if (static_cast<std::int64_t>(pDoc->m_nPoints) + pDoc->m_nCentroids >= kBusyPaint)
        wait.emplace();

    // The cells lie under every layer; a cancelled print job also stops between the layers.
    if (m_bCells) {
        if (const CCellsPicture* pCells = GetCells())
            pCells->Draw(pDC);
        if (!pDC->QueryAbort())
            return;
    }
    DrawPoints(pDC);
    if (!m_sprayed.empty())
        DrawSprayed(pDC, GetMapping());
    if (!pDC->QueryAbort())
        return;
    // Large entries go over the links, where they can be seen.
    if (!m_bLargeMarkers) {
        DrawCentroids(pDC);
        if (!pDC->QueryAbort())
            return;
    }
    DrawLinks(pDC);
    if (!pDC->QueryAbort())
        return;
    // With the phases the cells are the assigning codebook's, which every link agrees
    // with: the arrows show what the update changed instead of the rings.
    const bool bArrows = AssigningCodebook() != nullptr;
    if (m_bCells && !bArrows) {
        DrawStrayPoints(pDC, GetMapping());
        if (!pDC->QueryAbort())
            return;
    }
    if (m_bLargeMarkers) {
        DrawCentroids(pDC);
        if (!pDC->QueryAbort())
            return;
    }
    // Over the entries, so that a large disc does not hide the arrow's head.
    if (bArrows) {
        DrawArrows(pDC, GetMapping());
        if (!pDC->QueryAbort())
            return;
    }
    DrawStatus(pDC);
}

CPlaneMapping CLobuView::GetMapping() const {
    const CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return CPlaneMapping();
    const CPlaneMapping plain =
        CPlaneMapping::For(pDoc->m_nAreaWidth, pDoc->m_nAreaHeight, pDoc->m_nWidth, pDoc->m_nHeight, m_bFit);
    if (!m_bFit)
        return plain;
    // The margin for the markers at the scale without it: they only shrink with it.
    return CPlaneMapping::For(pDoc->m_nAreaWidth, pDoc->m_nAreaHeight, pDoc->m_nWidth, pDoc->m_nHeight, true,
                              FitMargin(plain.GetScale()));
}

CPoint CLobuView::PointPixel(std::int32_t j, const CPlaneMapping& mapping) const {
    const CLobuDoc* pDoc = GetDocument();
    // Without an experiment only the placeholders are there, outside any window.
    if (!pDoc->m_bExperiment || static_cast<std::size_t>(j) >= pDoc->m_pPoints.size())
        return pDoc->m_pPointPix[static_cast<std::size_t>(j)];
    return mapping.ToPixel(pDoc->m_pPoints[static_cast<std::size_t>(j)]);
}

CPoint CLobuView::EntryPixel(std::int32_t k, const CPlaneMapping& mapping) const {
    return mapping.ToPixel(GetDocument()->m_pCodebook[static_cast<std::size_t>(k)]);
}

const FPoint* CLobuView::AssigningCodebook() const {
    const CLobuDoc* pDoc = GetDocument();
    if (!m_bPhases || !pDoc || !pDoc->m_bExperiment || pDoc->m_nCentroids <= 0 ||
        pDoc->m_assigningCodebook.size() != static_cast<std::size_t>(pDoc->m_nCentroids))
        return nullptr;
    return pDoc->m_assigningCodebook.data();
}

const FPoint* CLobuView::LinkedCodebook() const {
    const FPoint* pAssigning = AssigningCodebook();
    return pAssigning ? pAssigning : GetDocument()->m_pCodebook.data();
}

const CCellsPicture* CLobuView::GetCells() {
    const CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return nullptr;
    const std::int32_t nHeight = std::max(pDoc->m_nHeight, 0);
    const std::size_t nEntries = static_cast<std::size_t>(std::max(pDoc->m_nCentroids, 0));
    const FPoint* pEntries = LinkedCodebook();
    const CPlaneMapping mapping = GetMapping();
    if (m_nCellsWidth == pDoc->m_nWidth && m_nCellsHeight == nHeight && m_cellsMapping == mapping &&
        m_cellsCodebook.size() == nEntries &&
        std::equal(m_cellsCodebook.begin(), m_cellsCodebook.end(), pEntries, SameSpot))
        return &m_cells;
    try {
        m_nCellsWidth = -1; // not valid until complete
        m_cellsCodebook.assign(pEntries, pEntries + nEntries);
        m_cells.Compute(pEntries, static_cast<std::int32_t>(nEntries), pDoc->m_nWidth, nHeight, mapping);
        m_nCellsWidth = pDoc->m_nWidth;
        m_nCellsHeight = nHeight;
        m_cellsMapping = mapping;
        return &m_cells;
    } catch (const std::bad_alloc&) {
        // No memory for the cells: the view is drawn without them.
        m_cells = CCellsPicture();
        m_cellsCodebook = {};
        return nullptr;
    }
}

const std::vector<std::int32_t>* CLobuView::GetStrayPoints() {
    const CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return nullptr;
    const std::size_t nEntries = static_cast<std::size_t>(std::max(pDoc->m_nCentroids, 0));
    const FPoint* pEntries = pDoc->m_pCodebook.data();
    if (m_pStrayPoints == pDoc->m_pPoints.data() && m_nStrayPoints == pDoc->m_nPoints &&
        m_nStrayStep == pDoc->m_nStep && m_strayCodebook.size() == nEntries &&
        std::equal(m_strayCodebook.begin(), m_strayCodebook.end(), pEntries, SameSpot))
        return &m_stray;
    try {
        m_nStrayPoints = -1; // not valid until complete
        m_stray.clear();
        m_strayCodebook.assign(pEntries, pEntries + nEntries);
        if (pDoc->m_bExperiment && nEntries > 0) {
            CNearestIndex index;
            index.Build(pEntries, static_cast<std::int32_t>(nEntries));
            const std::size_t n = std::min(pDoc->m_pPoints.size(), static_cast<std::size_t>(pDoc->m_nPoints));
            // A search a point, as many as a step's: on the step's threads.
            std::vector<std::uint8_t> stray(n, 0);
            CStepThreads::Shared().For(n, CStepThreads::ThreadsFor(n), [&](std::size_t b, std::size_t e) {
                for (; b < e; ++b) {
                    const FPoint& p = pDoc->m_pPoints[b];
                    // Only a linked point can be linked to the wrong entry.
                    if (p.nCentroid < 0 || static_cast<std::size_t>(p.nCentroid) >= nEntries)
                        continue;
                    const std::int32_t nNearest = index.FindNearest(p.x, p.y, p.nCentroid);
                    stray[b] = nNearest >= 0 && nNearest != p.nCentroid;
                }
            });
            for (std::size_t j = 0; j < n; ++j)
                if (stray[j])
                    m_stray.push_back(static_cast<std::int32_t>(j));
        }
        m_pStrayPoints = pDoc->m_pPoints.data();
        m_nStrayPoints = pDoc->m_nPoints;
        m_nStrayStep = pDoc->m_nStep;
        return &m_stray;
    } catch (const std::bad_alloc&) {
        m_stray = {};
        m_strayCodebook = {};
        return nullptr;
    }
}

namespace {

// The half-width of each row of a disc of radius r around a pixel, r + 1 rows.
int HalfWidth(int r, int dy) {
    return static_cast<int>(std::sqrt(static_cast<double>(r) * r + r - static_cast<double>(dy) * dy));
}

// A marker whose centre saturated lies far beyond any picture: nothing of it shows,
// and its rows would overflow.
bool FarBeyond(CPoint c) {
    constexpr int kFar = std::numeric_limits<int>::max() - 64;
    return c.x < -kFar || c.x > kFar || c.y < -kFar || c.y > kFar;
}

// A filled disc of the current pen's colour, row by row: every surface draws lines.
void FillDisc(CDC* pDC, CPoint c, int r) {
    if (FarBeyond(c))
        return;
    for (int dy = -r; dy <= r; ++dy) {
        const int w = HalfWidth(r, dy);
        pDC->MoveTo(c.x - w, c.y + dy);
        pDC->LineTo(c.x + w + 1, c.y + dy);
    }
}

// The pixels of a disc of radius r that a disc of radius r - thickness leaves out.
void Ring(CDC* pDC, CPoint c, int r, int thickness) {
    if (FarBeyond(c))
        return;
    const int ri = r - thickness;
    for (int dy = -r; dy <= r; ++dy) {
        const int w = HalfWidth(r, dy);
        const int wi = std::abs(dy) <= ri ? HalfWidth(ri, dy) : -1;
        if (wi < 0) {
            pDC->MoveTo(c.x - w, c.y + dy);
            pDC->LineTo(c.x + w + 1, c.y + dy);
            continue;
        }
        pDC->MoveTo(c.x - w, c.y + dy);
        pDC->LineTo(c.x - wi, c.y + dy);
        pDC->MoveTo(c.x + wi + 1, c.y + dy);
        pDC->LineTo(c.x + w + 1, c.y + dy);
    }
}

// A marker's radius at the mapping's scale: it grows with a magnified picture and
// never shrinks below its own size, so that a codebook scaled down stays visible.
int ScaledRadius(double dDiameter, double dScale, int nMin, int nMax) {
    return std::clamp(static_cast<int>(std::lround(dDiameter * dScale / 2)), nMin, nMax);
}

} // namespace

int CLobuView::EntryRadius(double dScale) const {
    return ScaledRadius(kEntryDisc, dScale, 4, 16);
}

int CLobuView::FitMargin(double dScale) const {
    constexpr int kFewPixels = 3;
    // A stroke reaches one pixel beyond its point.
    int nHalf = 1;
    if (m_bLargeMarkers)
        nHalf = std::max(EntryRadius(dScale), ScaledRadius(kPointDot - 1, dScale, 1, 6)) + 1;
    if (m_bCells)
        nHalf = std::max(nHalf, ScaledRadius(kStrayRing, dScale, 5, 18) + 1);
    return nHalf + kFewPixels;
}

void CLobuView::DrawDiscs(CDC* pDC, const CPlaneMapping& mapping, bool bEntries) {
    const CLobuDoc* pDoc = GetDocument();
    const std::int32_t n = bEntries ? pDoc->m_nCentroids : pDoc->m_nPoints;
    const double dScale = mapping.GetScale();
    const int r = bEntries ? EntryRadius(dScale) : ScaledRadius(kPointDot - 1, dScale, 1, 6);
    CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
    CPen fill(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&outline);
    for (std::int32_t i = 0; i < n; ++i) {
        if (!GoOn(pDC, static_cast<std::size_t>(i)))
            break;
        const CPoint pt = bEntries ? EntryPixel(i, mapping) : PointPixel(i, mapping);
        if (bEntries) {
            pDC->SelectObject(&outline);
            FillDisc(pDC, pt, r);
            pDC->SelectObject(&fill);
            FillDisc(pDC, pt, r - 1);
        } else {
            FillDisc(pDC, pt, r);
        }
    }
    pDC->SelectObject(pOldPen);
}

void CLobuView::DrawStrayPoints(CDC* pDC, const CPlaneMapping& mapping) {
    const std::vector<std::int32_t>* pStray = GetStrayPoints();
    if (!pStray)
        return;
    const int r = ScaledRadius(kStrayRing, mapping.GetScale(), 5, 18);
    CPen pen(PS_SOLID, 1, kStrayColour);
    CPen* pOldPen = pDC->SelectObject(&pen);
    // Thin: the rings drawn so far by the square of r pixels their centres lie in;
    // one whose centre lies within r of a drawn one (on each axis) is left out.
    std::unordered_map<std::uint64_t, std::vector<CPoint>> drawn;
    const auto square = [r](int v) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(double(v) / r)));
    };
    const auto key = [](std::uint32_t a, std::uint32_t b) { return (std::uint64_t(a) << 32) | b; };
    const auto crowded = [&](CPoint c) {
        const std::uint32_t sx = square(c.x), sy = square(c.y);
        for (std::uint32_t dx : {sx - 1, sx, sx + 1})
            for (std::uint32_t dy : {sy - 1, sy, sy + 1}) {
                const auto it = drawn.find(key(dx, dy));
                if (it == drawn.end())
                    continue;
                for (const CPoint& d : it->second)
                    if (std::abs(std::int64_t(d.x) - c.x) < r && std::abs(std::int64_t(d.y) - c.y) < r)
                        return true;
            }
        return false;
    };
    for (std::size_t n = 0; n < pStray->size(); ++n) {
        if (!GoOn(pDC, n))
            break;
        const CPoint c = PointPixel((*pStray)[n], mapping);
        if (!m_bThinRings) {
            Ring(pDC, c, r, 2);
            continue;
        }
        if (FarBeyond(c) || crowded(c))
            continue;
        drawn[key(square(c.x), square(c.y))].push_back(c);
        Ring(pDC, c, r, 1);
    }
    pDC->SelectObject(pOldPen);
}

void CLobuView::DrawPoints(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    const CPlaneMapping mapping = GetMapping();
    if (m_bLargeMarkers && pDoc->m_bExperiment) {
        DrawDiscs(pDC, mapping, false);
        return;
    }
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (std::int32_t i = 0; i < pDoc->m_nPoints; ++i) {
        if (!GoOn(pDC, static_cast<std::size_t>(i)))
            break;
        const CPoint pt = PointPixel(i, mapping);
        pDC->MoveTo(pt.x, pt.y);
        pDC->LineTo(Beyond(pt.x), Beyond(pt.y));
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void CLobuView::DrawCentroids(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    const CPlaneMapping mapping = GetMapping();
    if (m_bLargeMarkers) {
        DrawDiscs(pDC, mapping, true);
        return;
    }
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (std::int32_t i = 0; i < pDoc->m_nCentroids; ++i) {
        if (!GoOn(pDC, static_cast<std::size_t>(i)))
            break;
        const CPoint pt = EntryPixel(i, mapping);
        pDC->MoveTo(pt.x, pt.y);
        pDC->LineTo(Beyond(pt.x), Beyond(pt.y));
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void CLobuView::DrawLinks(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    const CPlaneMapping mapping = GetMapping();
    const FPoint* pEntries = LinkedCodebook();
    const auto linked = [&](std::int32_t k) { return mapping.ToPixel(pEntries[k]); };
    CPen pen;
    pen.CreatePen(PS_SOLID, m_bWideLinks ? 2 : 1, RGB(0, 0, 200));
    CPen* pOldPen = pDC->SelectObject(&pen);
    // Entry by entry, within an entry in point order: the document keeps the points
    // grouped that way, so a paint costs one pass over the points, not one per entry.
    if (const CStepArray<std::int32_t>* pOrder = pDoc->GetLinkOrder()) {
        // The points of an entry lie anywhere in memory: each is asked for well
        // before its turn, so that a paint does not wait on memory point by point.
        constexpr std::size_t kAhead = 32;
        const std::int32_t* const pLinked = pOrder->data();
        const std::size_t nLinks = pOrder->size();
        std::int32_t nLastEntry = -1;
        CPoint lastEntryPixel;
        for (std::size_t n = 0; n < nLinks; ++n) {
            if (!GoOn(pDC, n))
                break;
            if (n + kAhead < nLinks)
                __builtin_prefetch(pDoc->m_pPoints.data() + pLinked[n + kAhead]);
            const std::int32_t j = pLinked[n];
            // An entry's links come one after another: its pixel is found once.
            if (const std::int32_t k = pDoc->m_pPoints[j].nCentroid; k != nLastEntry) {
                nLastEntry = k;
                lastEntryPixel = linked(k);
            }
            pDC->MoveTo(lastEntryPixel);
            pDC->LineTo(PointPixel(j, mapping));
        }
    } else {
        // An entry's pass over the points is the piece of work between two asks.
        for (std::int32_t i = 0; i < pDoc->m_nCentroids; ++i) {
            if (i > 0 && !pDC->QueryAbort())
                break;
            for (std::int32_t j = 0; j < pDoc->m_nPoints; ++j) {
                if (pDoc->m_pPoints[j].nCentroid == i) {
                    pDC->MoveTo(linked(i));
                    pDC->LineTo(PointPixel(j, mapping));
                }
            }
        }
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void CLobuView::DrawArrows(CDC* pDC, const CPlaneMapping& mapping) {
    const FPoint* pFrom = AssigningCodebook();
    if (!pFrom)
        return;
    const CLobuDoc* pDoc = GetDocument();
    const double dHead = kArrowHead * std::max(mapping.GetScale(), 1.0);
    CPen pen(PS_SOLID, 2, kArrowColour);
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (std::int32_t k = 0; k < pDoc->m_nCentroids; ++k) {
        if (!GoOn(pDC, static_cast<std::size_t>(k)))
            break;
        const CPoint a = mapping.ToPixel(pFrom[k]);
        const CPoint b = EntryPixel(k, mapping);
        // An entry that stayed on its pixel has no arrow; one far off the picture
        // would overflow its head's arithmetic, and shows nothing anyway.
        if (a == b || FarBeyond(a) || FarBeyond(b))
            continue;
        pDC->MoveTo(a);
        pDC->LineTo(b);
        // The head: two sides at 25 degrees either side of the shaft, no longer than it.
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double dLength = std::hypot(dx, dy);
        const double dSide = std::min(dHead, dLength);
        constexpr double kCos = 0.90630778703665, kSin = 0.42261826174070;
        const double ux = -dx / dLength, uy = -dy / dLength;
        for (const double s : {kSin, -kSin}) {
            const double hx = ux * kCos - uy * s, hy = ux * s + uy * kCos;
            pDC->MoveTo(b);
            pDC->LineTo(b.x + static_cast<int>(std::lround(hx * dSide)),
                        b.y + static_cast<int>(std::lround(hy * dSide)));
        }
    }
    pDC->SelectObject(pOldPen);
}

std::string CLobuView::DrawnStatusText(const CLobuDoc& doc) {
    return StatusText(doc, doc.IsStepPending() ? doc.m_nStep - 1 : doc.m_nStep, true);
}

std::string CLobuView::StatusText(const CLobuDoc& doc) {
    return StatusText(doc, doc.m_nStep, false);
}

std::string CLobuView::StatusText(const CLobuDoc& doc, std::int32_t nStep, bool bTranslated) {
    auto words = [bTranslated](const char* pszWords) {
        return bTranslated ? AfxTr("View", pszWords) : std::string(pszWords);
    };
    std::string s = words(AfxTrNoop("View", "Step "));
    s += std::to_string(nStep);
    s += words(AfxTrNoop("View", " Nr.centroizi: "));
    s += std::to_string(doc.m_nCentroids);
    s += words(AfxTrNoop("View", " eroare absoluta "));
    AppendFixed(s, doc.m_dTotalError);
    s += words(AfxTrNoop("View", " eroare medie "));
    AppendFixed(s, doc.m_dMeanError);
    return s;
}

std::vector<std::string> CLobuView::StatusLines(CDC& dc, std::int32_t nWidth, double dScale) const {
    const CLobuDoc* pDoc = GetDocument();
    const std::string text = pDoc ? DrawnStatusText(*pDoc) : std::string();
    // Broken only after a figure, so that each name stays with its number.
    std::vector<std::string> pieces;
    std::size_t nStart = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == ' ' && std::isdigit(static_cast<unsigned char>(text[i - 1]))) {
            pieces.push_back(text.substr(nStart, i - nStart));
            nStart = i + 1;
        }
    pieces.push_back(text.substr(nStart));
    const double dOldScale = dc.GetTextScale();
    dc.SetTextScale(dScale);
    std::vector<std::string> lines;
    for (const std::string& piece : pieces) {
        if (!lines.empty() && dc.GetTextExtent(lines.back() + ' ' + piece).x <= nWidth)
            lines.back() += ' ' + piece;
        else
            lines.push_back(piece);
    }
    dc.SetTextScale(dOldScale);
    return lines;
}

int CLobuView::StatusHeight(CDC& dc, std::int32_t nWidth) const {
    if (!m_bLargeText)
        return kStatusHeight;
    const double dOldScale = dc.GetTextScale();
    dc.SetTextScale(kLargeTextScale);
    const int nLineHeight = dc.GetTextExtent("0").y;
    dc.SetTextScale(dOldScale);
    return static_cast<int>(StatusLines(dc, nWidth, kLargeTextScale).size()) * nLineHeight +
           kLargeTextPadding;
}

CRect CLobuView::GetPageExtent(CDC* pDC) {
    CRect rc = CView::GetPageExtent(pDC);
    const CLobuDoc* pDoc = GetDocument();
    if (!pDoc || m_bLargeText || pDC->GetTextExtent(DrawnStatusText(*pDoc)).x <= rc.Width())
        return rc;
    const std::vector<std::string> lines = StatusLines(*pDC, rc.Width(), 1.0);
    const int nBelow = static_cast<int>(lines.size()) * pDC->GetTextExtent("0").y - kStatusHeight;
    rc.bottom += std::max(nBelow, 0);
    // A figure wider than the window keeps its line whole.
    for (const std::string& line : lines)
        rc.right = std::max(rc.right, rc.left + pDC->GetTextExtent(line).x);
    return rc;
}

void CLobuView::DrawStatus(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    const std::string text = DrawnStatusText(*pDoc);
    // On a page nothing beyond the window's width shows: the line is broken there
    // instead, its lines below each other.
    const bool bBreak = m_bLargeText || (pDC->IsPrinting() && pDC->GetTextExtent(text).x > pDoc->m_nWidth);
    if (!bBreak) {
        pDC->TextOut(0, pDoc->m_nHeight, text);
        return;
    }
    const double dScale = m_bLargeText ? kLargeTextScale : 1.0;
    const std::vector<std::string> lines = StatusLines(*pDC, pDoc->m_nWidth, dScale);
    const double dOldScale = pDC->GetTextScale();
    pDC->SetTextScale(dScale);
    int y = pDoc->m_nHeight + (m_bLargeText ? kLargeTextPadding / 2 : 0);
    for (const std::string& line : lines) {
        pDC->TextOut(0, y, line);
        y += pDC->GetTextExtent(line).y;
    }
    pDC->SetTextScale(dOldScale);
}

// ---- by hand

void CLobuView::OnHandPoints() {
    m_bHandPoints = !m_bHandPoints;
    m_bHandEntries = false;
    Invalidate();
}

void CLobuView::OnUpdateHandPoints(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bHandPoints ? 1 : 0);
}

void CLobuView::OnHandEntries() {
    m_bHandEntries = !m_bHandEntries;
    m_bHandPoints = false;
    Invalidate();
}

void CLobuView::OnUpdateHandEntries(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bHandEntries ? 1 : 0);
}

FPoint CLobuView::PlaneAt(CPoint pixel) const {
    const CPlaneMapping mapping = GetMapping();
    FPoint p;
    p.x = mapping.PlaneX(pixel.x);
    p.y = mapping.PlaneY(pixel.y);
    return p;
}

std::int32_t CLobuView::NearestPoint(const FPoint& at) const {
    const CLobuDoc* pDoc = GetDocument();
    std::int32_t nBest = -1;
    double dBest = 0;
    for (std::int32_t j = 0; pDoc->m_bExperiment && j < pDoc->m_nPoints; ++j) {
        const double dx = static_cast<double>(pDoc->m_pPoints[j].x) - at.x;
        const double dy = static_cast<double>(pDoc->m_pPoints[j].y) - at.y;
        const double d = dx * dx + dy * dy;
        if (nBest < 0 || d < dBest) {
            nBest = j;
            dBest = d;
        }
    }
    return nBest;
}

std::int32_t CLobuView::EntryNear(CPoint pixel) const {
    const CLobuDoc* pDoc = GetDocument();
    const CPlaneMapping mapping = GetMapping();
    std::int32_t nBest = -1;
    std::int64_t nBestDistance = static_cast<std::int64_t>(kGrabRadius) * kGrabRadius;
    for (std::int32_t k = 0; pDoc->m_bExperiment && k < pDoc->m_nCentroids; ++k) {
        const CPoint at = EntryPixel(k, mapping);
        const std::int64_t dx = static_cast<std::int64_t>(at.x) - pixel.x;
        const std::int64_t dy = static_cast<std::int64_t>(at.y) - pixel.y;
        if (dx * dx + dy * dy <= nBestDistance && (nBest < 0 || dx * dx + dy * dy < nBestDistance)) {
            nBest = k;
            nBestDistance = dx * dx + dy * dy;
        }
    }
    return nBest;
}

bool CLobuView::OnMouseDown(const CMouseEvent& e) {
    CLobuDoc* pDoc = GetDocument();
    if (!pDoc || pDoc->IsRunning())
        return false;
    if (m_bHandPoints) {
        pDoc->PrepareHandPoints();
        if (e.bRight || e.bShift) {
            const std::int32_t j = NearestPoint(PlaneAt(e.point));
            if (j >= 0)
                pDoc->RemoveHandPoint(static_cast<std::size_t>(j));
            return false;
        }
        m_bSpraying = true;
        m_sprayed.assign(1, PlaneAt(e.point));
        m_lastMouse = e.point;
        m_dPathSinceSpray = 0;
        Invalidate();
        return true;
    }
    if (m_bHandEntries && !e.bRight) {
        const std::int32_t k = EntryNear(e.point);
        if (k >= 0)
            return pDoc->BeginEntryDrag(k);
        if (pDoc->CanPlaceEntry()) {
            const FPoint at = PlaneAt(e.point);
            pDoc->PlaceHandEntry(at.x, at.y);
        }
    }
    return false;
}

void CLobuView::OnMouseMove(const CMouseEvent& e) {
    CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    if (m_bSpraying) {
        // Along the path, one point every kSprayStep pixels of it.
        const double dx = e.point.x - m_lastMouse.x, dy = e.point.y - m_lastMouse.y;
        m_dPathSinceSpray += std::sqrt(dx * dx + dy * dy);
        m_lastMouse = e.point;
        if (m_dPathSinceSpray >= kSprayStep) {
            m_dPathSinceSpray = 0;
            m_sprayed.push_back(PlaneAt(e.point));
            Invalidate();
        }
        return;
    }
    if (pDoc->DraggedEntry() >= 0) {
        const FPoint at = PlaneAt(e.point);
        pDoc->DragEntryTo(at.x, at.y);
    }
}

void CLobuView::OnMouseUp(const CMouseEvent& e) {
    CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    if (m_bSpraying) {
        m_bSpraying = false;
        std::vector<FPoint> points;
        points.swap(m_sprayed);
        pDoc->AddHandPoints(points);
        Invalidate();
        return;
    }
    if (pDoc->DraggedEntry() >= 0) {
        const FPoint at = PlaneAt(e.point);
        pDoc->DragEntryTo(at.x, at.y);
        pDoc->EndEntryDrag();
    }
}

void CLobuView::DrawSprayed(CDC* pDC, const CPlaneMapping& mapping) {
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (const FPoint& p : m_sprayed) {
        const CPoint pt = mapping.ToPixel(p);
        pDC->MoveTo(pt.x, pt.y);
        pDC->LineTo(Beyond(pt.x), Beyond(pt.y));
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}
