// Long work's progress and its stop: one box for nested work, nothing re-entered
// while the box lets the window repaint, and a step or an undo stopped at any of
// its checks leaves the document exactly as it was, its record of steps included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "experiment/Random.h"
#include "framework/AfxIds.h"
#include "framework/Exceptions.h"
#include "framework/Progress.h"
#include "framework/Timer.h"
#include "resources/resource.h"
#include "tests/gui/DocSnapshot.h"

namespace {

using shelltest::DocSnapshot;

constexpr std::uint32_t kSeed = 20260325;

// Records what the work tells; says stop at the nStopAt-th update (0: never).
class CScriptedProgress : public IProgressHost {
public:
    std::vector<std::string> begun;
    std::vector<double> updates;
    int nEnded = 0;
    int nStopAt = 0;
    std::function<void()> duringEvents; // what the window does while the box is up

    void Begin(const std::string& strText) override { begun.push_back(strText); }
    bool Update(CProgress&, double dDone) override {
        updates.push_back(dDone);
        if (duringEvents)
            duringEvents();
        return nStopAt == 0 || static_cast<int>(updates.size()) < nStopAt;
    }
    void End() override { ++nEnded; }
};

class CProgressScope {
public:
    explicit CProgressScope(IProgressHost* pHost) : m_pPrev(AfxSetProgressHost(pHost)) {}
    ~CProgressScope() { AfxSetProgressHost(m_pPrev); }

private:
    IProgressHost* m_pPrev;
};

std::unique_ptr<CLobuDoc> NewExperiment(CTestHosts& hosts, const char* points) {
    auto doc = std::make_unique<CLobuDoc>();
    doc->m_nWidth = 640;
    doc->m_nHeight = 480;
    hosts.AcceptParams(points, "12", "-1");
    doc->OnNewExperiment();
    return doc;
}

} // namespace

TEST(ProgressTest, NestedWorkShowsOneBoxAndChecksTheOuterOne) {
    CScriptedProgress host;
    CProgressScope scope(&host);
    {
        CProgress outer("outer");
        outer.Report(0.25);
        {
            CProgress inner("inner");
            EXPECT_TRUE(CProgress::IsBusy());
            inner.Report(0.9); // its own fraction is not the outer work's
        }
        CProgress::Poll();
        outer.Report(2); // held to the range
    }
    EXPECT_FALSE(CProgress::IsBusy());
    EXPECT_EQ(host.begun, std::vector<std::string>{"outer"});
    EXPECT_EQ(host.updates, (std::vector<double>{0.25, 0.25, 0.25, 1}));
    EXPECT_EQ(host.nEnded, 1);
    // Without a scope a poll does nothing.
    CProgress::Poll();
    EXPECT_EQ(host.updates.size(), 4u);
}

TEST(ProgressTest, AStopThrowsUntilTheWorkEndsAndTheNextWorkStartsAfresh) {
    CScriptedProgress host;
    CProgressScope scope(&host);
    host.nStopAt = 2;
    {
        CProgress work("work");
        EXPECT_NO_THROW(work.Report(0.1));
        EXPECT_THROW(work.Report(0.2), CUserException);
        EXPECT_THROW(work.Report(0.3), CUserException);
        EXPECT_THROW(CProgress::Poll(), CUserException);
    }
    EXPECT_EQ(host.updates.size(), 2u); // the host is not asked again once stopped
    host.nStopAt = 0;
    CProgress next("next");
    EXPECT_NO_THROW(next.Report(0.5));
}

TEST(ProgressTest, WhileTheBoxRunsTheWindowsEventsNothingIsCheckedAgain) {
    CScriptedProgress host;
    CProgressScope scope(&host);
    int nNested = 0;
    host.duringEvents = [&] {
        // A paint that polls, and work started from an event, inside the box's events.
        CProgress::Poll();
        CProgress inner("from an event");
        inner.Report(0.5);
        ++nNested;
    };
    CProgress work("work");
    work.Report(0.5);
    EXPECT_EQ(nNested, 1);
    EXPECT_EQ(host.updates.size(), 1u);
    EXPECT_EQ(host.begun.size(), 1u);
}

