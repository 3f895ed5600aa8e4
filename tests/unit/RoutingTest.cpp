// Command tables, routing along targets, enabled state and the dispatcher's failure handling.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestSupport.h"
#include "framework/AfxIds.h"
#include "framework/CmdRouting.h"
#include "resources/resource.h"

namespace {

// Stands in for a frame window at the end of a route. Its handlers leave counters and the last
// range id behind, so a test can tell which table entry ran, and two of them throw to drive the
// dispatcher's failure path.
class CFrameLike : public CCmdTarget {
public:
    void OnToggle() { ++nToggles; }
    void OnUpdateToggle(CCmdUI* pCmdUI) { pCmdUI->SetCheck(bShown ? 1 : 0); }
    void OnThrowRuntime() { throw std::runtime_error("Disk on fire."); }
    void OnThrowOther() { throw 42; }
    void OnRange(UINT nID) { lastRangeId = nID; }
    void OnGrey(CCmdUI* pCmdUI) { pCmdUI->Enable(false); }
    void OnGreyed() { ++nGreyedRuns; }
    int nToggles = 0;
    int nGreyedRuns = 0;
    bool bShown = true;
    UINT lastRangeId = 0;
    DECLARE_MESSAGE_MAP()
};

// Id 3000 has both a command and an update entry, and the update entry greys it, so its command
// handler must stay unrun. The range takes in both its ends, 2000 and 2009.
const AfxMapEntry<CFrameLike> kFrameEntries[] = {
    AfxOnCommand(ID_VIEW_TOOLBAR, &CFrameLike::OnToggle),
    AfxOnUpdateCommandUI(ID_VIEW_TOOLBAR, &CFrameLike::OnUpdateToggle),
    AfxOnCommand(1001, &CFrameLike::OnThrowRuntime),
    AfxOnCommand(1002, &CFrameLike::OnThrowOther),
    AfxOnCommandRange(2000, 2009, &CFrameLike::OnRange),
    AfxOnCommand(3000, &CFrameLike::OnGreyed),
    AfxOnUpdateCommandUI(3000, &CFrameLike::OnGrey),
};
const AFX_MSGMAP CFrameLike::messageMap = {&CCmdTarget::messageMap, AfxEntriesOf<kFrameEntries>()};

TEST(RoutingTest, DocumentCommandsAreEnabledOnlyWithADocumentOnTheRoute) {
    CTestHosts hosts;
    CLobuDoc doc;
    CFrameLike frame;
    // A route may hold null places. The two routes differ in the document alone, so a change in
    // the enabled state comes from its presence.
    const CCmdRoute withDoc{nullptr, &doc, &frame};
    const CCmdRoute withoutDoc{nullptr, nullptr, &frame};
    for (UINT id : {ID_NEW_EXPERIMENT, ID_NEXT_STEP}) {
        EXPECT_TRUE(AfxQueryCommand(withDoc, id).m_bEnabled) << id;
        EXPECT_FALSE(AfxQueryCommand(withoutDoc, id).m_bEnabled) << id;
    }
    // Nobody handles Paste or Undo.
    for (UINT id : {ID_EDIT_PASTE, ID_EDIT_UNDO, ID_NEXT_PANE})
        EXPECT_FALSE(AfxQueryCommand(withDoc, id).m_bEnabled) << id;
}

TEST(RoutingTest, DispatchRunsTheFirstHandlerAndDropsDisabledCommands) {
    CTestHosts hosts;
    CLobuDoc doc;
    CFrameLike frame;
    hosts.AcceptParams("10", "12", "-1");
    EXPECT_TRUE(AfxDispatchCommand({&doc, &frame}, ID_NEW_EXPERIMENT));
    EXPECT_TRUE(doc.m_bExperiment);
    EXPECT_TRUE(AfxDispatchCommand({&doc, &frame}, ID_NEXT_STEP));
    // The experiment has to be started first: the step command then moves the count from 0 to 1.
    EXPECT_EQ(doc.m_nStep, 1);
    EXPECT_FALSE(AfxDispatchCommand({nullptr, &frame}, ID_NEXT_STEP));
    EXPECT_FALSE(AfxDispatchCommand({&doc, &frame}, ID_EDIT_PASTE));

    // Disabled by an update handler: not run.
    EXPECT_FALSE(AfxQueryCommand({&frame}, 3000).m_bEnabled);
    // The table does hold a handler for 3000, so false here comes from the update handler's
    // Enable(false), and the counter shows that nothing ran.
    EXPECT_FALSE(AfxDispatchCommand({&frame}, 3000));
    EXPECT_EQ(frame.nGreyedRuns, 0);
}

TEST(RoutingTest, UpdateHandlersSetChecksAndRangesPassTheId) {
    CFrameLike frame;
    CCmdUI ui = AfxQueryCommand({&frame}, ID_VIEW_TOOLBAR);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
    frame.bShown = false;
    // The update handler runs afresh on each query, so the changed flag shows without a new route.
    EXPECT_EQ(AfxQueryCommand({&frame}, ID_VIEW_TOOLBAR).m_nCheck, 0);
    EXPECT_TRUE(AfxDispatchCommand({&frame}, ID_VIEW_TOOLBAR));
    EXPECT_EQ(frame.nToggles, 1);

    EXPECT_TRUE(AfxDispatchCommand({&frame}, 2007));
    EXPECT_EQ(frame.lastRangeId, 2007u);
    EXPECT_FALSE(AfxDispatchCommand({&frame}, 2010));
}

TEST(RoutingTest, FailuresInsideACommandAreReportedAndTheCommandCountsAsDone) {
    CTestHosts hosts;
    CFrameLike frame;
    // A command that throws still returns true, which keeps "failed" apart from "nobody handled
    // it".
    EXPECT_TRUE(AfxDispatchCommand({&frame}, 1001));
    EXPECT_TRUE(AfxDispatchCommand({&frame}, 1002));
    ASSERT_EQ(hosts.messages.messages.size(), 2u);
    EXPECT_EQ(hosts.messages.messages[0].text, "Disk on fire.");
    // The thrown int 42 carries no text, unlike the runtime_error before it, so a fixed message
    // takes its place.
    EXPECT_EQ(hosts.messages.messages[1].text, "Command failed.");
    EXPECT_EQ(hosts.messages.messages[1].nType & MB_ICONMASK, MB_ICONEXCLAMATION);
}

} // namespace
