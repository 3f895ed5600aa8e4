// Undo step and Run / Pause: the step before given back bit for bit, the random
// source included; a run that steps from timers and stops where a box opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DocumentState.h"
#include "TestSupport.h"
#include "experiment/files/ExperimentFile.h"
#include "framework/AfxIds.h"
#include "framework/CmdRouting.h"
#include "framework/Exceptions.h"
#include "framework/Timer.h"
#include "resources/resource.h"
#include "tests/gui/DocSnapshot.h"
#include "view/lobuView.h"

namespace {

using doctest::Enabled;
using doctest::NewExperiment;
using doctest::State;
using shelltest::DocSnapshot;

// Steps documents forward, back and on timers, and compares whole snapshots, where an empty Diff
// means that nothing changed. The undo tests keep a State from an earlier point and hold the
// undone document against it. The run tests install a timer host that fires on demand, so a run
// advances when the test asks, and the test hosts record message boxes. The fixed seed makes a
// failure repeatable with the same points and draws.
constexpr std::uint32_t kSeed = 20260316;

// run[0] is the experiment before its first step and run[s] the one after s steps, so an index is
// a step number. Nine steps go two past the limit of 7, which covers undoing steps beyond the box.
TEST(UndoStepTest, BackToTheFirstStepAndForwardAgainIsTheFirstRun) {
    std::printf("seed %u\n", kSeed);
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "3000", "7", "-1");
    std::vector<State> run{State(*doc)};
    for (int s = 1; s <= 9; ++s) {
        doc->OnNextStep();
        run.emplace_back(*doc);
    }
    ASSERT_EQ(hosts.messages.Texts(), std::vector<std::string>{"Am atins numarul maxim de pasi!"});
    for (int s = 8; s >= 0; --s) {
        SCOPED_TRACE("undone to step " + std::to_string(s));
        ASSERT_TRUE(Enabled(*doc, ID_EDIT_UNDO));
        doc->OnEditUndo();
        EXPECT_EQ(State(*doc).Diff(run[static_cast<std::size_t>(s)]), "");
    }
    EXPECT_FALSE(Enabled(*doc, ID_EDIT_UNDO));
    // Forward again: the same steps, the step-limit box where it was.
    for (int s = 1; s <= 9; ++s) {
        SCOPED_TRACE("step " + std::to_string(s) + " again");
        doc->OnNextStep();
        EXPECT_EQ(State(*doc).Diff(run[static_cast<std::size_t>(s)]), "");
    }
    // One box from the first pass and one from the second: the undos, which replay steps, opened
    // none.
    EXPECT_EQ(hosts.messages.messages.size(), 2u);
}

TEST(UndoStepTest, StepAfterUndoDrawsWhatTheUndoneStepDrew) {
    // Another document drawing from the one source between this one's steps.
    std::printf("seed %u\n", kSeed);
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "500", "12", "-1");
    hosts.SetTime(kSeed + 1);
    auto other = NewExperiment(hosts, "500", "12", "-1");
    // Taking turns means that one document's draws do not follow on from its own last step. A
    // replay that ran the source straight on from the first step would draw other numbers.
    for (int s = 0; s < 4; ++s) {
        doc->OnNextStep();
        other->OnNextStep();
    }
    const State before(*doc);
    doc->OnNextStep();
    const State after(*doc);
    // Moves the shared source on after doc's step, so an undo that left the source where it found
    // it would fail.
    other->OnNextStep();
    doc->OnEditUndo();
    // The source as it stood before the undone step, not as the replay leaves it.
    EXPECT_EQ(State(*doc).Diff(before), "");
    doc->OnNextStep();
    EXPECT_EQ(State(*doc).Diff(after), "");
}

TEST(UndoStepTest, NothingToUndoDoesNothing) {
    CTestHosts hosts(kSeed);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CLobuDoc>()> make;
    } cases[] = {
        {"no experiment", [] { return std::make_unique<CLobuDoc>(); }},
        {"step 0", [&] { return NewExperiment(hosts, "50", "12", "-1"); }},
        {"a new experiment after steps",
         [&] {
             auto doc = NewExperiment(hosts, "50", "12", "-1");
             doc->OnNextStep();
             doc->OnNextStep();
             hosts.AcceptParams("60", "12", "-1");
             doc->OnNewExperiment();
             return doc;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = c.make();
        // A known source state, set once the document is built: an undo that drew or reseeded
        // would show in the Diff.
        SeedRandom(4242);
        const State before(*doc);
        EXPECT_FALSE(Enabled(*doc, ID_EDIT_UNDO));
        // This call bypasses the disabled command, so the handler itself has to do nothing.
        doc->OnEditUndo();
        EXPECT_EQ(State(*doc).Diff(before), "");
        EXPECT_TRUE(hosts.messages.messages.empty());
    }
}

// The opened document starts at step 4 without a history. Two steps on and two undone return it
// there, and undo is disabled again although the step number is not 0.
TEST(UndoStepTest, AnOpenedExperimentUndoesBackToWhereItWasOpened) {
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "400", "12", "-1");
    for (int s = 0; s < 4; ++s)
        doc->OnNextStep();
    std::stringstream saved;
    ExperimentFile::Write(*doc, GetRandomState(), saved);
    ExperimentFile::Stored st;
    ASSERT_EQ(ExperimentFile::Read(saved, CLobuDoc::MaxInputPoints(), st).kind, ExperimentFile::ReadKind::Ok);
    CLobuDoc opened;
    ExperimentFile::Apply(std::move(st), opened);
    const State atOpen(opened);
    EXPECT_FALSE(Enabled(opened, ID_EDIT_UNDO));
    opened.OnNextStep();
    opened.OnNextStep();
    opened.OnEditUndo();
    opened.OnEditUndo();
    EXPECT_EQ(State(opened).Diff(atOpen), "");
    EXPECT_FALSE(Enabled(opened, ID_EDIT_UNDO));
}

