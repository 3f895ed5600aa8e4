// The program on a screen scaled by two (QT_SCALE_FACTOR=2): the toolbar's pixel
// images grow by whole pixels, without blur, the drawing fills the whole view with
// each of its pixels a block, and the parameter dialog's texts still fit their boxes.
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/ToolBarResource.h"
#include "framework/qt/QtDialogHost.h"
#include "framework/qt/QtHosts.h"
#include "framework/qt/ResourceImages.h"
#include "framework/qt/ViewWnd.h"
#include "resources/resource.h"
#include "view/lobuView.h"

using namespace shelltest;

namespace {

// True when the opaque pixels of cell appear in shot at some offset, each
// exactly of its colour.
bool ContainsExactly(const QImage& shot, const QImage& cell) {
    for (int oy = 0; oy + cell.height() <= shot.height(); ++oy)
        for (int ox = 0; ox + cell.width() <= shot.width(); ++ox) {
            bool bMatch = true;
            for (int y = 0; y < cell.height() && bMatch; ++y)
                for (int x = 0; x < cell.width() && bMatch; ++x) {
                    const QRgb c = cell.pixel(x, y);
                    if (qAlpha(c) == 255)
                        bMatch = shot.pixel(ox + x, oy + y) == c;
                }
            if (bMatch)
                return true;
        }
    return false;
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void toolbarImagesScaleByWholePixels() {
        CRunningApp app;
        QVERIFY(app.Started());
        QCOMPARE(app.Frame()->devicePixelRatio(), 2.0);
        const CToolBarDef* pDef = AfxFindToolBar(IDR_MAINFRAME);
        QVERIFY(pDef);
        int nCell = 0, nChecked = 0;
        for (UINT nID : pDef->items) {
            if (nID == ID_SEPARATOR)
                continue;
            const QImage cell = AfxToolBarCellImage(*pDef, nCell++);
            QAction* pAction = app.Button(nID);
            QVERIFY(pAction);
            if (!pAction->isEnabled())
                continue; // drawn greyed by the style
            auto* pButton = qobject_cast<QToolButton*>(app.ToolBar()->widgetForAction(pAction));
            QVERIFY(pButton);
            const QImage shot = pButton->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(shot.size(), pButton->size() * 2);
            const QImage twice = cell.scaled(cell.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                     .convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(ContainsExactly(shot, twice), qPrintable(QStringLiteral("button %1").arg(nID)));
            ++nChecked;
        }
        QCOMPARE(nChecked, 7); // New, Open, Save, new experiment, next step, Print, About
    }

    void drawingCoversTheWholeView() {
        CRunningApp app;
        QVERIFY(app.Started());
        app.dialogs.runs.push_back(PressOK());
        QVERIFY(app.Frame()->OnCommand(ID_NEW_EXPERIMENT));
        QVERIFY(app.Frame()->OnCommand(ID_NEXT_STEP));
        auto* pView = app.Active()->findChild<CViewWnd*>();
        QVERIFY(pView);
        app.Settle();
        const QImage shot = pView->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), pView->size() * 2);
        // 64 points spread over the plotting area, each linked to the one centroid:
        // every quarter of the area holds some of the drawing.
        const int w = shot.width(), h = shot.height() - 2 * CLobuView::kStatusHeight;
        QStringList empty;
        for (int q = 0; q < 4; ++q) {
            const QRect quarter((q % 2) * w / 2, (q / 2) * h / 2, w / 2, h / 2);
            bool bInk = false;
            for (int y = quarter.top(); y <= quarter.bottom() && !bInk; ++y)
                for (int x = quarter.left(); x <= quarter.right() && !bInk; ++x)
                    bInk = shot.pixel(x, y) != qRgb(255, 255, 255);
            if (!bInk)
                empty << QStringLiteral("quarter %1").arg(q);
        }
        QVERIFY2(empty.isEmpty(), qPrintable(empty.join(", ") + " of the view is blank"));
        // Drawn at the view's own pixel size: every pixel shows as a 2 by 2 block.
        int nBroken = 0;
        for (int y = 0; y + 1 < shot.height(); y += 2)
            for (int x = 0; x + 1 < shot.width(); x += 2) {
                const QRgb c = shot.pixel(x, y);
                if (shot.pixel(x + 1, y) != c || shot.pixel(x, y + 1) != c || shot.pixel(x + 1, y + 1) != c)
                    ++nBroken;
            }
        QCOMPARE(nBroken, 0);
    }

    void parameterDialogTextsFit() {
        CRunningApp app;
        QVERIFY(app.Started());
        // The real dialog host for this case: the fixture scripts dialogs.
        CDialogHostScope realDialogs(&AfxGetQtDialogHost());
        QStringList problems;
        bool bSeen = false;
        QTimer::singleShot(0, [&] {
            QWidget* pDlg = nullptr;
            (void)QTest::qWaitFor([&] {
                pDlg = QApplication::activeModalWidget();
                return pDlg && pDlg->isActiveWindow();
            });
            if (!pDlg)
                return;
            bSeen = true;
            for (QWidget* p : pDlg->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!pDlg->rect().contains(p->geometry()))
                    problems << p->objectName() + " lies outside the dialog";
                if (auto* pLabel = qobject_cast<QLabel*>(p);
                    pLabel && pLabel->sizeHint().width() > pLabel->width())
                    problems << pLabel->text() + " is wider than its box";
            }
            pDlg->close();
        });
        app.Frame()->OnCommand(ID_NEW_EXPERIMENT);
        QVERIFY(bSeen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }
};

int main(int argc, char** argv) {
    // Before the application exists: the scale is read once, at start-up.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HighDpiTest.moc"
