// Allocation faults: the n-th allocation made during a step, a new experiment
// and a paint fails, for every n that operation makes. A failed command shows
// "Out of memory." once and leaves the document exactly as it was; the program
// paints and the next step succeeds. A failed paint never escapes and leaves the
// painter fit for the next one.
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <map>
#include <new>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "DocSnapshot.h"
#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/CmdRouting.h"
#include "framework/qt/QtDC.h"
#include "framework/qt/ViewWnd.h"
#include "resources/resource.h"

// The test's own global allocator: counts the calls made on this thread while
// armed and fails the chosen one with std::bad_alloc (nullptr for nothrow).
namespace {

thread_local bool t_bArmed = false;
long g_nCalls = 0;
long g_nFailAt = 0;
bool g_bFired = false;

bool FailThisOne() {
    if (!t_bArmed || ++g_nCalls != g_nFailAt)
        return false;
    g_bFired = true;
    return true;
}

void* Allocate(std::size_t n) {
    if (FailThisOne())
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t al) {
    if (FailThisOne())
        throw std::bad_alloc();
    const auto a = static_cast<std::size_t>(al);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a + (n == 0 ? a : 0)))
        return p;
    throw std::bad_alloc();
}

// Qt is built without exception cleanup: what it holds when a failure passes
// through it is lost. The leak checker looks away from what is allocated while
// armed; every other check of the sanitizers stays on.
#if defined(__SANITIZE_ADDRESS__)
void IgnoreLeaks(bool bIgnore) {
    if (bIgnore)
        __lsan_disable();
    else
        __lsan_enable();
}
#else
void IgnoreLeaks(bool) {}
#endif

// Arms the allocator for a scope: the n-th allocation fails.
class CFailNth {
public:
    explicit CFailNth(long n) {
        IgnoreLeaks(true);
        g_nCalls = 0;
        g_nFailAt = n;
        g_bFired = false;
        t_bArmed = true;
    }
    ~CFailNth() {
        t_bArmed = false;
        IgnoreLeaks(false);
    }
    CFailNth(const CFailNth&) = delete;
    CFailNth& operator=(const CFailNth&) = delete;
    static bool Fired() { return g_bFired; }
};

} // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace shelltest;

namespace {

// No operation here makes anywhere near this many allocations; reaching it means
// the loop never saw the operation run clean.
constexpr long kMaxAllocations = 200000;

CScriptedDialogHost::Run Params(const char* points, const char* steps, const char* threshold) {
    return {{CScriptedDialogHost::TypeText(IDC_POINTS, points),
             CScriptedDialogHost::TypeText(IDC_STEPS, steps),
             CScriptedDialogHost::TypeText(IDC_THRESHOLD, threshold), CScriptedDialogHost::PressOK()}};
}

// A fresh experiment of 40 points (the clock fixed, so always the same) and nSteps steps.
void Prepare(CRunningApp& app, int nSteps) {
    // Laid out and painted first: the points' pixels follow the plotting area.
    app.Settle();
    QCoreApplication::processEvents();
    app.dialogs.runs = {Params("40", "20", "-1")};
    app.Frame()->OnCommand(ID_NEW_EXPERIMENT);
    for (int i = 0; i < nSteps; ++i)
        app.Frame()->OnCommand(ID_NEXT_STEP);
    app.Settle();
    app.messages.messages.clear();
}

// Counts the paints every document window's view gets while it lives.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(CRunningApp& app) {
        for (CMDIChildWnd* pChild : app.Children())
            if (auto* pWnd = dynamic_cast<CViewWnd*>(pChild->GetActiveView()->GetWindow())) {
                pWnd->installEventFilter(this);
                m_painted[pWnd] = false;
            }
    }
    bool AllPainted() const {
        for (const auto& [pWnd, b] : m_painted)
            if (!b)
                return false;
        return true;
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint)
            m_painted[pWatched] = true;
        return false;
    }

private:
    std::map<QObject*, bool> m_painted;
};

// Paints a view into an image of its window's size; an exception fails the test.
QImage PaintView(CView& view) {
    auto* pWnd = dynamic_cast<CViewWnd*>(view.GetWindow());
    const QSize size = pWnd ? pWnd->size() : QSize(200, 150);
    QImage img(size, QImage::Format_RGB32);
    QPainter painter(&img);
    CQtDC dc(painter);
    view.OnDraw(&dc);
    return img;
}

} // namespace

class AllocFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandFaults_data();
    void commandFaults();
    void menuCommandNeverLetsAFaultOut();
    void paintFaults();
};

void AllocFaultsTest::init() {
    AfxSetClock([] { return std::uint32_t(1234567); });
}

void AllocFaultsTest::cleanup() {
    AfxSetClock({});
    VerifyNoWindowsLeft();
}

void AllocFaultsTest::commandFaults_data() {
    QTest::addColumn<uint>("nID");
    QTest::addColumn<int>("nStepsBefore");
    QTest::newRow("first step") << uint(ID_NEXT_STEP) << 0;
    QTest::newRow("a splitting step") << uint(ID_NEXT_STEP) << 3;
    QTest::newRow("new experiment over a fresh one") << uint(ID_NEW_EXPERIMENT) << 0;
    QTest::newRow("new experiment over a running one") << uint(ID_NEW_EXPERIMENT) << 3;
}

// The command alone, as the dispatcher runs it for a menu, key or button.
void AllocFaultsTest::commandFaults() {
    QFETCH(uint, nID);
    QFETCH(int, nStepsBefore);
    CRunningApp app;
    QVERIFY(app.Started());
    app.Frame()->OnCommand(ID_WINDOW_NEW); // two views to update and paint
    // Of one size, so the plotting area does not depend on which paints last.
    for (CMDIChildWnd* pChild : app.Children()) {
        pChild->showNormal();
        pChild->resize(400, 300);
    }
    auto run = [&] {
        app.dialogs.runs = {Params("30", "15", "0.5")};
        return AfxDispatchCommand(app.Frame()->GetCommandRoute(), nID);
    };
    // What the command makes of the document when nothing fails.
    Prepare(app, nStepsBefore);
    QVERIFY(run());
    app.Settle();
    QCoreApplication::processEvents();
    QVERIFY(app.messages.messages.empty());
    const DocSnapshot clean(*CRunningApp::ActiveDoc());

    long nFaults = 0;
    for (long n = 1;; ++n) {
        QVERIFY2(n < kMaxAllocations, "the operation never ran without a fault");
        Prepare(app, nStepsBefore);
        CLobuDoc* pDoc = CRunningApp::ActiveDoc();
        const DocSnapshot before(*pDoc);
        app.dialogs.runs = {Params("30", "15", "0.5")};
        const CCmdRoute route = app.Frame()->GetCommandRoute();
        bool bDispatched = false;
        bool bFired = false;
        {
            CFailNth fail(n);
            bDispatched = AfxDispatchCommand(route, nID);
            bFired = CFailNth::Fired();
        }
        QVERIFY(bDispatched);
        CPaintCounter painted(app);
        app.Settle();
        QCoreApplication::processEvents();
        if (!bFired) {
            // Ran clean: every allocation it makes has failed once.
            QVERIFY(app.messages.messages.empty());
            QVERIFY(DocSnapshot(*pDoc).Diff(clean, true).empty());
            break;
        }
        ++nFaults;
        const QString where = QString("allocation %1").arg(n);
        // Either the command failed, reported "Out of memory." once and left the
        // document as it was; or the fault fell where the program could make up
        // for it and the command did its whole work. The dialog reports a failed
        // exchange itself and stays open for OK again; a view that could not be
        // invalidated is invalidated again when the program falls idle.
        const std::string diff = DocSnapshot(*pDoc).Diff(before);
        const bool bWhole = DocSnapshot(*pDoc).Diff(clean, true).empty();
        if (app.messages.messages.empty()) {
            QVERIFY2(bWhole, qPrintable(where + ": no message, yet the work is not whole: " +
                                        QString::fromStdString(DocSnapshot(*pDoc).Diff(clean, true))));
            QVERIFY2(painted.AllPainted(), qPrintable(where + ": a view was not repainted"));
        } else {
            QVERIFY2(app.messages.Texts() == std::vector<std::string>{"Out of memory."}, qPrintable(where));
            QVERIFY2(diff.empty() || (nID == ID_NEW_EXPERIMENT && bWhole),
                     qPrintable(where + ": changed " + QString::fromStdString(diff) +
                                ", unlike the clean run " +
                                QString::fromStdString(DocSnapshot(*pDoc).Diff(clean, true))));
        }
        const std::string bad = Inconsistency(*pDoc);
        QVERIFY2(bad.empty(), qPrintable(where + ": " + QString::fromStdString(bad)));
        for (CMDIChildWnd* pChild : app.Children())
            PaintView(*pChild->GetActiveView());

        // The program goes on: the next step succeeds.
        const std::int32_t nStep = pDoc->m_nStep;
        app.messages.messages.clear();
        CPaintCounter paintedNext(app);
        app.Frame()->OnCommand(ID_NEXT_STEP);
        app.Settle();
        QCoreApplication::processEvents();
        QVERIFY2(paintedNext.AllPainted(), qPrintable(where + ": the windows no longer repaint"));
        QVERIFY2(app.messages.messages.empty(), qPrintable(where));
        QVERIFY2(Inconsistency(*pDoc).empty() && pDoc->m_nStep == nStep + 1, qPrintable(where));
    }
    qInfo("%ld allocation faults injected", nFaults);
    QVERIFY(nFaults > 0);
}

