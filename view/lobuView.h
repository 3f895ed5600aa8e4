// The experiment's only view: points, centroids, a link from each centroid to its
// points, and the status line, read afresh from the document at every paint.
#pragma once

#include <string>

#include "experiment/lobuDoc.h"
#include "framework/DC.h"
#include "framework/View.h"

class CLobuView : public CView {
public:
    CLobuView() = default;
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

    // The status line as drawn: "Step %d Nr.centroizi: %d eroare absoluta %lf eroare medie %lf".
    static std::string StatusText(const CLobuDoc& doc);

    // Height of the strip below the plotting area that holds the status line.
    static constexpr int kStatusHeight = 20;
    // Points and entries from which a paint shows the busy cursor.
    static constexpr std::int64_t kBusyPaint = 100000;

    DECLARE_MESSAGE_MAP()
};
