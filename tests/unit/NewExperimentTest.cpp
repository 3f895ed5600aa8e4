// New experiment: the dialog's presets and result, seeding, generation and the pixel mapping.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "TestSupport.h"
#include "resources/resource.h"

namespace {

// Checks how a document gets its parameters, draws its points and turns them into pixels, with
// scripted dialogs and a clock set by the test. Dialog tests queue a run on the hosts first and
// then call the command, since the command plays the queued script. Generation tests skip the
// dialog, set size and count on the document and call GeneratePoints, then ComputePixels where
// pixels are compared. The random generator's state is shared by all documents, so several tests
// read it through GetRandomState or disturb it to show which actions reseed or draw.
TEST(NewDocumentTest, HoldsTheConstructionValues) {
    CLobuDoc doc;
    EXPECT_EQ(doc.m_dThreshold, -1.0);
    EXPECT_FALSE(doc.m_bExperiment);
    EXPECT_EQ(doc.m_nMaxSteps, 12);
    EXPECT_EQ(doc.m_nPoints, 64);
    ASSERT_EQ(doc.m_pPointPix.size(), 64u);
    for (const CPoint& pt : doc.m_pPointPix) {
        // Far outside any window, also for the stroke's second pixel.
        EXPECT_LT(pt.x + 2, 0);
        EXPECT_LT(pt.y + 2, 0);
    }
    EXPECT_TRUE(doc.m_pCentroidPix.empty());
    EXPECT_TRUE(doc.m_pCodebook.empty());
    EXPECT_TRUE(doc.m_pPoints.empty());
    EXPECT_EQ(doc.m_nWidth, 100);
    EXPECT_EQ(doc.m_nHeight, 100);
    EXPECT_EQ(doc.m_nStep, 0);
    EXPECT_EQ(doc.m_nCentroids, 0);
    EXPECT_EQ(doc.m_dMeanError, 0.0);
    EXPECT_EQ(doc.m_dTotalError, 0.0);
    EXPECT_TRUE(doc.IsConsistent());
}

TEST(NewExperimentTest, DialogProposesDefaultsThenTheLastAcceptedValues) {
    CTestHosts hosts;
    CLobuDoc doc;
    hosts.AcceptParams("100", "5", "0.25");
    doc.OnNewExperiment();
    // This run is queued only to let the dialog open a second time: its opening texts are
    // recorded, and Cancel keeps them from becoming a third set of values.
    hosts.dialogs.runs.push_back({{CScriptedDialogHost::PressCancel()}});
    doc.OnNewExperiment();

    ASSERT_EQ(hosts.dialogs.seen.size(), 2u);
    EXPECT_EQ(hosts.dialogs.seen[0].nIDTemplate, static_cast<UINT>(IDD_GETPARAMS));
    EXPECT_EQ(hosts.dialogs.seen[0].opened.at(IDC_POINTS), "64");
    EXPECT_EQ(hosts.dialogs.seen[0].opened.at(IDC_STEPS), "12");
    EXPECT_EQ(hosts.dialogs.seen[0].opened.at(IDC_THRESHOLD), "-1");
    EXPECT_EQ(hosts.dialogs.seen[1].opened.at(IDC_POINTS), "100");
    EXPECT_EQ(hosts.dialogs.seen[1].opened.at(IDC_STEPS), "5");
    EXPECT_EQ(hosts.dialogs.seen[1].opened.at(IDC_THRESHOLD), "0.25");
}

TEST(NewExperimentTest, AcceptedDialogStartsAFreshExperiment) {
    CTestHosts hosts;
    CLobuDoc doc;
    // The first experiment differs from the second in all three parameters and is stepped twice,
    // so a value that survived the restart would show up below.
    hosts.AcceptParams("10", "3", "2.5");
    doc.OnNewExperiment();
    doc.OnNextStep();
    doc.OnNextStep();
    // Two steps make two entries. Stopping here if they did not keeps the later check for zero
    // from passing on a document that never had any.
    ASSERT_EQ(doc.m_nCentroids, 2);

    hosts.AcceptParams("20", "7", "-1");
    doc.OnNewExperiment();
    EXPECT_TRUE(doc.m_bExperiment);
    EXPECT_EQ(doc.m_nPoints, 20);
    EXPECT_EQ(doc.m_nMaxSteps, 7);
    EXPECT_EQ(doc.m_dThreshold, -1.0);
    EXPECT_EQ(doc.m_nStep, 0);
    EXPECT_EQ(doc.m_nCentroids, 0);
    EXPECT_EQ(doc.m_dTotalError, 0.0);
    EXPECT_EQ(doc.m_dMeanError, 0.0);
    EXPECT_EQ(doc.m_pPoints.size(), 20u);
    EXPECT_EQ(doc.m_pPointPix.size(), 20u);
    EXPECT_TRUE(doc.IsConsistent());
    // A fresh point belongs to entry 0 even though the codebook count is still 0.
    for (const FPoint& p : doc.m_pPoints)
        EXPECT_EQ(p.nCentroid, 0);
}

// Cancel, and a dialog that cannot be made, change nothing of a running experiment.
TEST(NewExperimentTest, DialogNotConfirmedChangesNothing) {
    // With false the script runs to its Cancel; with true the dialog cannot be made. The hosts are
    // built anew in each pass, so no queued run or fault setting carries over.
    for (bool bCannotCreate : {false, true}) {
        CTestHosts hosts;
        CLobuDoc doc;
        hosts.AcceptParams("30", "4", "1.5");
        doc.OnNewExperiment();
        doc.OnNextStep();
        doc.OnNextStep();
        // Taken by value: a reference would compare the document with itself after the dialog.
        const auto points = doc.m_pPoints;
        const auto codebook = doc.m_pCodebook;
        const double total = doc.m_dTotalError;
        // Reseeding before the dialog is confirmed would leave the parameters intact but change
        // this state, and with it the draws of the next steps.
        const std::uint32_t state = GetRandomState();

        // A failed OK followed by Cancel.
        hosts.dialogs.bCannotCreate = bCannotCreate;
        // Steps of 0 are refused, while 5 points differ from the running 30. Storing the points
        // before all fields are checked would therefore show as 5 below.
        hosts.dialogs.runs.push_back(
            {{CScriptedDialogHost::TypeText(IDC_POINTS, "5"), CScriptedDialogHost::TypeText(IDC_STEPS, "0"),
              CScriptedDialogHost::PressOK(), CScriptedDialogHost::PressCancel()}});
        doc.OnNewExperiment();

        EXPECT_EQ(doc.m_nPoints, 30);
        EXPECT_EQ(doc.m_nMaxSteps, 4);
        EXPECT_EQ(doc.m_dThreshold, 1.5);
        EXPECT_EQ(doc.m_nStep, 2);
        EXPECT_EQ(doc.m_nCentroids, 2);
        EXPECT_EQ(doc.m_dTotalError, total);
        EXPECT_EQ(GetRandomState(), state);
        ASSERT_EQ(doc.m_pPoints.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(doc.m_pPoints[i].x, points[i].x);
            EXPECT_EQ(doc.m_pPoints[i].nCentroid, points[i].nCentroid);
        }
        EXPECT_EQ(doc.m_pCodebook[1].x, codebook[1].x);
    }
}

// Replays the generator next to the document: a separate state starts at the clock's value and is
// advanced by MirrorDraw, two draws for each point. Any change in seeding, in the order of x and y
// or in the number of draws breaks the comparison.
TEST(GenerationTest, SeedsWithTheClockAndDrawsXThenY) {
    CTestHosts hosts(123456789u);
    auto doc = std::make_unique<CLobuDoc>();
    doc->m_nWidth = 640;
    doc->m_nHeight = 400;
    doc->m_nPoints = 50;
    doc->GeneratePoints(50);

    std::uint32_t st = 123456789u;
    for (const FPoint& p : doc->m_pPoints) {
        // Two separate statements fix the order of the draws. As arguments of one call they could
        // be evaluated in either order.
        const int rx = MirrorDraw(st);
        const int ry = MirrorDraw(st);
        // The exact quotient of two integers, rounded once to double, then to single.
        EXPECT_EQ(p.x, static_cast<float>((640.0 * rx) / 32767.0));
        EXPECT_EQ(p.y, static_cast<float>((400.0 * ry) / 32767.0));
        EXPECT_EQ(p.nCentroid, 0);
    }
    // 50 points leave the generator where 100 draws from the seed put it, so the steps that follow
    // start from a known state.
    EXPECT_EQ(GetRandomState(), st);
}

// Draws of 0 and 32767 give 0 and exactly the extent; y = height maps to row 0.
TEST(GenerationTest, ExtremeDrawsReachTheEdges) {
    struct Case {
        int rx, ry;
    };
    for (const Case c : {Case{0, 32767}, Case{32767, 0}}) {
        // The seed is chosen for its first two draws, which are x and y of point 0; that is why
        // only this point is checked.
        CTestHosts hosts(SeedForDraws(c.rx, c.ry));
        CLobuDoc doc;
        doc.m_nWidth = 333;
        doc.m_nHeight = 217;
        doc.m_nPoints = 2;
        doc.GeneratePoints(2);
        doc.ComputePixels();
        const FPoint& p = doc.m_pPoints[0];
        EXPECT_EQ(p.x, c.rx == 0 ? 0.0f : 333.0f);
        EXPECT_EQ(p.y, c.ry == 0 ? 0.0f : 217.0f);
        // Rows count downwards from the top, so the plane's y is turned over: y = 0 gives row 217
        // - 0 = 217 and y = 217 gives row 0. Both 333 and 217 lie one past the last pixel of an
        // area of that size.
        EXPECT_EQ(doc.m_pPointPix[0].x, c.rx == 0 ? 0 : 333);
        EXPECT_EQ(doc.m_pPointPix[0].y, c.ry == 0 ? 217 : 0);
    }
}

TEST(GenerationTest, TwoExperimentsInTheSameSecondAreIdentical) {
    CTestHosts hosts(1700000000u);
    CLobuDoc a, b;
    for (CLobuDoc* d : {&a, &b}) {
        d->m_nWidth = 500;
        d->m_nHeight = 300;
    }
    hosts.AcceptParams("40", "12", "-1");
    a.OnNewExperiment();
    a.OnNextStep();
    a.OnNextStep(); // draws between the two experiments
    // These draws move the shared generator further away from the seed. The second experiment can
    // match the first only if it seeds again from the unchanged clock.
    for (int i = 0; i < 17; ++i)
        NextRandom();
    hosts.AcceptParams("40", "12", "-1");
    b.OnNewExperiment();
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(a.m_pPoints[i].x, b.m_pPoints[i].x);
        EXPECT_EQ(a.m_pPoints[i].y, b.m_pPoints[i].y);
    }