// The whole command as a menu item runs it, idle refresh included: a fault
// anywhere in it is reported or dropped, never let out into the event loop, and
// the document either is as before or has taken the whole step.
void AllocFaultsTest::menuCommandNeverLetsAFaultOut() {
    CRunningApp app;
    QVERIFY(app.Started());
    long nFaults = 0;
    for (long n = 1;; ++n) {
        QVERIFY2(n < kMaxAllocations, "the command never ran without a fault");
        Prepare(app, 2);
        CLobuDoc* pDoc = CRunningApp::ActiveDoc();
        const DocSnapshot before(*pDoc);
        bool bFired = false;
        try {
            CFailNth fail(n);
            app.Frame()->OnCommand(ID_NEXT_STEP);
            bFired = CFailNth::Fired();
        } catch (...) {
            QFAIL(qPrintable(QString("allocation %1 escaped the command").arg(n)));
        }
        app.Settle();
        if (!bFired)
            break;
        ++nFaults;
        // Either the step failed, said "Out of memory." once and left the document
        // as it was, or the fault fell where the program could make up for it and
        // the step was taken without a word. A fault swallowed in silence, with
        // no step taken, is neither.
        const QString where = QString("allocation %1").arg(n);
        const bool bUnchanged = DocSnapshot(*pDoc).Diff(before).empty();
        const bool bStepped = pDoc->m_nStep == before.state.m_nStep + 1;
        if (bStepped)
            QVERIFY2(app.messages.messages.empty(),
                     qPrintable(where + ": a message, yet the step was taken"));
        else
            QVERIFY2(bUnchanged && app.messages.Texts() == std::vector<std::string>{"Out of memory."},
                     qPrintable(where + ": neither stepped nor failed with its message: " +
                                QString::fromStdString(DocSnapshot(*pDoc).Diff(before))));
        QVERIFY(Inconsistency(*pDoc).empty());
    }
    qInfo("%ld allocation faults injected", nFaults);
    QVERIFY(nFaults > 0);
}

void AllocFaultsTest::paintFaults() {
    CRunningApp app;
    QVERIFY(app.Started());
    Prepare(app, 3);
    CView* pView = app.Active()->GetActiveView();
    const QRect rc(0, 0, 320, 240);
    QImage reference(rc.size(), QImage::Format_RGB32);
    {
        QPainter painter(&reference);
        CViewWnd::PaintClient(*pView, painter, rc);
    }
    CLobuDoc* pDoc = CRunningApp::ActiveDoc();
    const DocSnapshot before(*pDoc);
    long nFaults = 0;
    for (long n = 1;; ++n) {
        QVERIFY2(n < kMaxAllocations, "the paint never ran without a fault");
        const QString where = QString("allocation %1").arg(n);
        QImage img(rc.size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter painter(&img);
        bool bFired = false;
        try {
            CFailNth fail(n);
            CViewWnd::PaintClient(*pView, painter, rc);
            bFired = CFailNth::Fired();
        } catch (...) {
            QFAIL(qPrintable(where + " escaped the paint"));
        }
        if (!bFired) {
            painter.end();
            QCOMPARE(img, reference);
            break;
        }
        ++nFaults;
        // The same painter paints the whole picture next time.
        QVERIFY2(painter.isActive(), qPrintable(where));
        CViewWnd::PaintClient(*pView, painter, rc);
        painter.end();
        QVERIFY2(img == reference, qPrintable(where + ": the next paint differs"));
        QVERIFY2(DocSnapshot(*pDoc).Diff(before).empty(), qPrintable(where));
    }
    qInfo("%ld allocation faults injected", nFaults);
    QVERIFY(nFaults > 0);
}

QTEST_MAIN(AllocFaultsTest)
#include "AllocFaultsTest.moc"
