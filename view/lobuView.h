// The experiment's only view: points, centroids, a link from each centroid to its
// points, and the status line, read afresh from the document at every paint.
#pragma once

#include <string>
#include <vector>

#include "experiment/SessionSettings.h"
#include "experiment/lobuDoc.h"
#include "framework/DC.h"
#include "framework/View.h"
#include "view/CellsPicture.h"
#include "view/PlaneMapping.h"

class CLobuView : public CView {
public:
    // Shows at first what the settings ask of a new window.
    explicit CLobuView(const CSessionSettings& settings = CSessionSettings::Defaults())
        : m_bCells(settings.newViews.bCells), m_bFit(settings.newViews.bFit),
          m_bLargeMarkers(settings.newViews.bLargeMarkers), m_bPhases(settings.newViews.bPhases),
          m_bWideLinks(settings.newViews.bWideLinks), m_bLargeText(settings.newViews.bLargeText),
          m_bThinRings(settings.newViews.bThinRings) {}
    ~CLobuView() override = default;

    CLobuDoc* GetDocument() const { return static_cast<CLobuDoc*>(m_pDocument); }

    void OnDraw(CDC* pDC) override;
    // The document's plotting area as a paint on pDC settles it, before it draws: the
    // client area less the status line, and opened data fitted to that. lobu-run
    // settles it so before its first step, as the window's first paint does.
    void SettleArea(CDC* pDC);
    // A presenter's remote: Page Down, Right and Space step, Page Up and Left undo.
    UINT CommandForKey(UINT nVirtKey) const override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override { return DoPreparePrinting(pInfo); }
    // A print job lets the event loop run while it draws, to see Cancel: no step of
    // a run may change the document under it.
    void OnBeginPrinting(CDC*, CPrintInfo*) override;
    void OnEndPrinting(CDC*, CPrintInfo*) override {}
    // The client area, and below it the status line's further lines where a page
    // breaks it.
    CRect GetPageExtent(CDC* pDC) override;

    void DrawPoints(CDC* pDC);
    void DrawCentroids(CDC* pDC);
    void DrawLinks(CDC* pDC);
    void DrawStatus(CDC* pDC);

    // The codebook's cells under the layers: off until asked for.
    void SetCellsShown(bool bShown) { m_bCells = bShown; }
    bool IsCellsShown() const { return m_bCells; }
    // The experiment's area scaled into the plotting area, whatever its size; off: as
    // it was made, scaled down only where it would not fit whole.
    void SetFitShown(bool bFit) { m_bFit = bFit; }
    bool IsFitShown() const { return m_bFit; }
    // Entries as outlined discs over the links, points as dots; off: the strokes.
    void SetLargeMarkers(bool bLarge) { m_bLargeMarkers = bLarge; }
    bool IsLargeMarkers() const { return m_bLargeMarkers; }
    // The last step in its phases: links and cells of the codebook that assigned the
    // points, and an arrow from each of its entries to where the update moved it.
    // Off, or where that codebook is not known: the picture without them.
    void SetPhasesShown(bool bPhases) { m_bPhases = bPhases; }
    bool IsPhasesShown() const { return m_bPhases; }
    // Links two pixels wide, seen from the back of a room; off: one pixel.
    void SetWideLinks(bool bWide) { m_bWideLinks = bWide; }
    bool IsWideLinks() const { return m_bWideLinks; }
    // The status line in a larger font, on as many lines as the window's width
    // needs, its strip as high as they are; off: one line in the default font.
    void SetLargeText(bool bLarge) { m_bLargeText = bLarge; }
    bool IsLargeText() const { return m_bLargeText; }
    // The rings of the points the next assignment moves as one-pixel outlines, and
    // none within a ring's radius of one already drawn, so that dense data stays
    // visible under them; off: every ring, two pixels thick.
    void SetThinRings(bool bThin) { m_bThinRings = bThin; }
    bool IsThinRings() const { return m_bThinRings; }
    static constexpr double kLargeTextScale = 1.6;

    // The codebook the phases show the assignment of: null when they are off or it
    // is not known.
    const FPoint* AssigningCodebook() const;
    void DrawArrows(CDC* pDC, const CPlaneMapping& mapping);
    static constexpr COLORREF kArrowColour = RGB(0, 150, 0);
    // The arrowhead's sides at scale 1, in pixels.
    static constexpr int kArrowHead = 7;

    // The one mapping from the experiment's plane to this view's pixels, for the
    // document's area and the plotting area last recorded.
    CPlaneMapping GetMapping() const;
    // Where a point and an entry are drawn.
    CPoint PointPixel(std::int32_t j, const CPlaneMapping& mapping) const;
    CPoint EntryPixel(std::int32_t k, const CPlaneMapping& mapping) const;
    // Where the links and cells take their entries from: the document's codebook, or
    // with the phases the assigning one.
    const FPoint* LinkedCodebook() const;