    // One second later the seed differs by 1, and the new points of b are compared with the old
    // ones of a.
    hosts.SetTime(1700000001u);
    hosts.AcceptParams("40", "12", "-1");
    b.OnNewExperiment();
    // One differing x is enough, as single draws may coincide under different seeds.
    int nDifferent = 0;
    for (int i = 0; i < 40; ++i)
        nDifferent += a.m_pPoints[i].x != b.m_pPoints[i].x;
    EXPECT_GT(nDifferent, 0);
}

// A client area under 20 pixels: y between the negative height and 0, mapping unchanged.
TEST(GenerationTest, NegativeHeight) {
    CTestHosts hosts(42);
    CLobuDoc doc;
    doc.m_nWidth = 50;
    doc.m_nHeight = -15;
    doc.m_nPoints = 200;
    doc.GeneratePoints(200);
    doc.ComputePixels();
    for (std::size_t i = 0; i < doc.m_pPoints.size(); ++i) {
        const FPoint& p = doc.m_pPoints[i];
        EXPECT_LE(p.y, 0.0f);
        EXPECT_GE(p.y, -15.0f);
        // The cast drops the fraction toward zero: y = -3.7 becomes -3 and the row is -15 + 3 =
        // -12. Rounding down would give -11 instead.
        EXPECT_EQ(doc.m_pPointPix[i].y, -15 - static_cast<int>(p.y));
    }
}

