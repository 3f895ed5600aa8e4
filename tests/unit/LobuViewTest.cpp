// What the view draws, operation by operation, on a recording surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/lobuDoc.h"
#include "framework/Archive.h"
#include "framework/Clock.h"
#include "framework/DC.h"
#include "tests/common/DocState.h"
#include "view/CellsPicture.h"
#include "view/lobuView.h"

namespace {

using Op = CRecordingDC::Op;

// A client area that a test sets by hand; changing rect between two draws plays a resize. The
// default 200 by 120 leaves 200 by 100 for the picture above the strip of 20.
class CFixedWindow : public IViewWindow {
public:
    CRect rect{0, 0, 200, 120};
    CRect GetClientRect() const override { return rect; }
    // Only counts and never draws, so a test sees a drawing just when it calls OnDraw itself.
    void Invalidate() override { ++nInvalidated; }
    int nInvalidated = 0;
};

class LobuViewTest : public ::testing::Test {
protected:
    LobuViewTest() {
        view.SetWindow(&window);
        doc.AddView(&view);
    }
    // The view is declared after the document and so destroyed before it; without this the
    // document would be left holding a pointer to a dead view.
    ~LobuViewTest() override { doc.RemoveView(&view); }

    // The records of one OnDraw, split at the pen selections.
    std::vector<CRecordingDC::Record> Draw() {
        // Only the records are cleared. The surface keeps the pen it has, as it would between two
        // real drawings.
        dc.records.clear();
        view.OnDraw(&dc);
        // Returned by value, so a test can hold on to one drawing while it makes the next.
        return dc.records;
    }

    CLobuDoc doc;
    CLobuView view;
    CFixedWindow window;
    CRecordingDC dc;
};

TEST_F(LobuViewTest, RecordsTheClientSizeLessTheStripBeforeDrawing) {
    window.rect = CRect{0, 0, 320, 250};
    // A stale value that the draw has to replace with 250 - 20 = 230.
    doc.m_nHeight = 7;
    const auto records = Draw();
    EXPECT_EQ(doc.m_nWidth, 320);
    EXPECT_EQ(doc.m_nHeight, 230);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().op, Op::TextOut);
    // The status text starts at the first row of the strip, directly under the picture.
    EXPECT_EQ(records.back().pt, CPoint(0, 230));
}

TEST_F(LobuViewTest, LayersInOrderEachWithItsPenAndLeavingThePenItFound) {
    // Two points, two centroids and one link for each point, so every layer has exactly two lines.
    SetState(doc, {{{10, 20}, 0}, {{30, 40}, 1}}, {{12, 22}, {28, 38}});
    // Neither the width of 5 nor this colour belongs to a layer, so a pen that was not given back
    // would show.
    CPen found(PS_SOLID, 5, RGB(1, 2, 3));
    dc.SelectObject(&found);
    const auto records = Draw();

    // Expected shape: select pen, strokes, select 'found' again; three times; then the text.
    struct Layer {
        int nWidth;
        COLORREF cr;
    };
    // Points, centroids, links. A COLORREF holds blue, green and red from the high byte down, so
    // 0x000000FF is red and 0x00C80000 is a blue of 200.
    const Layer layers[] = {{2, 0x00000000}, {2, 0x000000FF}, {1, 0x00C80000}};
    // Runs on through all three layers, so each one must begin where the last one ended, with
    // nothing in between.
    std::size_t i = 0;
    for (const Layer& layer : layers) {
        ASSERT_LT(i, records.size());
        ASSERT_EQ(records[i].op, Op::SelectPen);
        EXPECT_EQ(records[i].nPenWidth, layer.nWidth);
        EXPECT_EQ(records[i].crPen, layer.cr);
        EXPECT_NE(records[i].pPen, &found);
        ++i;
        int nLines = 0;
        // Stops at the next pen selection, which has to be the one that restores the found pen.
        for (; i < records.size() && records[i].op != Op::SelectPen; ++i) {
            if (records[i].op == Op::LineTo) {
                ++nLines;
                EXPECT_EQ(records[i].nPenWidth, layer.nWidth);
                EXPECT_EQ(records[i].crPen, layer.cr);
            }
            EXPECT_NE(records[i].op, Op::TextOut);
        }
        EXPECT_EQ(nLines, 2);
        ASSERT_LT(i, records.size());
        EXPECT_EQ(records[i].pPen, &found) << "the layer must restore the pen it found";
        ++i;
    }
    // One record remains after the third layer, the status text.
    ASSERT_EQ(i + 1, records.size());
    EXPECT_EQ(records[i].op, Op::TextOut);
    EXPECT_EQ(dc.GetCurrentPen(), &found);
}

