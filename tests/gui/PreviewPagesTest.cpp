// Print preview shows as many pages side by side as the settings say, and keeps
// what the user chose for the next preview and the next run.
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "NoWindowsLeft.h"
#include "experiment/lobuDoc.h"
#include "framework/qt/QtPrintHost.h"
#include "framework/qt/QtProfile.h"
#include "framework/qt/ViewWnd.h"
#include "view/lobuView.h"

// Each data row puts a page count into a profile and opens the print preview on a fresh document
// and view. A zero-delay timer then reads the mode the preview widget shows, may switch it, and
// closes the dialog. Afterwards the row's expected mode and expected stored count are compared
// with what was seen. The settings folder is shared by the rows and lives as long as the test
// object.
class PreviewPagesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // QSettings::setPath does not affect QSettings objects that already exist, so this runs
        // before the first row builds its profile.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
    }

    void previewUsesAndKeepsThePageCount_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shownMode");
        QTest::addColumn<int>("chosenMode"); // -1: the user changes nothing
        QTest::addColumn<int>("kept");
        QTest::newRow("not set: one page, kept as 1")
            << 0 << int(QPrintPreviewWidget::SinglePageView) << -1 << 1;
        QTest::newRow("two pages kept") << 2 << int(QPrintPreviewWidget::FacingPagesView) << -1 << 2;
        QTest::newRow("two, then one chosen") << 2 << int(QPrintPreviewWidget::FacingPagesView)
                                              << int(QPrintPreviewWidget::SinglePageView) << 1;
        QTest::newRow("one, then two chosen") << 1 << int(QPrintPreviewWidget::SinglePageView)
                                              << int(QPrintPreviewWidget::FacingPagesView) << 2;
        // Showing all pages is neither one nor two side by side, so the stored 2 must survive it.
        QTest::newRow("all pages leaves the setting")
            << 2 << int(QPrintPreviewWidget::FacingPagesView) << int(QPrintPreviewWidget::AllPagesView) << 2;
    }
    void previewUsesAndKeepsThePageCount() {
        QFETCH(int, stored);
        QFETCH(int, shownMode);
        QFETCH(int, chosenMode);
        QFETCH(int, kept);

        CQtProfile profile("Local AppWizard-Generated Applications", "lobu");
        profile.LoadStdProfileSettings(4);
        // Set explicitly, so no row depends on the count the row before it left; 0 has to read
        // back as 0, not as 1.
        profile.SetPreviewPages(stored);
        QCOMPARE(profile.GetPreviewPages(), stored);

        CLobuDoc doc;
        CLobuView view;
        doc.AddView(&view);
        CViewWnd wnd(&view);
        wnd.resize(300, 200);

        CQtPrintHost host;
        host.SetProfile(&profile);
        host.GetPrinter().setOutputFileName(m_home.filePath("preview.pdf"));

        int nSeenMode = -1;
        bool bAnswered = false;
        // Armed before Preview, which blocks in the modal dialog: the timer fires from that
        // dialog's event loop.
        QTimer::singleShot(0, [&] {
            auto* pDlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            auto* pWidget = pDlg ? pDlg->findChild<QPrintPreviewWidget*>() : nullptr;
            if (pWidget) {
                nSeenMode = pWidget->viewMode();
                if (chosenMode >= 0)
                    pWidget->setViewMode(QPrintPreviewWidget::ViewMode(chosenMode));
            }
            // Tells only that the timer ran. Without a dialog or preview widget, nSeenMode stays
            // -1, which matches no row's shownMode.
            bAnswered = true;
            if (pDlg)
                pDlg->reject();
        });
        CPrintInfo info;
        info.m_bPreview = true;
        host.Preview(view, info);
        QVERIFY(bAnswered);
        QCOMPARE(nSeenMode, shownMode);
        // The dialog was closed with reject(), yet the choice must be kept: stored 1, switched to
        // facing pages, gives 2.
        QCOMPARE(profile.GetPreviewPages(), kept);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(PreviewPagesTest)
#include "PreviewPagesTest.moc"
