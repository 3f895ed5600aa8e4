// The one mapping from the plane to the view's pixels, and the view drawing every
// layer through it at any window size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/DC.h"
#include "resources/resource.h"
#include "tests/unit/TestSupport.h"
#include "view/PlaneMapping.h"
#include "view/lobuView.h"

namespace {

TEST(PlaneMappingTest, UnscaledIsTheDocumentsMappingBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,          -0.0f,         0.5f,           0.999999f,      1.0f,   3.9f,
                            -0.7f,         -1.2f,         99.99f,         100.0f,         1e-30f, -1e-30f,
                            2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f, 3e38f,  -3e38f,
                            inf,           -inf,          std::nanf("")};
    for (const std::int32_t h : {0, 1, 100, 480, -7, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()}) {
        const CPlaneMapping m(h);
        ASSERT_TRUE(m.IsUnscaled());
        for (const float x : values)
            for (const float y : values)
                ASSERT_EQ(m.ToPixel(x, y), CLobuDoc::ToPixel(FPoint{x, y, 0}, h))
                    << "x " << x << " y " << y << " h " << h;
    }
}

struct FitCase {
    const char* name;
    std::int32_t nAreaW, nAreaH, nW, nH;
    bool bFit;
    double dScale;
    CPoint origin;
};

class PlaneFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(PlaneFitTest, ScaleAndOrigin) {
    const FitCase& c = GetParam();
    const CPlaneMapping m = CPlaneMapping::For(c.nAreaW, c.nAreaH, c.nW, c.nH, c.bFit);
    EXPECT_EQ(m.GetScale(), c.dScale);
    EXPECT_EQ(m.GetOrigin(), c.origin);
    // The area's corners land inside the plotting area.
    const CPoint low = m.ToPixel(0.0f, 0.0f);
    const CPoint high = m.ToPixel(static_cast<float>(c.nAreaW), static_cast<float>(c.nAreaH));
    if (c.dScale != 1.0 || c.nAreaW <= c.nW) {
        EXPECT_GE(low.x, 0);
        EXPECT_LE(high.x, c.nW);
    }
    if (c.dScale != 1.0 || c.nAreaH <= c.nH) {
        EXPECT_LE(low.y, c.nH);
        EXPECT_GE(high.y, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneFitTest,
    ::testing::Values(
        // Off and fitting: as made, whatever room is left around it.
        FitCase{"OwnSize", 600, 400, 600, 400, false, 1.0, {0, 0}},
        FitCase{"Larger", 600, 400, 1900, 1000, false, 1.0, {0, 0}},
        FitCase{"OwnSizeFitted", 600, 400, 600, 400, true, 1.0, {0, 0}},
        // Points that reach short of the right edge: at the window's own height, not moved.
        FitCase{"OwnHeightFitted", 597, 400, 600, 400, true, 1.0, {0, 0}},
        // Fit: the smaller ratio, centred on the other axis.
        FitCase{"Maximised", 600, 400, 1200, 1000, true, 2.0, {0, 100}},
        FitCase{"Wide", 600, 400, 1900, 800, true, 2.0, {350, 0}},
        FitCase{"Shrunk", 600, 400, 300, 300, true, 0.5, {0, 50}},
        // Too large for the window: shown whole even with Fit off.
        FitCase{"TallerThanTheWindow", 800, 500, 560, 360, false, 0.7, {0, 5}},
        FitCase{"WiderThanTheWindow", 800, 100, 400, 300, false, 0.5, {0, 125}},
        // Nothing to scale to: as made.
        FitCase{"NoRoom", 600, 400, 600, -10, true, 1.0, {0, 0}},
        FitCase{"EmptyArea", 0, 400, 600, 300, true, 1.0, {0, 0}}),
    [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

// A pixel's centre maps back into that pixel, over the plane's positive quarter
// (truncation toward zero makes the pixel at 0 twice as wide).
TEST(PlaneMappingTest, PixelCentresMapBackToTheirPixels) {
    for (const CPlaneMapping& m : {CPlaneMapping(240), CPlaneMapping::For(600, 400, 1230, 777, true),
                                   CPlaneMapping::For(800, 500, 333, 201, false)}) {
        for (std::int32_t row = 0; row < 200; row += 7)
            for (std::int32_t col = 0; col < 300; col += 11) {
                if (m.PlaneX(col) >= 0 && m.PlaneY(row) >= 0) {
                    ASSERT_EQ(m.ToPixel(m.PlaneX(col), m.PlaneY(row)), CPoint(col, row))
                        << "scale " << m.GetScale() << " pixel " << col << "," << row;
                }
            }
    }
}

class CFixedWindow : public IViewWindow {
public:
    CRect rect;
    CRect GetClientRect() const override { return rect; }
    void Invalidate() override {}
};

struct Drawn {
    std::vector<std::pair<CPoint, CPoint>> links; // entry end, point end
    std::vector<CPoint> points;                   // stroke starts of the black pen
};

Drawn DrawOnce(CLobuView& view) {
    CRecordingDC dc;
    view.OnDraw(&dc);
    Drawn d;
    for (const CRecordingDC::Record& r : dc.records) {
        if (r.op != CRecordingDC::Op::LineTo)
            continue;
        if (r.nPenWidth == 1 && r.crPen == RGB(0, 0, 200))
            d.links.emplace_back(r.from, r.pt);
        if (r.nPenWidth == 2 && r.crPen == RGB(0, 0, 0))
            d.points.push_back(r.from);
    }
    return d;
}

// Every link starts where its entry is drawn and ends where its point is, and an
// entry that has points lies at the mean of their drawn positions, within the
// truncation of the mapping (a pixel) and the rounding of the mean.
void ExpectOneMapping(CLobuView& view, const CLobuDoc& doc, const std::string& what) {
    const Drawn d = DrawOnce(view);
    const CPlaneMapping m = view.GetMapping();
    ASSERT_EQ(d.links.size(), static_cast<std::size_t>(doc.m_nPoints)) << what;
    std::map<std::int32_t, std::pair<double, double>> sums;
    std::map<std::int32_t, int> counts;
    const CStepArray<std::int32_t>& order = *doc.GetLinkOrder();
    for (std::size_t n = 0; n < d.links.size(); ++n) {
        const std::int32_t j = order[n];
        const std::int32_t k = doc.m_pPoints[j].nCentroid;
        ASSERT_EQ(d.links[n].first, m.ToPixel(doc.m_pCodebook[k])) << what;
        ASSERT_EQ(d.links[n].second, m.ToPixel(doc.m_pPoints[j])) << what;
        ASSERT_EQ(d.points[j], d.links[n].second) << what;
        sums[k].first += d.links[n].second.x;
        sums[k].second += d.links[n].second.y;
        ++counts[k];
    }
    for (const auto& [k, sum] : sums) {
        const CPoint e = m.ToPixel(doc.m_pCodebook[k]);
        EXPECT_LE(std::abs(sum.first / counts[k] - e.x), 1.01) << what << " entry " << k;
        EXPECT_LE(std::abs(sum.second / counts[k] - e.y), 1.01) << what << " entry " << k;
    }
    // Nothing under the status line, when the area is shown whole.
    const bool bWhole =
        !m.IsUnscaled() || (doc.m_nAreaWidth <= doc.m_nWidth && doc.m_nAreaHeight <= doc.m_nHeight);
    if (bWhole)
        for (const CPoint& p : d.points) {
            ASSERT_GE(p.x, 0) << what;
            ASSERT_LE(p.x, doc.m_nWidth) << what;
            ASSERT_GE(p.y, 0) << what;
            ASSERT_LE(p.y, doc.m_nHeight) << what;
        }
}

TEST(OneMappingTest, LinksJoinWhatIsDrawnAtEverySize) {
    CTestHosts hosts(4242);
    std::printf("seed 4242\n");
    CLobuDoc doc;
    CLobuView view;
    CFixedWindow window;
    window.rect = CRect{0, 0, 300, 220};
    view.SetWindow(&window);
    doc.AddView(&view);
    CRecordingDC first;
    view.OnDraw(&first);
    hosts.AcceptParams("300", "12", "-1");
    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    ASSERT_TRUE(doc.m_bExperiment);
    ASSERT_EQ(doc.m_nAreaHeight, 200);
    const CRect sizes[] = {
        {0, 0, 300, 220}, {0, 0, 900, 700}, {0, 0, 180, 150}, {0, 0, 301, 219}, {0, 0, 1920, 1000}};
    for (const bool bFit : {false, true}) {
        view.SetFitShown(bFit);
        for (const CRect& rc : sizes) {
            window.rect = rc;
            CRecordingDC paint;
            view.OnDraw(&paint); // the size recorded before the step, as a paint does
            doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
            ExpectOneMapping(view, doc,
                             "fit " + std::to_string(bFit) + " " + std::to_string(rc.Width()) + "x" +
                                 std::to_string(rc.Height()));
        }
    }
    doc.RemoveView(&view);
}

// At the size it was made at, the view draws the document's own pixels.
TEST(OneMappingTest, AtItsOwnSizeTheDocumentsPixels) {
    CTestHosts hosts(99);
    CLobuDoc doc;
    CLobuView view;
    CFixedWindow window;
    window.rect = CRect{0, 0, 250, 190};
    view.SetWindow(&window);
    doc.AddView(&view);
    CRecordingDC first;
    view.OnDraw(&first);
    hosts.AcceptParams("200", "12", "-1");
    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    for (int s = 0; s < 5; ++s)
        doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    const Drawn d = DrawOnce(view);
    const CStepArray<std::int32_t>& order = *doc.GetLinkOrder();
    ASSERT_EQ(d.links.size(), order.size());
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::int32_t j = order[n];
        EXPECT_EQ(d.links[n].first, doc.m_pCentroidPix[doc.m_pPoints[j].nCentroid]);
        EXPECT_EQ(d.links[n].second, doc.m_pPointPix[j]);
    }
    doc.RemoveView(&view);
}

// Fitted, nothing drawn reaches an edge of the plotting area: the markers keep
// clear of it by a few pixels at every size, with every kind of marker.
TEST(OneMappingTest, FitKeepsEveryMarkerWhole) {
    CTestHosts hosts(7);
    std::printf("seed 7\n");
    CLobuDoc doc;
    CLobuView view;
    CFixedWindow window;
    window.rect = CRect{0, 0, 400, 320};
    view.SetWindow(&window);
    doc.AddView(&view);
    CRecordingDC first;
    view.OnDraw(&first);
    // Dense enough that some points lie on the area's last pixels.
    hosts.AcceptParams("10000", "12", "-1");
    doc.OnCmdMsg(ID_NEW_EXPERIMENT, nullptr);
    for (int s = 0; s < 3; ++s)
        doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
    struct Case {
        bool bLarge, bCells, bWide;
        CRect rc;
    };
    const Case cases[] = {
        {false, false, false, {0, 0, 400, 320}}, {true, false, true, {0, 0, 400, 320}},
        {true, true, true, {0, 0, 1280, 700}},   {false, true, false, {0, 0, 211, 907}},
        {true, false, false, {0, 0, 90, 60}},
    };
    for (const Case& c : cases) {
        view.SetLargeMarkers(c.bLarge);
        view.SetCellsShown(c.bCells);
        view.SetWideLinks(c.bWide);
        window.rect = c.rc;
        for (const bool bFit : {false, true}) {
            view.SetFitShown(bFit);
            CRecordingDC dc;
            view.OnDraw(&dc);
            const std::string what = std::to_string(c.rc.Width()) + "x" + std::to_string(c.rc.Height()) +
                                     " large " + std::to_string(c.bLarge) + " cells " +
                                     std::to_string(c.bCells) + " fit " + std::to_string(bFit);
            int nMinX = std::numeric_limits<int>::max(), nMinY = nMinX, nMaxX = -1, nMaxY = -1;
            for (const CRecordingDC::Record& r : dc.records)
                if (r.op == CRecordingDC::Op::LineTo &&
                    (r.crPen == RGB(0, 0, 0) || r.crPen == RGB(255, 0, 0) ||
                     r.crPen == CLobuView::kStrayColour))
                    for (const CPoint& p : {r.from, r.pt}) {
                        nMinX = std::min(nMinX, p.x);
                        nMinY = std::min(nMinY, p.y);
                        nMaxX = std::max(nMaxX, p.x);
                        nMaxY = std::max(nMaxY, p.y);
                    }
            // A line leaves out its end point: the last pixel drawn is one short of it.
            const bool bInside =
                nMinX >= 2 && nMinY >= 2 && nMaxX <= doc.m_nWidth - 2 && nMaxY <= doc.m_nHeight - 2;
            if (bFit) {
                EXPECT_TRUE(bInside) << what << ": " << nMinX << "," << nMinY << " - " << nMaxX << ","
                                     << nMaxY;
            } else if (!c.bLarge && c.rc.Width() == 400) {
                EXPECT_FALSE(bInside) << what << " (unfitted, the picture reaches its edges)";
            }
            // The margin is the markers' alone: the fitted area still spans the plotting
            // area but for it on its longer side.
            if (bFit) {
                const CPlaneMapping m = view.GetMapping();
                const double dSpanX = doc.m_nAreaWidth * m.GetScale(),
                             dSpanY = doc.m_nAreaHeight * m.GetScale();
                EXPECT_TRUE(dSpanX >= doc.m_nWidth - 2 * 24 - 1 || dSpanY >= doc.m_nHeight - 2 * 24 - 1)
                    << what;
            }
        }
    }
    doc.RemoveView(&view);
}

} // namespace