TEST(PixelMappingTest, TruncatesTowardZeroAndSaturates) {
    struct Case {
        float v;
        std::int32_t expected;
    };
    // Converting a float outside the 32-bit range to an integer is undefined in C++, so the limits
    // have to be handled before the cast. 2147483520 is the largest float below 2^31, where
    // neighbours are 128 apart; the next one, 2^31 itself, already saturates. On the negative side
    // -2^31 is still exactly representable.
    const Case cases[] = {
        {3.9f, 3},
        {-0.7f, 0},
        {-1.2f, -1},
        {0.0f, 0},
        {2147483520.0f, 2147483520},
        {2147483648.0f, std::numeric_limits<std::int32_t>::max()},
        {1e30f, std::numeric_limits<std::int32_t>::max()},
        {-2147483648.0f, std::numeric_limits<std::int32_t>::min()},
        {-1e30f, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLobuDoc::TruncToPixel(c.v), c.expected) << c.v;

    // The row is height minus the truncated y, kept within 32 bits.
    EXPECT_EQ(CLobuDoc::ToPixel({5.5f, 99.9f, 0}, 100), CPoint(5, 1));
    // Here y saturates to -2^31 first, and 2000000000 + 2147483648 = 4147483648 no longer fits 32
    // bits. The subtraction therefore needs a wider type before its result is limited.
    EXPECT_EQ(CLobuDoc::ToPixel({0.0f, -1e30f, 0}, 2000000000),
              CPoint(0, std::numeric_limits<std::int32_t>::max()));
}

TEST(DocumentTest, SerializeNeitherWritesNorReadsAndNewDocumentKeepsTheExperimentFree) {
    CLobuDoc doc;
    CArchive store(CArchive::store), load(CArchive::load);
    doc.Serialize(store);
    doc.Serialize(load);
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.m_bExperiment);
    EXPECT_FALSE(doc.IsModified());
}