TEST_F(LobuViewTest, PointsAndCentroidsAreShortDiagonalStrokes) {
    SetState(doc, {{{10, 20}, 0}, {{-3, 7}, 0}}, {{50, 60}});
    const auto records = Draw();
    std::vector<std::pair<CPoint, CPoint>> strokes;
    // Width 2 picks out the points and centroids, since the links are drawn with width 1.
    for (const auto& r : records)
        if (r.op == Op::LineTo && r.nPenWidth == 2)
            strokes.emplace_back(r.from, r.pt);
    // Each stroke runs from (x, y) to (x + 1, y + 1). The point at (-3, 7) shows that coordinates
    // outside the window are passed on unclipped.
    const std::vector<std::pair<CPoint, CPoint>> expected = {
        {{10, 20}, {11, 21}}, {{-3, 7}, {-2, 8}}, {{50, 60}, {51, 61}}};
    EXPECT_EQ(strokes, expected);
}

TEST_F(LobuViewTest, LinksEntryByEntryThenInPointOrderOnePerPoint) {
    const std::vector<CPoint> centroids = {{100, 100}, {200, 100}, {150, 50}};
    // The entries 2, 0, 2, 1, 0 are out of step with the point order, so drawing in plain point
    // order would give another list.
    const std::vector<PointSpec> points = {{{1, 1}, 2}, {{2, 2}, 0}, {{3, 3}, 2}, {{4, 4}, 1}, {{5, 5}, 0}};
    SetState(doc, points, centroids);
    const auto records = Draw();

    std::vector<std::pair<CPoint, CPoint>> links;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].op != Op::LineTo || records[i].nPenWidth != 1)
            continue;
        // An assertion, because i - 1 would wrap around at zero and index far outside the records.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(records[i - 1].op, Op::MoveTo) << "each link starts with its own move";
        links.emplace_back(records[i].from, records[i].pt);
    }
    const std::vector<std::pair<CPoint, CPoint>> expected = {
        {{100, 100}, {2, 2}}, {{100, 100}, {5, 5}}, // entry 0: points 1, 4
        {{200, 100}, {4, 4}},                       // entry 1: point 3
        {{150, 50}, {1, 1}},  {{150, 50}, {3, 3}},  // entry 2: points 0, 2
    };
    EXPECT_EQ(links, expected);
}

// The links as the nested loops over entries and points would draw them.
std::vector<std::pair<CPoint, CPoint>> LinksAsWritten(const CLobuDoc& d) {
    std::vector<std::pair<CPoint, CPoint>> links;
    // The slow but obvious order, against which the view's own way of collecting links is
    // measured. A point whose entry is outside the range matches no i and gives no link.
    for (std::int32_t i = 0; i < d.m_nCentroids; ++i)
        for (std::int32_t j = 0; j < d.m_nPoints; ++j)
            if (d.m_pPoints[j].nCentroid == i)
                links.emplace_back(d.m_pCentroidPix[i], d.m_pPointPix[j]);
    return links;
}