// The undo from step 6 replays its way towards step 5 and fails part-way; a half-done replay must
// leave no trace in the document or the random source.
TEST(UndoStepTest, AnUndoWithoutMemoryLeavesTheStepAsItWas) {
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "200", "12", "-1");
    for (int s = 0; s < 6; ++s)
        doc->OnNextStep();
    const State before(*doc);
    // The replay's fourth step (8 entries) no longer fits.
    CSessionSettings bounded;
    // The codebook doubles from one entry: steps 1 to 4 need 1, 2, 4 and 8 entries, so room for 4
    // lets three replayed steps through.
    bounded.nCodebookBudget = CLobuDoc::CodebookBytes(4);
    doc->UseSettings(bounded);
    // Goes through the command dispatch, where the failed allocation ends as a message box and the
    // command still counts as handled.
    const bool bDone = AfxDispatchCommand({doc.get()}, ID_EDIT_UNDO);
    doc->UseSettings(CSessionSettings::Defaults());
    EXPECT_TRUE(bDone);
    EXPECT_EQ(hosts.messages.Texts(), std::vector<std::string>{"Out of memory."});
    EXPECT_EQ(State(*doc).Diff(before), "");
    // And it can still be undone.
    doc->OnEditUndo();
    EXPECT_EQ(doc->m_nStep, 5);
}

// ---- run

class RunPauseTest : public ::testing::Test {
protected:
    RunPauseTest() : m_timerScope(&timers) {}
    // Fires the run's timers until none is left waiting; how many fired.
    int RunOut() {
        int n = 0;
        // Ends because a stopped run leaves no timer waiting; a run that never stopped would loop
        // here for ever.
        while (timers.FireNext())
            ++n;
        return n;
    }
    // Declared before m_timerScope, so it exists when the scope installs it and outlives the
    // scope.
    CManualTimerHost timers;
    CTestHosts hosts{kSeed};

private:
    CTimerHostScope m_timerScope;
};