// Each of a step's checks, and each of an undo's, stopped in turn.
TEST(ProgressTest, AStoppedStepOrUndoLeavesTheDocumentAsItWas) {
    std::printf("seed %u\n", kSeed);
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "3000");
    for (int i = 0; i < 4; ++i)
        doc->OnNextStep();
    CScriptedProgress host;
    CProgressScope scope(&host);

    // How many checks each takes, when nothing stops it.
    const DocSnapshot before(*doc);
    const std::vector<CLobuDoc::COperation> starts = doc->GetOperations();
    doc->OnNextStep();
    const DocSnapshot stepped(*doc);
    const int nStepChecks = static_cast<int>(host.updates.size());
    doc->OnEditUndo();
    ASSERT_EQ(before.Diff(DocSnapshot(*doc)), "");
    // The undo from here, then the same step again.
    host.updates.clear();
    doc->OnEditUndo();
    const int nUndoChecks = static_cast<int>(host.updates.size());
    doc->OnNextStep();
    ASSERT_GE(nStepChecks, 3);
    ASSERT_GE(nUndoChecks, 3);
    ASSERT_EQ(before.Diff(DocSnapshot(*doc)), "");
    ASSERT_TRUE(doc->GetOperations() == starts);

    for (int k = 1; k <= nStepChecks; ++k) {
        host.updates.clear();
        host.nStopAt = k;
        EXPECT_THROW(doc->OnNextStep(), CUserException) << "step stopped at check " << k;
        EXPECT_EQ(before.Diff(DocSnapshot(*doc)), "") << "step stopped at check " << k;
        EXPECT_TRUE(doc->GetOperations() == starts);
    }
    for (int k = 1; k <= nUndoChecks; ++k) {
        host.updates.clear();
        host.nStopAt = k;
        EXPECT_THROW(doc->OnEditUndo(), CUserException) << "undo stopped at check " << k;
        EXPECT_EQ(before.Diff(DocSnapshot(*doc)), "") << "undo stopped at check " << k;
        EXPECT_TRUE(doc->GetOperations() == starts);
    }
    // The step not stopped is the step it always was.
    host.nStopAt = 0;
    doc->OnNextStep();
    EXPECT_EQ(stepped.Diff(DocSnapshot(*doc)), "");
}

// A step of Run / Pause or Run LBG stopped in its box pauses the run: nothing more
// is stepped, and the document is as it was before that step.
TEST(ProgressTest, AStoppedStepOfARunPausesIt) {
    for (const UINT nRun : {ID_RUN_PAUSE, ID_RUN_LBG}) {
        SCOPED_TRACE(nRun);
        CTestHosts hosts(kSeed);
        CManualTimerHost timers;
        CTimerHostScope timerScope(&timers);
        auto doc = NewExperiment(hosts, "3000");
        doc->OnNextStep();
        const DocSnapshot before(*doc);
        CScriptedProgress host;
        CProgressScope scope(&host);
        host.nStopAt = 1;
        doc->OnCmdMsg(nRun, nullptr);
        ASSERT_TRUE(doc->IsRunning());
        int nFired = 0;
        while (nFired < 50 && timers.FireNext())
            ++nFired;
        EXPECT_EQ(nFired, 1);
        EXPECT_FALSE(doc->IsRunning());
        EXPECT_EQ(before.Diff(DocSnapshot(*doc)), "");
        EXPECT_TRUE(hosts.messages.messages.empty());
    }
}

// The first step of an experiment keeps its undo record only once it completes.
TEST(ProgressTest, AStoppedFirstStepKeepsNoRecordOfSteps) {
    CTestHosts hosts(kSeed);
    auto doc = NewExperiment(hosts, "500");
    const std::size_t nBytes = doc->UndoBytes();
    const DocSnapshot before(*doc);
    CScriptedProgress host;
    CProgressScope scope(&host);
    host.nStopAt = 1;
    EXPECT_THROW(doc->OnNextStep(), CUserException);
    EXPECT_EQ(before.Diff(DocSnapshot(*doc)), "");
    EXPECT_EQ(doc->UndoBytes(), nBytes);
    EXPECT_FALSE(doc->CanUndo());
}