std::vector<std::pair<CPoint, CPoint>> LinksDrawn(const std::vector<CRecordingDC::Record>& records) {
    std::vector<std::pair<CPoint, CPoint>> links;
    // Width 1 marks the links, as the points and centroids use width 2.
    for (const auto& r : records)
        if (r.op == Op::LineTo && r.nPenWidth == 1)
            links.emplace_back(r.from, r.pt);
    return links;
}

TEST_F(LobuViewTest, LinksFollowTheAssignmentsAfterStepsAndAfterAnyOtherChange) {
    // A fixed clock gives whatever reads the time the same value on every run.
    AfxSetClock([] { return 77u; });
    // The same 200 by 100 that the window leaves after the strip, set by hand because the points
    // are made before the first draw.
    doc.m_nWidth = 200;
    doc.m_nHeight = 100;
    doc.m_nPoints = 300;
    doc.m_nMaxSteps = 100;
    doc.GeneratePoints(300);
    doc.ComputePixels();
    for (int s = 0; s < 6; ++s) {
        doc.OnNextStep();
        ASSERT_EQ(LinksDrawn(Draw()), LinksAsWritten(doc)) << "after step " << s + 1;
    }
    // Assignments changed by other means than a step are drawn as they now stand.
    doc.m_pPoints[7].nCentroid = (doc.m_pPoints[7].nCentroid + 5) % doc.m_nCentroids;
    doc.m_pPoints[8].nCentroid = -1; // no entry: no link
    // No step came in between, so a grouping kept from the last step would be out of date and show
    // up here.
    EXPECT_EQ(LinksDrawn(Draw()), LinksAsWritten(doc));
    // Takes the fixed clock out again, so later tests do not run on it.
    AfxSetClock({});
}

TEST_F(LobuViewTest, ANewDocumentDrawsItsPlaceholdersOutsideAnyWindowAndAZeroStatus) {
    const auto records = Draw();
    int nStrokes = 0;
    for (const auto& r : records) {
        if (r.op != Op::LineTo)
            continue;
        ++nStrokes;
        EXPECT_EQ(r.nPenWidth, 2);
        EXPECT_EQ(r.crPen, RGB(0, 0, 0)) << "only the points layer draws";
        // A 2-unit stroke reaches one unit around its ends: still off the window.
        EXPECT_LT(std::max({r.from.x, r.from.y, r.pt.x, r.pt.y}) + 1, 0);
    }
    // One stroke for each of the 64 points a new document holds; there are no centroids yet, hence
    // no links either.
    EXPECT_EQ(nStrokes, 64);
    ASSERT_EQ(records.back().op, Op::TextOut);
    EXPECT_EQ(records.back().text, "Step 0 Nr.centroizi: 0 eroare absoluta 0.000000 eroare medie 0.000000");
}

TEST_F(LobuViewTest, AClientAreaUnderTheStripGivesANegativeHeightAndTextAtThatRow) {
    // The height is not held at zero: 19 gives -1, 5 gives -15 and 0 gives -20, and the text
    // follows it.
    for (int h : {19, 5, 0}) {
        window.rect = CRect{0, 0, 40, h};
        const auto records = Draw();
        EXPECT_EQ(doc.m_nHeight, h - 20);
        EXPECT_EQ(records.back().pt, CPoint(0, h - 20));
    }
}

// A large experiment: many points, many entries, so every layer but the status
// line is drawn in several pieces.
void SetLargeState(CLobuDoc& d) {
    // 20000 points over 5000 entries give each entry four points. With one line per point,
    // centroid and link that makes 45000 lines, and the coordinates stay within 190 by 97.
    std::vector<PointSpec> points;
    for (std::int32_t j = 0; j < 20000; ++j)
        points.push_back({{j % 190, j % 97}, j % 5000});
    std::vector<CPoint> centroids;
    for (std::int32_t i = 0; i < 5000; ++i)
        centroids.push_back({i % 180, i % 90});
    SetState(d, points, centroids);
}