TEST_F(RunPauseTest, StopsWhereASingleStepShowsABox) {
    struct Case {
        const char* name;
        const char* points;
        const char* steps;
        const char* threshold;
        std::uint64_t nBudget; // 0: none set
        int nStep;
        const char* message;
    } cases[] = {
        {"the step limit", "300", "5", "-1", 0, 5, "Am atins numarul maxim de pasi!"},
        {"the threshold", "300", "20", "40", 0, 0, "Eroarea este sub pragul impus!"},
        {"the codebook bound", "300", "20", "-1", CLobuDoc::CodebookBytes(16), 5, "Out of memory."},
    };
    std::printf("seed %u\n", kSeed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosts.messages.messages.clear();
        // Where single steps show the threshold box, from the same points and draws.
        int nThresholdStep = 0;
        if (c.nStep == 0) {
            auto single = NewExperiment(hosts, c.points, c.steps, c.threshold);
            // Ends at step 20 at the latest, where the limit box opens; the message check below
            // would then fail.
            while (hosts.messages.messages.empty())
                single->OnNextStep();
            nThresholdStep = single->m_nStep;
            hosts.messages.messages.clear();
        }
        auto doc = NewExperiment(hosts, c.points, c.steps, c.threshold);
        CSessionSettings bounded;
        // Room for 16 entries is what step 5 needs; step 6 would need 32 and is refused, so that
        // case stays at 5.
        bounded.nCodebookBudget = c.nBudget;
        doc->UseSettings(bounded);
        std::vector<std::int32_t> steps;
        // Notes the step number as a box opens. The hook refers to this pass's steps and doc, so
        // it is taken off below before they go.
        hosts.messages.onShow = [&](const CRecordingMessageHost::Message&) { steps.push_back(doc->m_nStep); };
        ASSERT_TRUE(Enabled(*doc, ID_RUN_PAUSE));
        doc->OnRunPause();
        EXPECT_TRUE(doc->IsRunning());
        EXPECT_EQ(AfxQueryCommand({doc.get()}, ID_RUN_PAUSE).m_nCheck, 1);
        const int nFired = RunOut();
        doc->UseSettings(CSessionSettings::Defaults());
        hosts.messages.onShow = nullptr;
        const int nStep = c.nStep ? c.nStep : nThresholdStep;
        EXPECT_EQ(hosts.messages.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(steps, std::vector<std::int32_t>{nStep});
        EXPECT_EQ(doc->m_nStep, nStep);
        EXPECT_FALSE(doc->IsRunning());
        EXPECT_EQ(AfxQueryCommand({doc.get()}, ID_RUN_PAUSE).m_nCheck, 0);
        // One timer a step, and one more for the step the bound refused.
        EXPECT_EQ(nFired, c.nBudget ? nStep + 1 : nStep);
        EXPECT_EQ(timers.LastDelay(), CSessionSettings::kDefaultRunPace);
    }
}

// Both documents are seeded from the same clock value, so they start from the same points and
// differ just in how they are stepped. The limit of 8 ends the run where the single steps ended.
TEST_F(RunPauseTest, ARunStepsAsSingleStepsDo) {
    auto single = NewExperiment(hosts, "1000", "8", "-1");
    for (int s = 0; s < 8; ++s)
        single->OnNextStep();
    const State stepped(*single);
    single.reset();
    auto doc = NewExperiment(hosts, "1000", "8", "-1");
    doc->OnRunPause();
    RunOut();
    EXPECT_EQ(State(*doc).Diff(stepped), "");
    // And every step of the run can be undone.
    doc->OnEditUndo();
    EXPECT_EQ(doc->m_nStep, 7);
}

// Each case interrupts a run at step 2. Next step still steps, to 3, undo goes back to 1 and a new
// experiment starts at 0; a cancelled dialog pauses too but keeps step 2.
TEST_F(RunPauseTest, PausedByTheUserAndByOtherBoxes) {
    struct Case {
        const char* name;
        std::function<void(CLobuDoc&)> act;
        int nStepAfter; // after two steps of the run
        // True where the pause waits for the next timer: that one fires, finds that a box was
        // opened and takes no step.
        bool bAtNextStep = false;
    } cases[] = {
        {"F5 again", [](CLobuDoc& d) { d.OnRunPause(); }, 2},
        {"next step", [](CLobuDoc& d) { d.OnNextStep(); }, 3},
        {"undo step", [](CLobuDoc& d) { d.OnEditUndo(); }, 1},
        {"a new experiment",
         [this](CLobuDoc& d) {
             hosts.AcceptParams("300", "12", "-1");
             d.OnNewExperiment();
         },
         0},
        {"a new experiment cancelled", [](CLobuDoc& d) { d.OnNewExperiment(); }, 2},
        {"a box of another command", [](CLobuDoc&) { AfxMessageBox("Failed to open document."); }, 2, true},
        {"a window of the document closed",
         [](CLobuDoc& d) {
             // Destroyed at the end of the lambda while still attached, as when a window closes
             // and the document stays open.
             auto view = std::make_unique<CLobuView>();
             d.AddView(view.get());
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = NewExperiment(hosts, "300", "12", "-1");
        doc->OnRunPause();
        ASSERT_TRUE(timers.FireNext());
        ASSERT_TRUE(timers.FireNext());
        ASSERT_TRUE(doc->IsRunning());
        c.act(*doc);
        // A box opened elsewhere is seen as the next step is due; the rest at once.
        EXPECT_EQ(RunOut(), c.bAtNextStep ? 1 : 0);
        EXPECT_FALSE(doc->IsRunning());
        EXPECT_EQ(doc->m_nStep, c.nStepAfter);
    }
}

// The run pauses as printing begins, and its waiting timer goes too: hence none fired and the step
// number still 1.
TEST_F(RunPauseTest, APrintJobPausesIt) {
    auto doc = NewExperiment(hosts, "300", "12", "-1");
    CLobuView view;
    doc->AddView(&view);
    doc->OnRunPause();
    ASSERT_TRUE(timers.FireNext());
    CPrintInfo info;
    view.OnBeginPrinting(nullptr, &info);
    EXPECT_FALSE(doc->IsRunning());
    EXPECT_EQ(RunOut(), 0);
    EXPECT_EQ(doc->m_nStep, 1);
    doc->RemoveView(&view);
}

// A timer is waiting when the document goes. If it stayed, RunOut would count it, and it would
// call into a deleted document.
TEST_F(RunPauseTest, ADocumentClosedWhileItRunsGetsNoMoreSteps) {
    auto doc = NewExperiment(hosts, "300", "12", "-1");
    doc->OnRunPause();
    ASSERT_TRUE(timers.FireNext());
    doc.reset();
    EXPECT_EQ(RunOut(), 0);
}

TEST_F(RunPauseTest, WithoutAnExperimentThereIsNothingToRun) {
    CLobuDoc doc;
    EXPECT_FALSE(Enabled(doc, ID_RUN_PAUSE));
    doc.OnRunPause();
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(RunOut(), 0);
}

} // namespace
