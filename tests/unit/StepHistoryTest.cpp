// Replaying a document's steps from what its view saw: every step again bit for
// bit, whatever other documents drew from the shared random source meanwhile.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "view/StepHistory.h"
#include "view/lobuView.h"

namespace {

// Everything a step decides, as bits.
std::vector<std::uint64_t> StepBits(const CLobuDoc& doc) {
    // Figures are compared as bit patterns, not as floating values: 0.0 and -0.0 differ here, and
    // a NaN equals itself.
    std::vector<std::uint64_t> bits = {
        static_cast<std::uint64_t>(doc.m_nStep), static_cast<std::uint64_t>(doc.m_nCentroids),
        std::bit_cast<std::uint64_t>(doc.m_dMeanError), std::bit_cast<std::uint64_t>(doc.m_dTotalError)};
    for (std::int32_t k = 0; k < doc.m_nCentroids; ++k) {
        bits.push_back(std::bit_cast<std::uint32_t>(doc.m_pCodebook[k].x));
        bits.push_back(std::bit_cast<std::uint32_t>(doc.m_pCodebook[k].y));
        bits.push_back(static_cast<std::uint32_t>(doc.m_pCentroidPix[k].x));
        bits.push_back(static_cast<std::uint32_t>(doc.m_pCentroidPix[k].y));
    }
    // Only the assignment is taken from the points. Their coordinates are left out, so a
    // difference there would not show in the comparison.
    for (const FPoint& p : doc.m_pPoints)
        bits.push_back(static_cast<std::uint32_t>(p.nCentroid));
    return bits;
}

// The name becomes the suffix of the generated test's name, so it must be unique and use only
// letters, digits and underscores.
struct UnwindRow {
    const char* name;
    std::uint64_t nDraws;
};

class StepHistoryUnwindTest : public ::testing::TestWithParam<UnwindRow> {};

TEST_P(StepHistoryUnwindTest, UndoesTheDraws) {
    const std::uint32_t nSeed = 0x5eed1234u;
    std::printf("seed %u\n", nSeed);
    // The draws advance this local state, not the shared source.
    std::uint32_t state = nSeed;
    for (std::uint64_t i = 0; i < GetParam().nDraws; ++i)
        MirrorDraw(state);
    EXPECT_EQ(CStepHistory::Unwind(state, GetParam().nDraws), nSeed);
    // One draw fewer must miss the seed, which catches a count that is off by one. With no draws
    // the unsigned subtraction would wrap round, hence the guard.
    if (GetParam().nDraws > 0) {
        EXPECT_NE(CStepHistory::Unwind(state, GetParam().nDraws - 1), nSeed);
    }
}

// Each split entry takes two draws, so the step from 512 to 1024 entries takes 2 * 512 = 1024.
INSTANTIATE_TEST_SUITE_P(Draws, StepHistoryUnwindTest,
                         ::testing::Values(UnwindRow{"none", 0}, UnwindRow{"one", 1}, UnwindRow{"two", 2},
                                           UnwindRow{"a_step_to_1024_entries", 1024},
                                           UnwindRow{"a_million_and_one", 1000001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StepHistoryTest, ReplayGivesEveryStepBitForBitWhileAnotherDocumentDraws) {
    CTestHosts hosts(4242);
    CLobuDoc doc, other;
    CLobuView view, otherView;
    for (CLobuDoc* pDoc : {&doc, &other}) {
        pDoc->m_nWidth = 300;
        pDoc->m_nHeight = 200;
    }
    // Attached before the experiment starts: the view's history can replay only what it has
    // followed since step 0.
    doc.AddView(&view);
    other.AddView(&otherView);
    hosts.AcceptParams("500", "6", "-1");
    doc.OnNewExperiment();
    hosts.SetTime(99);
    hosts.AcceptParams("200", "12", "-1");
    other.OnNewExperiment();

    // The other document's steps draw from the same source between ours.
    std::vector<std::vector<std::uint64_t>> seen;
    // The other document steps twice after our steps 1, 3 and 5, so steps 2, 4 and 6 start from a
    // moved random state and steps 3 and 5 from an unmoved one.
    for (int i = 0; i < 6; ++i) {
        doc.OnNextStep();
        seen.push_back(StepBits(doc));
        if (i % 2 == 0) {
            other.OnNextStep();
            other.OnNextStep();
        }
    }
    // The first step makes one entry and each later one doubles it: 2^5 = 32 after six.
    ASSERT_EQ(doc.m_nCentroids, 32);
    ASSERT_TRUE(view.GetStepHistory().Covers(doc));

    const std::size_t nMessages = hosts.messages.messages.size(); // the step limit's
    const std::uint32_t nState = GetRandomState();
    CLobuDoc replay;
    std::size_t nStep = 0;
    // The callback runs after each replayed step, and its result says whether to go on. A surplus
    // step would make at() throw instead of reading past the end.
    EXPECT_TRUE(view.GetStepHistory().Replay(doc, replay, [&] {
        EXPECT_EQ(StepBits(replay), seen.at(nStep)) << "step " << nStep + 1;
        ++nStep;
        return true;
    }));
    // Without this count a replay that never called back would pass.
    EXPECT_EQ(nStep, 6u);
    EXPECT_EQ(GetRandomState(), nState);
    EXPECT_EQ(hosts.messages.messages.size(), nMessages);

    // Stopped after the second step.
    nStep = 0;
    CLobuDoc stopped;
    // The first call gives 1 < 2 and goes on; the second gives 2 < 2, which stops the replay and
    // makes it return false.
    EXPECT_FALSE(view.GetStepHistory().Replay(doc, stopped, [&] { return ++nStep < 2; }));
    EXPECT_EQ(stopped.m_nStep, 2);
    EXPECT_EQ(GetRandomState(), nState);
    // The views are declared after the documents and destroyed before them, so they are detached
    // while both still exist.
    doc.RemoveView(&view);
    other.RemoveView(&otherView);
}

TEST(StepHistoryTest, KnownFromAFreshExperimentOnly) {
    CTestHosts hosts;
    auto doc = MakeDocWithPoints({{10.0f, 10.0f, 0}, {20.0f, 30.0f, 0}, {40.0f, 5.0f, 0}, {7.0f, 70.0f, 0}});
    doc->OnNextStep();
    doc->OnNextStep();
    // A view that meets the document part-way cannot know the earlier steps.
    CStepHistory late;
    late.Observe(*doc);
    EXPECT_FALSE(late.Covers(*doc));
    doc->OnNextStep();
    late.Observe(*doc);
    EXPECT_FALSE(late.Covers(*doc));

    // From step 0 on, steps and steps taken back are followed.
    CStepHistory early;
    CLobuDoc fresh;
    early.Observe(fresh);
    EXPECT_TRUE(early.Covers(fresh));
    // Neighbouring values differ by one in either direction, and the entry count follows as 1, 2,
    // 4, 2, 1, 2.
    for (std::int32_t nStep : {1, 2, 3, 2, 1, 2}) {
        fresh.m_nStep = nStep;
        fresh.m_nCentroids = 1 << (nStep - 1);
        early.Observe(fresh);
        EXPECT_TRUE(early.Covers(fresh)) << "step " << nStep;
    }
    // A jump of two steps is not a step it saw.
    fresh.m_nStep = 4;
    early.Observe(fresh);
    EXPECT_FALSE(early.Covers(fresh));
    // A new experiment starts afresh.
    fresh.m_nStep = 0;
    early.Observe(fresh);
    EXPECT_TRUE(early.Covers(fresh));
}

} // namespace