std::size_t CountLines(const std::vector<CRecordingDC::Record>& records) {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const auto& r) { return r.op == Op::LineTo; }));
}

// A print job's Cancel is asked between pieces of bounded work, and a cancelled
// drawing stops at the ask: nothing more is drawn, the status line neither, and
// the surface gets back the pen it had.
TEST_F(LobuViewTest, ACancelledPrintStopsAtTheNextAskBetweenPiecesOfWork) {
    SetLargeState(doc);
    // The reference, drawn with no abort procedure set.
    const auto whole = Draw();
    ASSERT_EQ(whole.back().op, Op::TextOut);

    // The lines drawn by the time of each ask, when nothing is cancelled.
    std::vector<std::size_t> linesAtAsk;
    // Returning true lets the drawing go on. The count is read from the live records, which Draw
    // has emptied at its start.
    dc.SetAbortProc([&] {
        linesAtAsk.push_back(CountLines(dc.records));
        return true;
    });
    // Asking leaves no record, so the uncancelled drawing is as long as the reference.
    EXPECT_EQ(Draw().size(), whole.size());
    ASSERT_GE(linesAtAsk.size(), 3u);
    std::size_t nPrev = 0;
    for (const std::size_t n : linesAtAsk) {
        // At no more than 4096 lines between asks, the 45000 lines need at least ten of them.
        EXPECT_LE(n - nPrev, 4096u) << "too much work between two asks";
        nPrev = n;
    }
    // The stretch after the last ask is bounded too.
    EXPECT_LE(CountLines(whole) - nPrev, 4096u);

    for (std::size_t k = 0; k < linesAtAsk.size(); ++k) {
        std::size_t nAsked = 0;
        // True for the first k asks and false at the next: with k = 2 the answers are true, true,
        // false, so the drawing stops at the ask whose line count is linesAtAsk[2].
        dc.SetAbortProc([&] { return nAsked++ < k; });
        const auto records = Draw();
        SCOPED_TRACE(k);
        EXPECT_EQ(CountLines(records), linesAtAsk[k]);
        // The whole drawing's beginning, then the pen given back.
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().op, Op::SelectPen);
        // The last record is left out because it is the restoring selection. Pen addresses are not
        // compared, since they may differ from one drawing to the next.
        EXPECT_TRUE(
            std::equal(records.begin(), records.end() - 1, whole.begin(), [](const auto& a, const auto& b) {
                return a.op == b.op && a.pt == b.pt && a.from == b.from && a.crPen == b.crPen &&
                       a.nPenWidth == b.nPenWidth;
            }));
        EXPECT_TRUE(
            std::none_of(records.begin(), records.end(), [](const auto& r) { return r.op == Op::TextOut; }));
        // The test never selected a pen, so this is the one the surface started with: width 1 and
        // black.
        EXPECT_EQ(dc.GetCurrentPen()->m_nWidth, 1);
        EXPECT_EQ(dc.GetCurrentPen()->m_crColor, RGB(0, 0, 0));
    }
    // The procedure refers to local variables by reference and must not stay set beyond them.
    dc.SetAbortProc({});
}

struct StatusCase {
    const char* name;
    std::int32_t nStep;
    std::int32_t nCentroids;
    double dTotal;
    double dMean;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name << ": " << c.nStep << ' ' << c.nCentroids << ' ' << c.dTotal << ' ' << c.dMean;
}

class StatusTextTest : public ::testing::TestWithParam<StatusCase> {};

