#include "view/lobuView.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <new>
#include <optional>

#include "framework/WaitCursor.h"

// The view adds no commands of its own: printing is the base view's.
const AFX_MSGMAP CLobuView::messageMap = {&CView::messageMap, {}};

namespace {

// "%lf": fixed notation, six decimals, '.' whatever the process locale.
void AppendFixed(std::string& s, double value) {
    char buf[400]; // the widest double in fixed notation with six decimals fits
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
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
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y);
}

} // namespace

void CLobuView::OnBeginPrinting(CDC*, CPrintInfo*) {
    if (CLobuDoc* pDoc = GetDocument())
        pDoc->PauseRun();
}

void CLobuView::OnDraw(CDC* pDC) {
    CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    pDoc->AssertValid();
    CRect rect;
    GetClientRect(&rect);
    pDoc->m_nWidth = rect.Width();
    pDoc->m_nHeight = rect.Height() - kStatusHeight;
    // Opened data waits for the first area it is shown in.
    pDoc->FitPendingData();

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
    if (!pDC->QueryAbort())
        return;
    DrawCentroids(pDC);
    if (!pDC->QueryAbort())
        return;
    DrawLinks(pDC);
    if (!pDC->QueryAbort())
        return;
    DrawStatus(pDC);
}

const CCellsPicture* CLobuView::GetCells() {
    const CLobuDoc* pDoc = GetDocument();
    if (!pDoc)
        return nullptr;
    const std::int32_t nHeight = std::max(pDoc->m_nHeight, 0);
    const std::size_t nEntries = static_cast<std::size_t>(std::max(pDoc->m_nCentroids, 0));
    const FPoint* pEntries = pDoc->m_pCodebook.data();
    if (m_nCellsWidth == pDoc->m_nWidth && m_nCellsHeight == nHeight && m_cellsCodebook.size() == nEntries &&
        std::equal(m_cellsCodebook.begin(), m_cellsCodebook.end(), pEntries, SameSpot))
        return &m_cells;
    try {
        m_nCellsWidth = -1; // not valid until complete
        m_cellsCodebook.assign(pEntries, pEntries + nEntries);
        m_cells.Compute(pEntries, static_cast<std::int32_t>(nEntries), pDoc->m_nWidth, nHeight);
        m_nCellsWidth = pDoc->m_nWidth;
        m_nCellsHeight = nHeight;
        return &m_cells;
    } catch (const std::bad_alloc&) {
        // No memory for the cells: the view is drawn without them.
        m_cells = CCellsPicture();
        m_cellsCodebook = {};
        return nullptr;
    }
}

void CLobuView::DrawPoints(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (std::int32_t i = 0; i < pDoc->m_nPoints; ++i) {
        if (!GoOn(pDC, static_cast<std::size_t>(i)))
            break;
        const CPoint pt = pDoc->m_pPointPix[i];
        pDC->MoveTo(pt.x, pt.y);
        pDC->LineTo(pt.x + 1, pt.y + 1);
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void CLobuView::DrawCentroids(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (std::int32_t i = 0; i < pDoc->m_nCentroids; ++i) {
        if (!GoOn(pDC, static_cast<std::size_t>(i)))
            break;
        const CPoint pt = pDoc->m_pCentroidPix[i];
        pDC->MoveTo(pt.x, pt.y);
        pDC->LineTo(pt.x + 1, pt.y + 1);
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void CLobuView::DrawLinks(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
    CPen* pOldPen = pDC->SelectObject(&pen);
    // Entry by entry, within an entry in point order: the document keeps the points
    // grouped that way, so a paint costs one pass over the points, not one per entry.
    if (const CStepArray<std::int32_t>* pOrder = pDoc->GetLinkOrder()) {
        for (std::size_t n = 0; n < pOrder->size(); ++n) {
            if (!GoOn(pDC, n))
                break;
            const std::int32_t j = (*pOrder)[n];
            pDC->MoveTo(pDoc->m_pCentroidPix[pDoc->m_pPoints[j].nCentroid]);
            pDC->LineTo(pDoc->m_pPointPix[j]);
        }
    } else {
        // An entry's pass over the points is the piece of work between two asks.
        for (std::int32_t i = 0; i < pDoc->m_nCentroids; ++i) {
            if (i > 0 && !pDC->QueryAbort())
                break;
            for (std::int32_t j = 0; j < pDoc->m_nPoints; ++j) {
                if (pDoc->m_pPoints[j].nCentroid == i) {
                    pDC->MoveTo(pDoc->m_pCentroidPix[i]);
                    pDC->LineTo(pDoc->m_pPointPix[j]);
                }
            }
        }
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

std::string CLobuView::StatusText(const CLobuDoc& doc) {
    std::string s = "Step ";
    s += std::to_string(doc.m_nStep);
    s += " Nr.centroizi: ";
    s += std::to_string(doc.m_nCentroids);
    s += " eroare absoluta ";
    AppendFixed(s, doc.m_dTotalError);
    s += " eroare medie ";
    AppendFixed(s, doc.m_dMeanError);
    return s;
}

void CLobuView::DrawStatus(CDC* pDC) {
    const CLobuDoc* pDoc = GetDocument();
    pDC->TextOut(0, pDoc->m_nHeight, StatusText(*pDoc));
}
