// The experiment's only view: points, centroids, a link from each centroid to its
// points, and the status line, read afresh from the document at every paint.
#pragma once

#include <string>
#include <vector>

#include "experiment/lobuDoc.h"
#include "framework/DC.h"
#include "framework/View.h"
#include "view/CellsPicture.h"

class CLobuView : public CView {
public:
    CLobuView() : m_bCells(s_bCellsForNewViews) {}
    ~CLobuView() override = default;

    CLobuDoc* GetDocument() const { return static_cast<CLobuDoc*>(m_pDocument); }

    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override { return DoPreparePrinting(pInfo); }
    // A print job lets the event loop run while it draws, to see Cancel: no step of
    // a run may change the document under it.
    void OnBeginPrinting(CDC*, CPrintInfo*) override;
    void OnEndPrinting(CDC*, CPrintInfo*) override {}

    void DrawPoints(CDC* pDC);
    void DrawCentroids(CDC* pDC);
    void DrawLinks(CDC* pDC);
    void DrawStatus(CDC* pDC);

    // The codebook's cells under the layers: off until asked for.
    void SetCellsShown(bool bShown) { m_bCells = bShown; }
    bool IsCellsShown() const { return m_bCells; }
    // Whether views made from now on show the cells (the window's setting).
    static void SetCellsForNewViews(bool bShown) { s_bCellsForNewViews = bShown; }
    static bool CellsForNewViews() { return s_bCellsForNewViews; }
    // The cells of the document's codebook over the current plotting area, computed
    // only when the area or the codebook differ from the last call; null when their
    // memory cannot be had.
    const CCellsPicture* GetCells();

    // The status line as drawn: "Step %d Nr.centroizi: %d eroare absoluta %lf eroare medie %lf".
    static std::string StatusText(const CLobuDoc& doc);

    // Height of the strip below the plotting area that holds the status line.
    static constexpr int kStatusHeight = 20;
    // Points and entries from which a paint shows the busy cursor.
    static constexpr std::int64_t kBusyPaint = 100000;

    DECLARE_MESSAGE_MAP()

private:
    static inline bool s_bCellsForNewViews = false;
    bool m_bCells;
    // What the cached cells were computed for: a paint compares, which costs far
    // less than computing them.
    CCellsPicture m_cells;
    std::vector<FPoint> m_cellsCodebook;
    std::int32_t m_nCellsWidth = -1;
    std::int32_t m_nCellsHeight = -1;
};