// The C library's own "%d" and "%lf" are the reference.
TEST_P(StatusTextTest, EachNumberFormattedWholeAsTheCLibraryDoes) {
    const StatusCase c = GetParam();
    // The fields are set directly and no step is run, so values that an experiment would hardly
    // reach can be tested too.
    CLobuDoc doc;
    doc.m_nStep = c.nStep;
    doc.m_nCentroids = c.nCentroids;
    doc.m_dTotalError = c.dTotal;
    doc.m_dMeanError = c.dMean;
    char buf[1024]; // two of the widest doubles in fixed notation fit
    // DBL_MAX takes 309 digits, a point and six decimals, 316 characters, and its negative one
    // more, so both fit with the words around them.
    const int n =
        std::snprintf(buf, sizeof buf, "Step %d Nr.centroizi: %d eroare absoluta %lf eroare medie %lf",
                      c.nStep, c.nCentroids, c.dTotal, c.dMean);
    ASSERT_GT(n, 0);
    // snprintf returns the length it wanted to write, so this shows that the reference itself was
    // not cut.
    ASSERT_LT(static_cast<std::size_t>(n), sizeof buf);
    const std::string expected(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(CLobuView::StatusText(doc), expected);

    // Drawn as built, without a cut.
    CLobuView view;
    doc.AddView(&view);
    CRecordingDC dc;
    // Called on its own, the status line needs no window and leaves a single record.
    view.DrawStatus(&dc);
    ASSERT_EQ(dc.records.size(), 1u);
    EXPECT_EQ(dc.records[0].text, expected);
    // The view is destroyed before the document, so it has to be taken off first.
    doc.RemoveView(&view);
}

// The lowest int is written as a difference because 2147483648 does not fit an int. -1e-7 must
// come out as "-0.000000" with its sign, and the halfway values round by their exact binary form.
INSTANTIATE_TEST_SUITE_P(
    Values, StatusTextTest,
    ::testing::Values(StatusCase{"Ordinary", 1, 1, 19818.3595934, 99.0917979},
                      StatusCase{"Largest", 2147483647, 1073741824, 1e20, 123456789.0000005},
                      StatusCase{"Negative", -2147483647 - 1, -1, -0.5, -1e-7},
                      StatusCase{"WidestErrors", 12, 2048, DBL_MAX, -DBL_MAX},
                      StatusCase{"HalfwayDigits", 3, 4, 2.0000005, 0.0000005}),
    [](const ::testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

TEST(StatusLineTest, FreshDocumentLiteral) {
    CLobuDoc doc;
    // Spelled out, so that this check does not lean on snprintf as the others do.
    EXPECT_EQ(CLobuView::StatusText(doc),
              "Step 0 Nr.centroizi: 0 eroare absoluta 0.000000 eroare medie 0.000000");
}

} // namespace

namespace {

// Every pixel's entry, as a fresh computation for this codebook, area and mapping gives it.
bool SameAsFresh(const CCellsPicture& cells, const CLobuDoc& doc, const CPlaneMapping& mapping) {
    CCellsPicture fresh;
    fresh.Compute(doc.m_pCodebook.data(), doc.m_nCentroids, doc.m_nWidth, doc.m_nHeight, mapping);
    if (fresh.GetWidth() != cells.GetWidth() || fresh.GetHeight() != cells.GetHeight())
        return false;
    for (std::int32_t row = 0; row < fresh.GetHeight(); ++row)
        for (std::int32_t col = 0; col < fresh.GetWidth(); ++col)
            if (fresh.EntryAt(col, row) != cells.EntryAt(col, row) ||
                fresh.ColourAt(col, row) != cells.ColourAt(col, row))
                return false;
    return true;
}

TEST_F(LobuViewTest, CellsFollowTheCodebookAndTheArea) {
    SetState(doc, {{{10, 10}, 0}, {{150, 80}, 1}}, {{20, 20}, {160, 70}});
    doc.m_pCodebook[0] = FPoint{20.5f, 80.5f, 0};
    doc.m_pCodebook[1] = FPoint{160.5f, 30.5f, 0};
    // Off: the layers only, no tint.
    auto records = Draw();
    for (const auto& r : records) {
        if (r.op == Op::SelectPen) {
            EXPECT_TRUE(std::find(std::begin(CCellsPicture::kPalette), std::end(CCellsPicture::kPalette),
                                  r.crPen) == std::end(CCellsPicture::kPalette));
        }
    }

    view.SetCellsShown(true);
    records = Draw();
    // The cells come first, in a tint.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().op, Op::SelectPen);
    EXPECT_NE(std::find(std::begin(CCellsPicture::kPalette), std::end(CCellsPicture::kPalette),
                        records.front().crPen),
              std::end(CCellsPicture::kPalette));
    const CCellsPicture* pCells = view.GetCells();
    ASSERT_NE(pCells, nullptr);
    EXPECT_TRUE(view.GetMapping().IsUnscaled());
    EXPECT_TRUE(SameAsFresh(*pCells, doc, view.GetMapping()));
    EXPECT_NE(pCells->EntryAt(0, 0), pCells->EntryAt(199, 0));

    // An entry moved by a step, then another area: each time the cells of now.
    doc.m_pCodebook[1] = FPoint{60.5f, 30.5f, 0};
    Draw();
    EXPECT_TRUE(SameAsFresh(*view.GetCells(), doc, view.GetMapping()));
    window.rect = CRect{0, 0, 90, 70};
    Draw();
    EXPECT_EQ(view.GetCells()->GetWidth(), 90);
    EXPECT_EQ(view.GetCells()->GetHeight(), 50);
    // The 100 x 100 area no longer fits: the cells are scaled with the layers.
    EXPECT_EQ(view.GetMapping().GetScale(), 0.5);
    EXPECT_TRUE(SameAsFresh(*view.GetCells(), doc, view.GetMapping()));
}

// The step in its phases: every entry's move from the codebook that assigned the
// points to the mean of its points, drawn as an arrow of its own colour.
std::vector<std::pair<CPoint, CPoint>> ArrowShafts(const std::vector<CRecordingDC::Record>& records) {
    std::vector<std::pair<CPoint, CPoint>> lines;
    for (const auto& r : records)
        if (r.op == Op::LineTo && r.crPen == CLobuView::kArrowColour)
            lines.emplace_back(r.from, r.pt);
    // Each arrow: its shaft, then the two sides of its head from the tip, no longer
    // than the head (rounded) and pointing back along the shaft.
    std::vector<std::pair<CPoint, CPoint>> shafts;
    EXPECT_EQ(lines.size() % 3, 0u);
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        const auto& [a, b] = lines[i];
        shafts.push_back(lines[i]);
        for (std::size_t n = 1; n <= 2; ++n) {
            const auto& [from, to] = lines[i + n];
            EXPECT_EQ(from, b);
            const double dx = to.x - b.x, dy = to.y - b.y;
            EXPECT_LE(std::hypot(dx, dy), CLobuView::kArrowHead + 1.0);
            EXPECT_LE(dx * (b.x - a.x) + dy * (b.y - a.y), 0.0) << "a side points back along the shaft";
        }
    }
    return shafts;
}

// Records equal but for the pens' addresses, which differ from paint to paint.
bool SamePicture(const std::vector<CRecordingDC::Record>& x, const std::vector<CRecordingDC::Record>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& a, const auto& b) {
        return a.op == b.op && a.pt == b.pt && a.from == b.from && a.nPenWidth == b.nPenWidth &&
               a.crPen == b.crPen && a.text == b.text;
    });
}

