// The quantization step: split, assignment, update, errors, messages and the codebook bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/AfxIds.h"
#include "framework/CmdRouting.h"
#include "framework/DC.h"
#include "framework/View.h"
#include "resources/resource.h"
#include "view/lobuView.h"

namespace {

// Counts repaint requests, as a window would receive them.
class CCountingWindow : public IViewWindow {
public:
    CRect GetClientRect() const override { return {0, 0, 100, 120}; }
    void Invalidate() override { ++nInvalidated; }
    int nInvalidated = 0;
};

class CTestView : public CView {
public:
    void OnDraw(CDC*) override {}
};

double Distance(const FPoint& p, const FPoint& c) {
    const double dx = double(p.x) - double(c.x);
    const double dy = double(p.y) - double(c.y);
    return std::sqrt(dx * dx + dy * dy);
}

TEST(StepTest, WithoutAnExperimentNothingHappens) {
    CTestHosts hosts;
    CLobuDoc doc;
    const std::uint32_t state = GetRandomState();
    doc.OnNextStep();
    EXPECT_EQ(doc.m_nStep, 0);
    EXPECT_EQ(doc.m_nCentroids, 0);
    EXPECT_EQ(GetRandomState(), state);
    EXPECT_TRUE(hosts.messages.messages.empty());
}

TEST(StepTest, FirstStepIsTheSinglePrecisionMeanAndTakesNoDraws) {
    CTestHosts hosts;
    // Sums in index order in single precision: 8192 + 0.0004 stays 8192.
    auto doc = MakeDocWithPoints({{8192.0f, 3.0f, 0}, {0.0004f, 4.0f, 0}, {0.0004f, 8.0f, 0}}, 100, 50);
    SeedRandom(777);
    doc->OnNextStep();
    EXPECT_EQ(GetRandomState(), 777u);
    EXPECT_EQ(doc->m_nStep, 1);
    ASSERT_EQ(doc->m_nCentroids, 1);
    EXPECT_EQ(doc->m_pCodebook[0].x, 8192.0f / 3.0f);
    EXPECT_EQ(doc->m_pCodebook[0].y, 5.0f);
    double total = 0;
    for (const FPoint& p : doc->m_pPoints) {
        EXPECT_EQ(p.nCentroid, 0);
        total += Distance(p, doc->m_pCodebook[0]);
    }
    EXPECT_EQ(doc->m_dTotalError, total);
    EXPECT_EQ(doc->m_dMeanError, total / 3);
    EXPECT_EQ(doc->m_pCentroidPix[0], CPoint(2730, 45));
    EXPECT_TRUE(doc->IsConsistent());
}

TEST(StepTest, TwoPointsMeetAtTheirMidpoint) {
    CTestHosts hosts;
    auto doc = MakeDocWithPoints({{1.0f, 2.0f, 0}, {4.0f, 7.0f, 0}});
    doc->OnNextStep();
    EXPECT_EQ(doc->m_pCodebook[0].x, 2.5f);
    EXPECT_EQ(doc->m_pCodebook[0].y, 4.5f);
}

// Second step: entry 1 is entry 0 moved one pixel per axis, x sign from the first draw.
TEST(StepTest, SplitSignsFollowTheDraws) {
    struct Case {
        int rx;
        float sx;
    };
    for (const Case c : {Case{16384, 1.0f}, Case{16385, -1.0f}, Case{0, 1.0f}, Case{32767, -1.0f}}) {
        CTestHosts hosts;
        // Both points on entry 0, so the update keeps both entries where the split put them.
        auto doc = MakeDocWithPoints({{10.0f, 10.0f, 0}, {10.0f, 10.0f, 0}});
        doc->OnNextStep();
        const std::uint32_t seed = SeedForDraws(c.rx);
        std::uint32_t st = seed;
        MirrorDraw(st);
        const float sy = MirrorDraw(st) > 16384 ? -1.0f : 1.0f;
        SeedRandom(seed);
        doc->OnNextStep();
        EXPECT_EQ(GetRandomState(), st) << "two draws per split entry";
        ASSERT_EQ(doc->m_nCentroids, 2);
        EXPECT_EQ(doc->m_pCodebook[0].x, 10.0f);
        EXPECT_EQ(doc->m_pCodebook[1].x, 10.0f + c.sx) << c.rx;
        EXPECT_EQ(doc->m_pCodebook[1].y, 10.0f + sy);
        // The empty copy keeps its split position and draws at its pixel.
        EXPECT_EQ(doc->m_pCentroidPix[1], CLobuDoc::ToPixel(doc->m_pCodebook[1], 100));
    }
}

TEST(StepTest, NearestEntryWinsAndTiesGoToTheLowerIndex) {
    CTestHosts hosts;
    // Mean (10, 10); after the split entry 1 lies at (10 + sx, 10 + sy).
    auto doc = MakeDocWithPoints({{9.0f, 9.0f, 0}, {11.0f, 11.0f, 0}, {10.0f, 10.0f, 0}, {10.0f, 10.0f, 0}});
    doc->OnNextStep();
    ASSERT_EQ(doc->m_pCodebook[0].x, 10.0f);
    const std::uint32_t seed = 99;
    std::uint32_t st = seed;
    const float sx = MirrorDraw(st) > 16384 ? -1.0f : 1.0f;
    const float sy = MirrorDraw(st) > 16384 ? -1.0f : 1.0f;
    // Put point 3 half way between the entries: an exact tie.
    doc->m_pPoints[3] = {10.0f + sx / 2, 10.0f + sy / 2, 0};
    // And point 1 on the copy itself.
    doc->m_pPoints[1] = {10.0f + sx, 10.0f + sy, 0};
    SeedRandom(seed);
    doc->OnNextStep();
    EXPECT_EQ(doc->m_pPoints[0].nCentroid, 0);
    EXPECT_EQ(doc->m_pPoints[1].nCentroid, 1);
    EXPECT_EQ(doc->m_pPoints[2].nCentroid, 0);
    EXPECT_EQ(doc->m_pPoints[3].nCentroid, 0);
}

// Points farther than 100000 from every entry keep their entry and count 100000 each.
TEST(StepTest, FarPointsKeepTheirAssignmentAndCountTheSentinel) {
    CTestHosts hosts;
    auto doc = MakeDocWithPoints({{0.0f, 0.0f, 0}, {300000.0f, 0.0f, 0}});
    doc->OnNextStep();
    EXPECT_EQ(doc->m_pCodebook[0].x, 150000.0f);
    EXPECT_EQ(doc->m_dTotalError, 200000.0);
    doc->OnNextStep();
    EXPECT_EQ(doc->m_pPoints[0].nCentroid, 0);
    EXPECT_EQ(doc->m_pPoints[1].nCentroid, 0);
    EXPECT_EQ(doc->m_dTotalError, 200000.0);
    EXPECT_EQ(doc->m_dMeanError, 100000.0);
}

// The assignment uses the split codebook; the error the updated one, in double precision.
TEST(StepTest, ErrorMeasuresAgainstTheUpdatedCodebook) {
    CTestHosts hosts(5);
    CLobuDoc doc;
    doc.m_nWidth = 640;
    doc.m_nHeight = 480;
    hosts.AcceptParams("300", "12", "-1");
    doc.OnNewExperiment();
    for (int s = 0; s < 5; ++s)
        doc.OnNextStep();
    ASSERT_EQ(doc.m_nCentroids, 16);
    double total = 0;
    for (const FPoint& p : doc.m_pPoints) {
        double nearest = 100000.0;
        for (int k = 0; k < doc.m_nCentroids; ++k)
            nearest = std::min(nearest, Distance(p, doc.m_pCodebook[k]));
        total += nearest;
    }
    EXPECT_EQ(doc.m_dTotalError, total);
    EXPECT_EQ(doc.m_dMeanError, total / 300);
    // Every entry with points is the single-precision mean of its points.
    for (int k = 0; k < doc.m_nCentroids; ++k) {
        float sx = 0, sy = 0;
        int n = 0;
        for (const FPoint& p : doc.m_pPoints)
            if (p.nCentroid == k) {
                sx += p.x;
                sy += p.y;
                ++n;
            }
        if (n) {
            EXPECT_EQ(doc.m_pCodebook[k].x, sx / n);
            EXPECT_EQ(doc.m_pCodebook[k].y, sy / n);
        }
    }
}

TEST(StepTest, CodebookPixelsUseTheHeightOfTheMoment) {
    CTestHosts hosts;
    auto doc = MakeDocWithPoints({{10.0f, 30.0f, 0}, {20.0f, 50.0f, 0}}, 100, 100);
    const CPoint pointPix = doc->m_pPointPix[0];
    doc->m_nHeight = 70; // the window was resized
    doc->OnNextStep();
    EXPECT_EQ(doc->m_pCentroidPix[0], CPoint(15, 30));
    EXPECT_EQ(doc->m_pPointPix[0], pointPix);
}

// A paint while the step-limit box is up names the step whose figures it shows (the
// one before: the box comes before its step's codebook); after it, the new step and
// its figures. lobu-run's line during the box keeps the counter as it stands.
TEST(StepMessagesTest, StatusDuringTheLimitBoxNamesItsFigures) {
    CTestHosts hosts;
    auto doc = MakeDocWithPoints({{1.0f, 1.0f, 0}, {5.0f, 9.0f, 0}, {7.0f, 2.0f, 0}, {60.0f, 40.0f, 0}});
    doc->m_nMaxSteps = 2;
    CLobuView view;
    CCountingWindow window;
    view.SetWindow(&window);
    doc->AddView(&view);
    auto drawn = [&] {
        CRecordingDC dc;
        view.OnDraw(&dc);
        std::string text;
        for (const CRecordingDC::Record& r : dc.records)
            if (r.op == CRecordingDC::Op::TextOut)
                text += r.text;
        return text;
    };
    doc->OnNextStep();
    const std::string afterFirst = drawn();
    EXPECT_EQ(afterFirst.rfind("Step 1 Nr.centroizi: 1 ", 0), 0u) << afterFirst;
    std::string during, plainDuring;
    hosts.messages.onShow = [&](const CRecordingMessageHost::Message&) {
        during = drawn();
        plainDuring = CLobuView::StatusText(*doc);
    };
    doc->OnNextStep();
    EXPECT_EQ(during, afterFirst);
    EXPECT_EQ(plainDuring.rfind("Step 2 Nr.centroizi: 1 ", 0), 0u) << plainDuring;
    const std::string afterSecond = drawn();
    EXPECT_EQ(afterSecond.rfind("Step 2 Nr.centroizi: 2 ", 0), 0u) << afterSecond;
    EXPECT_FALSE(doc->IsStepPending());
    doc->RemoveView(&view);
}

// The step-limit message comes before anything of its step changes but the counter.
TEST(StepMessagesTest, StepLimitComesFirstAndOnlyAtTheLimit) {
    for (int nLimit : {1, 3}) {
        CTestHosts hosts;
        auto doc = MakeDocWithPoints({{1.0f, 1.0f, 0}, {5.0f, 9.0f, 0}, {7.0f, 2.0f, 0}});
        doc->m_nMaxSteps = nLimit;
        CTestView view;
        CCountingWindow window;
        view.SetWindow(&window);
        doc->AddView(&view);
        int nPrevCentroids = -1;
        hosts.messages.onShow = [&](const CRecordingMessageHost::Message& m) {
            EXPECT_EQ(m.text, "Am atins numarul maxim de pasi!");
            EXPECT_EQ(doc->m_nStep, nLimit);
            EXPECT_EQ(doc->m_nCentroids, nPrevCentroids);
            EXPECT_EQ(window.nInvalidated, nLimit - 1);
            EXPECT_TRUE(doc->IsConsistent());
        };
        for (int s = 1; s <= nLimit + 2; ++s) {
            nPrevCentroids = doc->m_nCentroids;
            doc->OnNextStep();
        }
        EXPECT_EQ(hosts.messages.messages.size(), 1u) << nLimit;
        EXPECT_EQ(doc->m_nStep, nLimit + 2);
        EXPECT_EQ(window.nInvalidated, nLimit + 2);
        doc->RemoveView(&view);
    }
}

TEST(StepMessagesTest, ThresholdOnlyWhenStrictlyBelowAndComesAfterEverything) {
    // The mean error of this experiment's first two steps.
    double meanAfter1 = 0, meanAfter2 = 0;
    {
        CTestHosts hosts(77);
        CLobuDoc doc;
        hosts.AcceptParams("50", "12", "-1");
        doc.OnNewExperiment();
        doc.OnNextStep();
        meanAfter1 = doc.m_dMeanError;
        doc.OnNextStep();
        meanAfter2 = doc.m_dMeanError;
        EXPECT_TRUE(hosts.messages.messages.empty());
    }
    ASSERT_LT(meanAfter2, meanAfter1);
    struct Case {
        double threshold;
        int nMessages;
    };
    const Case cases[] = {
        {-1.0, 0},
        {0.0, 0},
        {-5.0, 0},
        {meanAfter2, 0},
        {std::nextafter(meanAfter2, 1e9), 1},
        {meanAfter1, 1},
        {std::nextafter(meanAfter1, 1e9), 2},
        {1e300, 2},
    };
    for (const Case& c : cases) {
        CTestHosts hosts(77);
        CLobuDoc doc;
        hosts.AcceptParams("50", "12", "-1");
        doc.OnNewExperiment();
        doc.m_dThreshold = c.threshold;
        CTestView view;
        CCountingWindow window;
        view.SetWindow(&window);
        doc.AddView(&view);
        std::vector<int> stepsWithMessage;
        hosts.messages.onShow = [&](const CRecordingMessageHost::Message& m) {
            EXPECT_EQ(m.text, "Eroarea este sub pragul impus!");
            EXPECT_EQ(m.nType & MB_ICONMASK, MB_ICONEXCLAMATION);
            // After every change of the step, the repaint request included.
            EXPECT_EQ(window.nInvalidated, doc.m_nStep);
            EXPECT_EQ(doc.m_pCentroidPix[0], CLobuDoc::ToPixel(doc.m_pCodebook[0], doc.m_nHeight));
            EXPECT_LT(doc.m_dMeanError, c.threshold);
            stepsWithMessage.push_back(doc.m_nStep);
        };
        doc.OnNextStep();
        doc.OnNextStep();
        EXPECT_EQ(static_cast<int>(stepsWithMessage.size()), c.nMessages) << c.threshold;
        doc.RemoveView(&view);
    }
}

// A step whose arrays would pass the bound ends as a failed allocation: reported,
// the document whole and drawable, later steps refused alike, a new experiment fine.
TEST(CodebookBoundTest, RefusedStepLeavesAConsistentDocument) {
    CTestHosts hosts;
    CSessionSettings bounded;
    bounded.nCodebookBudget = CLobuDoc::CodebookBytes(4);
    CLobuDoc doc;
    doc.UseSettings(bounded);
    hosts.AcceptParams("20", "12", "-1");
    doc.OnNewExperiment();
    const CCmdRoute route{&doc};
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
    ASSERT_EQ(doc.m_nCentroids, 4);
    const auto codebook = doc.m_pCodebook;
    const double total = doc.m_dTotalError;

    for (int attempt = 0; attempt < 2; ++attempt) {
        hosts.messages.messages.clear();
        EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
        ASSERT_EQ(hosts.messages.messages.size(), 1u);
        EXPECT_EQ(hosts.messages.messages[0].text, "Out of memory.");
        EXPECT_EQ(hosts.messages.messages[0].nType, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
        EXPECT_EQ(doc.m_nCentroids, 4);
        EXPECT_TRUE(doc.IsConsistent());
        EXPECT_EQ(doc.m_dTotalError, total);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(doc.m_pCodebook[k].x, codebook[k].x);
    }

    hosts.AcceptParams("20", "12", "-1");
    EXPECT_TRUE(AfxDispatchCommand(route, ID_NEW_EXPERIMENT));
    EXPECT_EQ(doc.m_nCentroids, 0);
    EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
    EXPECT_EQ(doc.m_nCentroids, 1);
}

// Settings with a codebook bound.
CSessionSettings Bounded(std::uint64_t nBytes) {
    CSessionSettings settings;
    settings.nCodebookBudget = nBytes;
    return settings;
}

// A refused step is no step: the counter, the codebook, the status line and the
// messages are as if it had not been asked for, apart from "Out of memory." once.
// The step that reaches the limit and is refused says nothing of the limit; the
// step that does reach it later does.
TEST(CodebookBoundTest, RefusedStepIsNoStep) {
    CTestHosts hosts;
    CSessionSettings budget = Bounded(CLobuDoc::CodebookBytes(2));
    auto doc = MakeDocWithPoints({{1.0f, 1.0f, 0}, {5.0f, 9.0f, 0}, {7.0f, 2.0f, 0}, {3.0f, 3.0f, 0}});
    doc->UseSettings(budget);
    doc->m_nMaxSteps = 3;
    const CCmdRoute route{doc.get()};
    for (int s = 0; s < 2; ++s)
        EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
    ASSERT_EQ(doc->m_nStep, 2);
    ASSERT_EQ(doc->m_nCentroids, 2);
    ASSERT_TRUE(hosts.messages.messages.empty());
    const std::string status = CLobuView::StatusText(*doc);
    const auto codebook = doc->m_pCodebook;

    for (int attempt = 0; attempt < 2; ++attempt) {
        hosts.messages.messages.clear();
        EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
        EXPECT_EQ(hosts.messages.Texts(), std::vector<std::string>{"Out of memory."}) << attempt;
        EXPECT_EQ(doc->m_nStep, 2);
        EXPECT_EQ(doc->m_nCentroids, 2);
        EXPECT_EQ(CLobuView::StatusText(*doc), status);
        EXPECT_TRUE(doc->IsConsistent());
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(doc->m_pCodebook[k].x, codebook[k].x);
    }

    // With room again the same step runs and is the one that reaches the limit.
    budget.nCodebookBudget = 0;
    hosts.messages.messages.clear();
    EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
    EXPECT_EQ(hosts.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
    EXPECT_EQ(doc->m_nStep, 3);
    EXPECT_EQ(doc->m_nCentroids, 4);
}

// The count guard: a codebook of 2^30 entries cannot double in a 32-bit count,
// whatever memory is allowed. The arrays are not that large here; the guard must
// refuse before it touches them.
TEST(CodebookBoundTest, LargestCodebookIsNotDoubled) {
    CTestHosts hosts;
    const CSessionSettings budget = Bounded(std::numeric_limits<std::uint64_t>::max());
    auto doc = MakeDocWithPoints({{1.0f, 1.0f, 0}, {5.0f, 9.0f, 0}});
    doc->UseSettings(budget);
    doc->m_nMaxSteps = 100;
    const CCmdRoute route{doc.get()};
    EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
    doc->m_nCentroids = CLobuDoc::kMaxCentroids;
    doc->m_nStep = 31; // the step that made 2^30 entries
    const std::string status = CLobuView::StatusText(*doc);
    const auto codebook = doc->m_pCodebook;
    hosts.messages.messages.clear();

    EXPECT_TRUE(AfxDispatchCommand(route, ID_NEXT_STEP));
    EXPECT_EQ(hosts.messages.Texts(), std::vector<std::string>{"Out of memory."});
    EXPECT_EQ(doc->m_nCentroids, CLobuDoc::kMaxCentroids);
    EXPECT_EQ(doc->m_nStep, 31);
    EXPECT_EQ(CLobuView::StatusText(*doc), status);
    ASSERT_EQ(doc->m_pCodebook.size(), codebook.size());
    EXPECT_EQ(doc->m_pCodebook[0].x, codebook[0].x);
}

TEST(CodebookBoundTest, DefaultLeavesRoomForUsualStepsAndStopsBeforeTheCountOverflows) {
    EXPECT_GE(CLobuDoc::GetCodebookBudget(), CLobuDoc::CodebookBytes(1 << 16));
    // The largest codebook a 32-bit count can double to.
    EXPECT_EQ(CLobuDoc::kMaxCentroids, 1 << 30);
    EXPECT_EQ(CLobuDoc::CodebookBytes(1), 32u);
}

} // namespace
