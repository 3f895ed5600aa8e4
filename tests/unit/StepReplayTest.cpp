// Replaying a document's steps from the states it keeps: every step again bit for
// bit, whatever other documents drew from the shared random source meanwhile.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "experiment/StepReplay.h"
#include "experiment/files/ExperimentFile.h"
#include "view/lobuView.h"

namespace {

// Everything a step decides, as bits.
std::vector<std::uint64_t> StepBits(const CLobuDoc& doc) {
    std::vector<std::uint64_t> bits = {
        static_cast<std::uint64_t>(doc.m_nStep), static_cast<std::uint64_t>(doc.m_nCentroids),
        std::bit_cast<std::uint64_t>(doc.m_dMeanError), std::bit_cast<std::uint64_t>(doc.m_dTotalError)};
    for (std::int32_t k = 0; k < doc.m_nCentroids; ++k) {
        bits.push_back(std::bit_cast<std::uint32_t>(doc.m_pCodebook[k].x));
        bits.push_back(std::bit_cast<std::uint32_t>(doc.m_pCodebook[k].y));
        bits.push_back(static_cast<std::uint32_t>(doc.m_pCentroidPix[k].x));
        bits.push_back(static_cast<std::uint32_t>(doc.m_pCentroidPix[k].y));
    }
    for (const FPoint& p : doc.m_pPoints)
        bits.push_back(static_cast<std::uint32_t>(p.nCentroid));
    return bits;
}

TEST(StepReplayTest, ReplayGivesEveryStepBitForBitWhileAnotherDocumentDraws) {
    CTestHosts hosts(4242);
    CLobuDoc doc, other;
    CLobuView view, otherView;
    for (CLobuDoc* pDoc : {&doc, &other}) {
        pDoc->m_nWidth = 300;
        pDoc->m_nHeight = 200;
    }
    doc.AddView(&view);
    other.AddView(&otherView);
    hosts.AcceptParams("500", "6", "-1");
    doc.OnNewExperiment();
    hosts.SetTime(99);
    hosts.AcceptParams("200", "12", "-1");
    other.OnNewExperiment();

    // The other document's steps draw from the same source between ours.
    std::vector<std::vector<std::uint64_t>> seen;
    for (int i = 0; i < 6; ++i) {
        doc.OnNextStep();
        seen.push_back(StepBits(doc));
        if (i % 2 == 0) {
            other.OnNextStep();
            other.OnNextStep();
        }
    }
    ASSERT_EQ(doc.m_nCentroids, 32);
    ASSERT_TRUE(CStepReplay::Covers(doc));

    const std::size_t nMessages = hosts.messages.messages.size(); // the step limit's
    const std::uint32_t nState = GetRandomState();
    CLobuDoc replay;
    std::size_t nStep = 0;
    EXPECT_TRUE(CStepReplay::Replay(doc, replay, [&] {
        EXPECT_EQ(StepBits(replay), seen.at(nStep)) << "step " << nStep + 1;
        ++nStep;
        return true;
    }));
    EXPECT_EQ(nStep, 6u);
    EXPECT_EQ(GetRandomState(), nState);
    EXPECT_EQ(hosts.messages.messages.size(), nMessages);

    // Stopped after the second step.
    nStep = 0;
    CLobuDoc stopped;
    EXPECT_FALSE(CStepReplay::Replay(doc, stopped, [&] { return ++nStep < 2; }));
    EXPECT_EQ(stopped.m_nStep, 2);
    EXPECT_EQ(GetRandomState(), nState);
    doc.RemoveView(&view);
    other.RemoveView(&otherView);
}

TEST(StepReplayTest, KnownWhileEveryStepSinceTheStartIsKept) {
    CTestHosts hosts;
    auto doc = MakeDocWithPoints({{10.0f, 10.0f, 0}, {20.0f, 30.0f, 0}, {40.0f, 5.0f, 0}, {7.0f, 70.0f, 0}});
    EXPECT_TRUE(CStepReplay::Covers(*doc));
    for (int i = 0; i < 3; ++i) {
        doc->OnNextStep();
        EXPECT_TRUE(CStepReplay::Covers(*doc)) << "step " << doc->m_nStep;
    }
    // A step taken back is forgotten, and the replay ends where the document stands.
    doc->OnEditUndo();
    ASSERT_EQ(doc->m_nStep, 2);
    EXPECT_TRUE(CStepReplay::Covers(*doc));
    CLobuDoc replay;
    int nSteps = 0;
    EXPECT_TRUE(CStepReplay::Replay(*doc, replay, [&] { return ++nSteps > 0; }));
    EXPECT_EQ(nSteps, 2);
    EXPECT_EQ(StepBits(replay), StepBits(*doc));

    // An experiment opened part-way does not know its earlier steps, nor after more.
    std::stringstream file;
    ExperimentFile::Write(*doc, GetRandomState(), file);
    ExperimentFile::Stored stored;
    ASSERT_EQ(ExperimentFile::Read(file, 1000, stored).kind, ExperimentFile::ReadKind::Ok);
    CLobuDoc opened;
    ExperimentFile::Apply(std::move(stored), opened);
    ASSERT_EQ(opened.m_nStep, 2);
    EXPECT_FALSE(CStepReplay::Covers(opened));
    opened.OnNextStep();
    EXPECT_FALSE(CStepReplay::Covers(opened));
    CLobuDoc none;
    EXPECT_FALSE(CStepReplay::Replay(opened, none, [] { return true; }));
}

} // namespace