std::vector<std::pair<CPoint, CPoint>> LinksOfColour(const std::vector<CRecordingDC::Record>& records) {
    std::vector<std::pair<CPoint, CPoint>> links;
    for (const auto& r : records)
        if (r.op == Op::LineTo && r.crPen == RGB(0, 0, 200))
            links.emplace_back(r.from, r.pt);
    return links;
}

bool AnyOfColour(const std::vector<CRecordingDC::Record>& records, COLORREF cr) {
    return std::any_of(records.begin(), records.end(),
                       [cr](const CRecordingDC::Record& r) { return r.op == Op::LineTo && r.crPen == cr; });
}

double Squared(const FPoint& p, const FPoint& e) {
    const double dx = static_cast<double>(p.x) - e.x, dy = static_cast<double>(p.y) - e.y;
    return dx * dx + dy * dy;
}

class PhasesTest : public LobuViewTest {
protected:
    void SetUp() override {
        AfxSetClock([] { return 4242u; });
        window.rect = CRect{0, 0, 200, 120};
        doc.m_nWidth = 200;
        doc.m_nHeight = 100;
        doc.m_nPoints = 300;
        doc.m_nMaxSteps = 100;
        doc.GeneratePoints(300);
        doc.ComputePixels();
    }
    void TearDown() override { AfxSetClock({}); }

