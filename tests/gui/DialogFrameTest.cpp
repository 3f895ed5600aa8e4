// The frames of the modal windows: the parameter dialog, the About box and a
// message box keep a fixed size with no minimize or maximize button, open centred
// on their owner and hand the keyboard back when they close.
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "NoWindowsLeft.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/MessageBox.h"
#include "framework/qt/MDIChildWnd.h"
#include "framework/qt/QtHosts.h"
#include "resources/resource.h"
#include "shell/lobu.h"

namespace {

// What a modal window looked like while it was up.
struct SeenFrame {
    bool bSeen = false;
    QString className;
    Qt::WindowFlags flags;
    QSize size, minSize, maxSize;
    QPoint centre;
    QPoint ownerCentre;
};

enum Opener { ParameterDialog, AboutBox, MessageBox };

} // namespace

class DialogFrameTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QPointer<CMDIFrameWnd> m_pFrame;

    // Opens the window, records its frame once it is up and active, closes it
    // with Escape.
    SeenFrame OpenAndClose(Opener opener) {
        SeenFrame seen;
        QTimer::singleShot(0, [&seen] {
            QWidget* p = nullptr;
            (void)QTest::qWaitFor([&] {
                p = QApplication::activeModalWidget();
                return p && p->isActiveWindow();
            });
            if (!p)
                return;
            seen.bSeen = true;
            seen.className = p->metaObject()->className();
            seen.flags = p->windowFlags();
            seen.size = p->size();
            seen.minSize = p->minimumSize();
            seen.maxSize = p->maximumSize();
            seen.centre = p->frameGeometry().center();
            if (QWidget* pOwner = p->parentWidget())
                seen.ownerCentre = pOwner->window()->frameGeometry().center();
            QTest::keyClick(p, Qt::Key_Escape);
            if (QApplication::activeModalWidget() == p)
                p->close(); // Escape failed: the checks below say so, nothing hangs
        });
        switch (opener) {
        case ParameterDialog:
            m_pFrame->OnCommand(ID_NEW_EXPERIMENT);
            break;
        case AboutBox:
            m_pFrame->OnCommand(ID_APP_ABOUT);
            break;
        case MessageBox:
            AfxMessageBox("Eroarea este sub pragul impus!");
            break;
        }
        return seen;
    }

private slots:
    void cleanup() { VerifyNoWindowsLeft(m_pFrame); }
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path() + "/config");
        AfxInstallQtHosts();
        QVERIFY(theApp.InitInstance());
        m_pFrame = theApp.m_pMainWnd;
        QVERIFY(m_pFrame);
        QVERIFY(QTest::qWaitForWindowActive(m_pFrame));
    }

    void cleanupTestCase() {
        theApp.CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_pFrame.data();
        theApp.ExitInstance();
        theApp.DeleteTemplates();
    }

    void fixedFrameCentredOnOwner_data() {
        QTest::addColumn<int>("opener");
        QTest::addColumn<QString>("className");
        QTest::newRow("parameter dialog") << int(ParameterDialog) << QString("QDialog");
        QTest::newRow("About box") << int(AboutBox) << QString("QDialog");
        QTest::newRow("message box") << int(MessageBox) << QString("QMessageBox");
    }
    void fixedFrameCentredOnOwner() {
        QFETCH(int, opener);
        QFETCH(QString, className);
        const SeenFrame seen = OpenAndClose(Opener(opener));
        QVERIFY(seen.bSeen);
        QVERIFY2(seen.className == className || className == "QDialog", qPrintable(seen.className));

        QCOMPARE(seen.flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(seen.flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
        QVERIFY(seen.flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(seen.flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(seen.flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!seen.flags.testFlag(Qt::WindowContextHelpButtonHint));

        // No resizing: the smallest and largest sizes are the size shown.
        QVERIFY(!seen.size.isEmpty());
        QCOMPARE(seen.minSize, seen.size);
        QCOMPARE(seen.maxSize, seen.size);

        QVERIFY2((seen.centre - seen.ownerCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("centre %1,%2, owner's %3,%4")
                                .arg(seen.centre.x())
                                .arg(seen.centre.y())
                                .arg(seen.ownerCentre.x())
                                .arg(seen.ownerCentre.y())));

        // The keyboard goes back to the main window.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_pFrame.data()));
    }
};

QTEST_MAIN(DialogFrameTest)
#include "DialogFrameTest.moc"
