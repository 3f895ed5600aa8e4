// The busy cursor: on while a step runs, off while a message box of the step waits
// for the user, and back off once the step is done, however it ends.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "framework/View.h"
#include "framework/WaitCursor.h"

namespace {

class CRecordingWaitCursor : public IWaitCursorHost {
public:
    CRecordingWaitCursor() : m_pPrev(AfxSetWaitCursorHost(this)) {}
    ~CRecordingWaitCursor() override { AfxSetWaitCursorHost(m_pPrev); }
    void ShowBusy() override {
        EXPECT_FALSE(bBusy);
        bBusy = true;
        ++nShown;
    }
    void HideBusy() override {
        EXPECT_TRUE(bBusy);
        bBusy = false;
    }
    bool bBusy = false;
    int nShown = 0;

private:
    IWaitCursorHost* m_pPrev;
};

// Notes whether the cursor was busy when the step asked for a repaint.
class CWatchingWindow : public IViewWindow {
public:
    explicit CWatchingWindow(const CRecordingWaitCursor& cursor) : m_cursor(cursor) {}
    CRect GetClientRect() const override { return {0, 0, 100, 120}; }
    void Invalidate() override { busyAtRepaint.push_back(m_cursor.bBusy); }
    std::vector<bool> busyAtRepaint;

private:
    const CRecordingWaitCursor& m_cursor;
};

class CPlainView : public CView {
public:
    void OnDraw(CDC*) override {}
};

TEST(WaitCursorTest, BusyDuringTheStepButNotWhileItsMessagesWait) {
    CTestHosts hosts;
    CRecordingWaitCursor cursor;
    auto doc = MakeDocWithPoints({{1, 1, 0}, {9, 9, 0}, {5, 2, 0}});
    doc->m_nMaxSteps = 1;   // the limit message at the first step
    doc->m_dThreshold = 50; // and the threshold message after it
    CWatchingWindow window(cursor);
    CPlainView view;
    view.SetWindow(&window);
    doc->AddView(&view);
    std::vector<bool> busyAtMessage;
    hosts.messages.onShow = [&](const CRecordingMessageHost::Message&) {
        busyAtMessage.push_back(cursor.bBusy);
    };

    doc->OnNextStep();
    EXPECT_EQ(hosts.messages.Texts(), (std::vector<std::string>{"Am atins numarul maxim de pasi!",
                                                                "Eroarea este sub pragul impus!"}));
    EXPECT_EQ(busyAtMessage, (std::vector<bool>{false, false}));
    EXPECT_EQ(window.busyAtRepaint, (std::vector<bool>{true}));
    EXPECT_FALSE(cursor.bBusy);
    EXPECT_EQ(cursor.nShown, 3); // before, between and after the two boxes
    doc->RemoveView(&view);
}

TEST(WaitCursorTest, OffAgainWhenTheStepFails) {
    CTestHosts hosts;
    CRecordingWaitCursor cursor;
    auto doc = MakeDocWithPoints({{1, 1, 0}, {9, 9, 0}});
    CSessionSettings bounded;
    bounded.nCodebookBudget = 1; // every step refused
    doc->UseSettings(bounded);
    EXPECT_THROW(doc->OnNextStep(), std::bad_alloc);
    doc->UseSettings(CSessionSettings::Defaults());
    EXPECT_FALSE(cursor.bBusy);
    EXPECT_EQ(cursor.nShown, 1);
    // Without an experiment nothing runs, and nothing looks busy.
    CLobuDoc empty;
    empty.OnNextStep();
    EXPECT_EQ(cursor.nShown, 1);
}

} // namespace