    std::vector<FPoint> Codebook() const {
        return std::vector<FPoint>(doc.m_pCodebook.begin(), doc.m_pCodebook.begin() + doc.m_nCentroids);
    }
    // What the phases must show of a codebook A that assigned the points.
    void ExpectPhasesOf(const std::vector<FPoint>& assigning, const std::string& strWhen) {
        ASSERT_EQ(assigning.size(), static_cast<std::size_t>(doc.m_nCentroids)) << strWhen;
        const CPlaneMapping mapping = view.GetMapping();
        // Each point linked to its nearest entry of that codebook.
        for (std::int32_t j = 0; j < doc.m_nPoints; ++j) {
            const FPoint& p = doc.m_pPoints[j];
            for (const FPoint& e : assigning)
                ASSERT_GE(Squared(p, e), Squared(p, assigning[p.nCentroid]) - 1e-2)
                    << strWhen << ", point " << j;
        }
        const auto records = Draw();
        std::vector<std::pair<CPoint, CPoint>> links;
        for (std::int32_t k = 0; k < doc.m_nCentroids; ++k)
            for (std::int32_t j = 0; j < doc.m_nPoints; ++j)
                if (doc.m_pPoints[j].nCentroid == k)
                    links.emplace_back(mapping.ToPixel(assigning[k]), mapping.ToPixel(doc.m_pPoints[j]));
        EXPECT_EQ(LinksOfColour(records), links) << strWhen;
        std::vector<std::pair<CPoint, CPoint>> arrows;
        for (std::int32_t k = 0; k < doc.m_nCentroids; ++k) {
            const CPoint a = mapping.ToPixel(assigning[k]), b = mapping.ToPixel(doc.m_pCodebook[k]);
            if (a != b)
                arrows.emplace_back(a, b);
        }
        EXPECT_FALSE(arrows.empty()) << strWhen;
        EXPECT_EQ(ArrowShafts(records), arrows) << strWhen;
        // The cells are the assigning codebook's, and no point is ringed.
        if (view.IsCellsShown()) {
            CCellsPicture fresh;
            fresh.Compute(assigning.data(), doc.m_nCentroids, doc.m_nWidth, doc.m_nHeight, mapping);
            const CCellsPicture* pCells = view.GetCells();
            ASSERT_NE(pCells, nullptr);
            for (std::int32_t row = 0; row < fresh.GetHeight(); ++row)
                for (std::int32_t col = 0; col < fresh.GetWidth(); ++col)
                    ASSERT_EQ(pCells->EntryAt(col, row), fresh.EntryAt(col, row)) << strWhen;
            EXPECT_FALSE(AnyOfColour(records, CLobuView::kStrayColour)) << strWhen;
        }
    }
};