// The seed's dialog: the parameters and a seed; the experiment is the one the clock
// at that seed gives (lobu-run --seed's), bit for bit, steps and random source included.
TEST(SeedExperimentTest, TheSeedGivesTheClocksExperiment) {
    using H = CScriptedDialogHost;
    // The clock differs from the seed typed below, so an experiment that took its seed from the
    // clock would not match.
    CTestHosts hosts(5000u);
    CLobuDoc seeded;
    // Both documents get the same size because the extents scale the draws; equal seeds alone
    // would not give equal points.
    seeded.m_nWidth = 420;
    seeded.m_nHeight = 300;
    EXPECT_EQ(seeded.RandomSeed(), std::nullopt);
    hosts.dialogs.runs.push_back(
        {{H::TypeText(IDC_POINTS, "40"), H::TypeText(IDC_STEPS, "6"), H::TypeText(IDC_THRESHOLD, "-1"),
          H::TypeText(IDC_SEED, "4000000000"), H::PressOK()}});
    seeded.OnNewExperimentWithSeed();
    ASSERT_EQ(hosts.dialogs.seen.size(), 1u);
    EXPECT_EQ(hosts.dialogs.seen[0].nIDTemplate, static_cast<UINT>(IDD_SEEDPARAMS));
    // Without an experiment of its own, the clock's time is proposed.
    EXPECT_EQ(hosts.dialogs.seen[0].opened.at(IDC_SEED), "5000");
    EXPECT_EQ(hosts.dialogs.seen[0].opened.at(IDC_POINTS), "64");
    EXPECT_EQ(seeded.RandomSeed(), std::optional<std::uint32_t>(4000000000u));
    seeded.OnNextStep();
    seeded.OnNextStep();
    // Read now, because the second experiment reseeds the same generator.
    const std::uint32_t nSeededState = GetRandomState();

    hosts.SetTime(4000000000u);
    CLobuDoc clocked;
    clocked.m_nWidth = 420;
    clocked.m_nHeight = 300;
    hosts.AcceptParams("40", "6", "-1");
    clocked.OnNewExperiment();
    EXPECT_EQ(clocked.RandomSeed(), std::optional<std::uint32_t>(4000000000u));
    clocked.OnNextStep();
    clocked.OnNextStep();
    EXPECT_EQ(GetRandomState(), nSeededState);
    EXPECT_EQ(seeded.m_nMaxSteps, clocked.m_nMaxSteps);
    // Comparing bits is stricter than comparing values: 0.0 and -0.0 are equal with == but differ
    // here.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(seeded.m_dTotalError),
              std::bit_cast<std::uint64_t>(clocked.m_dTotalError));
    ASSERT_EQ(seeded.m_pPoints.size(), clocked.m_pPoints.size());
    for (std::size_t i = 0; i < seeded.m_pPoints.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(seeded.m_pPoints[i].x),
                  std::bit_cast<std::uint32_t>(clocked.m_pPoints[i].x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(seeded.m_pPoints[i].y),
                  std::bit_cast<std::uint32_t>(clocked.m_pPoints[i].y));
        EXPECT_EQ(seeded.m_pPoints[i].nCentroid, clocked.m_pPoints[i].nCentroid);
    }
    ASSERT_EQ(seeded.m_nCentroids, 2);
    for (std::int32_t k = 0; k < seeded.m_nCentroids; ++k) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(seeded.m_pCodebook[k].x),
                  std::bit_cast<std::uint32_t>(clocked.m_pCodebook[k].x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(seeded.m_pCodebook[k].y),
                  std::bit_cast<std::uint32_t>(clocked.m_pCodebook[k].y));
    }

    // Asked again, it proposes this experiment's seed and values; a seed out of range
    // is refused with the range, the dialog stays and Cancel leaves the experiment.
    hosts.dialogs.runs.push_back({{H::TypeText(IDC_SEED, "4294967296"), H::PressOK(), H::PressCancel()}});
    seeded.OnNewExperimentWithSeed();
    // The three dialogs are the seeded one, the clocked document's and this one, hence index 2
    // below.
    ASSERT_EQ(hosts.dialogs.seen.size(), 3u);
    EXPECT_EQ(hosts.dialogs.seen[2].opened.at(IDC_SEED), "4000000000");
    EXPECT_EQ(hosts.dialogs.seen[2].opened.at(IDC_POINTS), "40");
    // The only message of the whole test is this refusal, so the earlier accepted inputs raised
    // none.
    ASSERT_EQ(hosts.messages.messages.size(), 1u);
    EXPECT_EQ(hosts.messages.messages[0].text, "Please enter an integer between 0 and 4294967295.");
    EXPECT_EQ(seeded.m_nStep, 2);
    EXPECT_EQ(seeded.RandomSeed(), std::optional<std::uint32_t>(4000000000u));

    // Points of one's own have no seed to show.
    seeded.TakePoints({FPoint{1, 2, 0}, FPoint{30, 40, 0}});
    EXPECT_EQ(seeded.RandomSeed(), std::nullopt);
}

} // namespace