    // The points whose nearest entry is no longer the one they are linked to: the
    // next assignment moves them. Computed only when the codebook or the points
    // differ from the last call; null when their memory cannot be had.
    const std::vector<std::int32_t>* GetStrayPoints();
    // Drawn with the cells: a ring around each such point.
    void DrawStrayPoints(CDC* pDC, const CPlaneMapping& mapping);

    // Sizes of the large markers at scale 1, in pixels.
    static constexpr int kEntryDisc = 8;
    static constexpr int kPointDot = 3;
    static constexpr int kStrayRing = 9;
    static constexpr COLORREF kStrayColour = RGB(255, 0, 255);

    // The cells of the document's codebook over the current plotting area, computed
    // only when the area or the codebook differ from the last call; null when their
    // memory cannot be had.
    const CCellsPicture* GetCells();

    // By hand: in the points mode a click adds a point at the pixel's middle mapped
    // back to the plane (rounded to single precision), a drag sprays one every
    // kSprayStep pixels of its path, Shift+click or a right click removes the nearest
    // point; in the entries mode a press within kGrabRadius pixels of an entry drags
    // it, and a click places one where the codebook takes them. Each is one Undo.
    void OnHandPoints();
    void OnUpdateHandPoints(CCmdUI* pCmdUI);
    void OnHandEntries();
    void OnUpdateHandEntries(CCmdUI* pCmdUI);
    bool IsHandPoints() const { return m_bHandPoints; }
    bool IsHandEntries() const { return m_bHandEntries; }
    bool OnMouseDown(const CMouseEvent& e) override;
    void OnMouseMove(const CMouseEvent& e) override;
    void OnMouseUp(const CMouseEvent& e) override;
    bool WantsCrossCursor() const override { return m_bHandPoints || m_bHandEntries; }
    // The plane point a client pixel's middle stands for, in this view's mapping.
    FPoint PlaneAt(CPoint pixel) const;
    // The point nearest a plane position (the lower index on a tie); -1 for none.
    std::int32_t NearestPoint(const FPoint& at) const;
    // The entry drawn nearest a pixel, within kGrabRadius; -1 for none.
    std::int32_t EntryNear(CPoint pixel) const;
    static constexpr int kSprayStep = 8;
    static constexpr int kGrabRadius = 8;

    // The status line as written: "Step %d Nr.centroizi: %d eroare absoluta %lf eroare
    // medie %lf" (lobu-run prints it so).
    static std::string StatusText(const CLobuDoc& doc);
    // The status line the view draws, in the user's language: while the step-limit box
    // is up (the step counted, not yet made), it names the step whose figures it shows.
    static std::string DrawnStatusText(const CLobuDoc& doc);

    // Height of the strip below the plotting area that holds the status line.
    static constexpr int kStatusHeight = 20;
    // The strip's height on the surface for a client area nWidth wide: one line
    // kStatusHeight high, or with the large text the lines the width needs.
    int StatusHeight(CDC& dc, std::int32_t nWidth) const;
    // The status line broken after its figures into lines nWidth wide at the text
    // scale given (a figure wider than that on a line of its own).
    std::vector<std::string> StatusLines(CDC& dc, std::int32_t nWidth, double dScale) const;
    static constexpr int kLargeTextPadding = 4;
    // What Fit to window leaves free at each side of the area: half the largest
    // marker at the scale given, and a few pixels, so that nothing drawn is cut.
    int FitMargin(double dScale) const;
    // Points and entries from which a paint shows the busy cursor.
    static constexpr std::int64_t kBusyPaint = 100000;

    DECLARE_MESSAGE_MAP()

private:
    static std::string StatusText(const CLobuDoc& doc, std::int32_t nStep, bool bTranslated);
    void DrawDiscs(CDC* pDC, const CPlaneMapping& mapping, bool bEntries);
    int EntryRadius(double dScale) const;

    bool m_bCells;
    bool m_bFit;
    bool m_bLargeMarkers;
    bool m_bPhases;
    bool m_bWideLinks;
    bool m_bLargeText;
    bool m_bThinRings;
    bool m_bHandPoints = false;
    bool m_bHandEntries = false;
    // A drag under way: the points sprayed so far (added on release), and the path
    // since the last of them.
    bool m_bSpraying = false;
    std::vector<FPoint> m_sprayed;
    CPoint m_lastMouse;
    double m_dPathSinceSpray = 0;
    void DrawSprayed(CDC* pDC, const CPlaneMapping& mapping);
    // What the cached cells were computed for: a paint compares, which costs far
    // less than computing them.
    CCellsPicture m_cells;
    std::vector<FPoint> m_cellsCodebook;
    std::int32_t m_nCellsWidth = -1;
    std::int32_t m_nCellsHeight = -1;
    CPlaneMapping m_cellsMapping;
    // What the stray points were found for.
    std::vector<std::int32_t> m_stray;
    std::vector<FPoint> m_strayCodebook;
    const FPoint* m_pStrayPoints = nullptr;
    std::int32_t m_nStrayPoints = -1;
    std::int32_t m_nStrayStep = -1;
};