TEST_F(PhasesTest, ArrowsRunFromTheSplitThatAssignedToTheMeansAndLinksAndCellsAgreeWithIt) {
    for (int s = 0; s < 3; ++s)
        doc.OnNextStep();
    const std::vector<FPoint> before = Codebook();
    doc.OnNextStep();
    view.SetPhasesShown(true);
    view.SetCellsShown(true);
    // The split: each old entry kept, and a copy one unit away along each axis.
    const FPoint* pAssigning = view.AssigningCodebook();
    ASSERT_NE(pAssigning, nullptr);
    const std::vector<FPoint> assigning(pAssigning, pAssigning + doc.m_nCentroids);
    const std::size_t h = before.size();
    ASSERT_EQ(assigning.size(), 2 * h);
    for (std::size_t i = 0; i < h; ++i) {
        EXPECT_EQ(assigning[i].x, before[i].x);
        EXPECT_EQ(assigning[i].y, before[i].y);
        EXPECT_EQ(std::abs(assigning[h + i].x - before[i].x), 1.0f);
        EXPECT_EQ(std::abs(assigning[h + i].y - before[i].y), 1.0f);
    }
    ExpectPhasesOf(assigning, "after step 4");

    // An iteration assigns with the codebook as the step left it.
    const std::vector<FPoint> stepped = Codebook();
    doc.OnLloydIteration();
    ExpectPhasesOf(stepped, "after an iteration");
    // Undo brings back the step's phases, from the record; a second the step's before.
    doc.OnEditUndo();
    ExpectPhasesOf(assigning, "after undoing the iteration");
    doc.OnNextStep();
    const std::vector<FPoint> split5(view.AssigningCodebook(), view.AssigningCodebook() + doc.m_nCentroids);
    doc.OnEditUndo();
    ExpectPhasesOf(assigning, "after undoing step 5");
    doc.OnNextStep();
    ExpectPhasesOf(split5, "after step 5 again");
}

// An experiment opened part-way knows no assigning codebook until its next
// iteration; undoing that iteration forgets it again.
TEST_F(PhasesTest, OpenedPartWayTheFirstIterationShowsItsPhasesAndUndoForgetsThem) {
    for (int s = 0; s < 4; ++s)
        doc.OnNextStep();
    view.SetPhasesShown(true);
    ASSERT_NE(view.AssigningCodebook(), nullptr);
    std::stringstream saved;
    {
        CArchive ar(static_cast<std::ostream&>(saved), "saved.lobu");
        doc.Serialize(ar);
    }
    saved.seekg(0);
    {
        CArchive ar(static_cast<std::istream&>(saved), "saved.lobu");
        doc.Serialize(ar);
    }
    EXPECT_EQ(view.AssigningCodebook(), nullptr);
    const auto opened = Draw();
    EXPECT_FALSE(AnyOfColour(opened, CLobuView::kArrowColour));
    const std::vector<FPoint> before = Codebook();
    doc.OnLloydIteration();
    ExpectPhasesOf(before, "after the first iteration");
    doc.OnEditUndo();
    EXPECT_EQ(view.AssigningCodebook(), nullptr);
    EXPECT_TRUE(SamePicture(Draw(), opened));
}

TEST_F(PhasesTest, OffOrUnknownThePictureIsTheStepsOwn) {
    doc.OnNextStep();
    // After the first step no codebook did the assigning: nothing to show.
    auto plain = Draw();
    view.SetPhasesShown(true);
    EXPECT_EQ(view.AssigningCodebook(), nullptr);
    EXPECT_TRUE(SamePicture(Draw(), plain));

    doc.OnNextStep();
    doc.OnNextStep();
    view.SetPhasesShown(false);
    view.SetCellsShown(true);
    plain = Draw();
    EXPECT_FALSE(AnyOfColour(plain, CLobuView::kArrowColour));
    EXPECT_EQ(LinksOfColour(plain), LinksAsWritten(doc));
    view.SetPhasesShown(true);
    const auto phases = Draw();
    EXPECT_TRUE(AnyOfColour(phases, CLobuView::kArrowColour));
    EXPECT_NE(LinksOfColour(phases), LinksOfColour(plain));
    // Without the assigning codebook (an experiment opened part-way) the same picture as off.
    doc.m_assigningCodebook.clear();
    EXPECT_TRUE(SamePicture(Draw(), plain));
    view.SetPhasesShown(false);
    EXPECT_TRUE(SamePicture(Draw(), plain));
}

} // namespace
