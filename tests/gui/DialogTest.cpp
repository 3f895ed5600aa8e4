// The parameter dialog and the About box as the user meets them: built from
// their templates by the Qt dialog host, answered through the Qt message host.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "NoWindowsLeft.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/MessageBox.h"
#include "framework/View.h"
#include "framework/qt/MDIChildWnd.h"
#include "framework/qt/QtDialogHost.h"
#include "framework/qt/QtHosts.h"
#include "resources/resource.h"
#include "shell/lobu.h"

namespace {

// Looks the control up by its template id. The result is null when that control is not a line
// edit, and the callers use it unchecked, so pass only the ids of edit fields.
QLineEdit* Edit(QWidget* pDlg, unsigned nIDC) {
    return qobject_cast<QLineEdit*>(CQtDialogHost::FindControl(pDlg, static_cast<int>(nIDC)));
}

// Runs fn once a modal widget other than pBelow is up and active (inside its
// event loop), or with null when none came.
void WhenModal(const std::function<void(QWidget*)>& fn, QWidget* pBelow = nullptr) {
    // The call that opens a modal window blocks in that window's event loop, so this must be armed
    // first: the zero timer then fires inside that loop. The timer outlives this function, hence
    // fn and pBelow are captured by value, while what fn itself refers to must still exist when it
    // runs.
    QTimer::singleShot(0, [fn, pBelow] {
        QWidget* p = nullptr;
        (void)QTest::qWaitFor([&] {
            p = QApplication::activeModalWidget();
            return p && p != pBelow && p->isActiveWindow();
        });
        // The wait can run out with a modal window up that never became active. That window is
        // still handed over, so fn can close it; only no window at all, or pBelow itself, becomes
        // null.
        fn(p && p != pBelow ? p : nullptr);
    });
}

// Types into the focused control as the keyboard does.
void Type(const QString& text) {
    // The keys go to whatever has the focus at this moment, so the caller moves the focus first.
    // Text selected in a line edit is replaced, not added to.
    QTest::keyClicks(QApplication::focusWidget(), text);
}
void Press(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
}

// What a message box showed, copied out while it was open. The defaults, empty strings and NoIcon,
// remain when no box was seen, so the comparisons made afterwards fail.
struct SeenBox {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString parent; // the object name of the window it stands over
};

// Presses Enter in the dialog and answers the message box it raises.
SeenBox EnterExpectingBox(QWidget* pDlg) {
    SeenBox seen;
    // Armed before Enter is pressed, because that key press does not return until the box has
    // closed. The dialog is already the active modal window and is passed as pBelow; otherwise it
    // would end the wait at once.
    WhenModal(
        [&seen](QWidget* p) {
            if (auto* pBox = qobject_cast<QMessageBox*>(p)) {
                seen = {pBox->text(), pBox->windowTitle(), pBox->icon(),
                        pBox->parentWidget() ? pBox->parentWidget()->objectName() : QString()};
                QTest::keyClick(pBox, Qt::Key_Return);
            } else if (p) {
                // Some other modal window came up: closing it lets the key press below return, and
                // seen stays empty for the caller's checks.
                p->close();
            }
        },
        pDlg);
    Press(Qt::Key_Return);
    // The dialog takes the keyboard back once the box is gone.
    (void)QTest::qWaitFor([pDlg] { return pDlg->isActiveWindow(); });
    return seen;
}

} // namespace

// Every case shares one running program and main window, but starts with a fresh document. A case
// arms WhenModal, opens a window with a call that blocks, lets the callback act on the window and
// copy out what it saw, and checks those copies after the call returns.
class DialogTest : public QObject {
    Q_OBJECT

    // The active document window's document: a fresh one for every case.
    CLobuDoc* Doc() const {
        // Null when the frame is gone, no document window is active or the document is of another
        // type. Cases dereference the result directly and rely on init() having waited for it.
        CMDIChildWnd* pChild = m_pFrame ? m_pFrame->MDIGetActive() : nullptr;
        return pChild ? dynamic_cast<CLobuDoc*>(pChild->GetActiveDocument()) : nullptr;
    }

private slots:
    void initTestCase() {
        // The program as it starts, its settings in a scratch folder.
        QVERIFY(m_home.isValid());
        // Both variables and the settings path must be set before InitInstance(), so that whatever
        // it looks up through them lands in the temporary folder.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path() + "/config");
        AfxInstallQtHosts();
        QVERIFY(theApp.InitInstance());
        m_pFrame = theApp.m_pMainWnd;
        QVERIFY(m_pFrame);
        QVERIFY(QTest::qWaitForWindowActive(m_pFrame));
        // Whatever a failed check leaves open is closed, so a case cannot hang.
        m_watchdog.setSingleShot(true);
        // 20 seconds for one case or data row: init() starts the timer and cleanup() stops it. It
        // fires inside the event loop of the window that is stuck.
        m_watchdog.setInterval(20000);
        connect(&m_watchdog, &QTimer::timeout, this, [] {
            // Windows can be nested, such as a message box over the parameter dialog, so this goes
            // on until no modal window is left.
            while (QWidget* p = QApplication::activeModalWidget())
                p->close();
        });
    }

    void init() {
        theApp.CloseAllDocuments();
        // Objects released with deleteLater() linger until their deferred delete event is
        // delivered. Sending those events here removes the previous case's leftovers before the
        // new document is opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_pFrame->OnCommand(ID_FILE_NEW));
        QTRY_VERIFY(Doc() != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(m_pFrame));
        m_watchdog.start();
    }

    void cleanup() {
        m_watchdog.stop();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // Dialogs that still exist but are hidden are accepted; a visible one fails the case and
        // is named by its object name.
        for (QWidget* p : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<QDialog*>(p) && p->isVisible()), qPrintable(p->objectName()));
        VerifyNoWindowsLeft(m_pFrame);
    }

    void cleanupTestCase() {
        theApp.CloseAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The documents and their pending deletions are dealt with before the frame goes, and the
        // templates are deleted last. If the frame is already gone, the QPointer gives null and
        // the delete does nothing.
        delete m_pFrame.data();
        theApp.ExitInstance();
        theApp.DeleteTemplates();
    }

    // The callback only records, and the checks come after the dialog has closed. A failed QVERIFY
    // merely returns from the function it stands in, so inside the callback it would leave the
    // dialog open and the test blocked.
    void parameterDialogShowsTheTemplate() {
        QString title, labels;
        QStringList tabOrder; // object names of the focus widget, Tab after Tab
        QString selected;
        QPoint dlgCentre;
        bool bModal = false, bLabelsFit = true;
        WhenModal([&](QWidget* pDlg) {
            if (!pDlg)
                return;
            title = pDlg->windowTitle();
            for (QLabel* pLabel : pDlg->findChildren<QLabel*>()) {
                // The bar after each label makes the comparison below cover the number and order
                // of the labels as well as their texts.
                labels += pLabel->text() + '|';
                bLabelsFit = bLabelsFit && pLabel->sizeHint().width() <= pLabel->width() &&
                             pLabel->sizeHint().height() <= pLabel->height() + 2;
            }
            selected = Edit(pDlg, IDC_POINTS)->selectedText();
            dlgCentre = pDlg->frameGeometry().center();
            bModal = pDlg->isModal() && QApplication::activeModalWidget() == pDlg;
            // Five controls take the focus, and the sixth entry must be the first control again,
            // which shows that Tab wraps round.
            for (int i = 0; i < 6; ++i) {
                QWidget* pFocus = QApplication::focusWidget();
                tabOrder << (pFocus ? pFocus->objectName() : QString());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            pDlg->close();
        });
        QTest::keyClick(m_pFrame, Qt::Key_X, Qt::ControlModifier);

        QCOMPARE(title, QStringLiteral("Dialog"));
        QCOMPARE(labels,
                 QStringLiteral("Numarul de puncte in plan|Numarul de pasi |Pragul de eroare medie|"));
        QVERIFY2(bLabelsFit, "a label's text is wider or taller than its box");
        QVERIFY(bModal);
        // Halving odd sizes can shift a centre by a pixel in each direction: an offset of 1,1
        // passes, 2,1 fails.
        QVERIFY((dlgCentre - m_pFrame->frameGeometry().center()).manhattanLength() <= 2);
        QCOMPARE(selected, QStringLiteral("64"));
        QCOMPARE(tabOrder, QStringList({"control1000", "control1001", "control1002", "control1", "control2",
                                        "control1000"}));
        QVERIFY(!Doc()->m_bExperiment);
    }

    void badInputIsReportedThenCorrected() {
        QStringList presets;
        SeenBox box;
        bool bFocusBack = false;
        QString selectedAfter;
        WhenModal([&](QWidget* pDlg) {
            if (!pDlg)
                return;
            QLineEdit* pPoints = Edit(pDlg, IDC_POINTS);
            for (const unsigned id : {IDC_POINTS, IDC_STEPS, IDC_THRESHOLD})
                presets << Edit(pDlg, id)->text();
            Type(QStringLiteral("12abc")); // replaces the selected preset
            box = EnterExpectingBox(pDlg);
            (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == pPoints; });
            // The wait above gives up without failing the case, so the outcome is recorded here
            // and checked once the dialog is closed.
            bFocusBack = QApplication::focusWidget() == pPoints;
            selectedAfter = pPoints->selectedText();
            Type(QStringLiteral("100"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Tab selects the whole field it enters, so the 7 replaces the preset 12 instead of
            // being added to it.
            Type(QStringLiteral("7"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Type(QStringLiteral("0.25"));
            Press(Qt::Key_Return);
        });
        QTest::keyClick(m_pFrame, Qt::Key_X, Qt::ControlModifier);

        QCOMPARE(presets, QStringList({"64", "12", "-1"}));
        QCOMPARE(box.text, QStringLiteral("Please enter an integer."));
        QCOMPARE(box.title, QStringLiteral("lobu"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        // The box has to stand over the dialog, not over the main window.
        QCOMPARE(box.parent, QStringLiteral("dialog130"));
        QVERIFY(bFocusBack);
        QCOMPARE(selectedAfter, QStringLiteral("12abc"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        const CLobuDoc& doc = *Doc();
        QVERIFY(doc.m_bExperiment);
        QCOMPARE(doc.m_nPoints, 100);
        QCOMPARE(doc.m_nMaxSteps, 7);
        QCOMPARE(doc.m_dThreshold, 0.25);
        // Accepting the dialog also creates the points, as many as were asked for.
        QCOMPARE(doc.m_pPoints.size(), std::size_t(100));

        // The next dialog opens with the values last accepted.
        presets.clear();
        QVERIFY(QTest::qWaitForWindowActive(m_pFrame));
        WhenModal([&](QWidget* pDlg) {
            if (!pDlg)
                return;
            for (const unsigned id : {IDC_POINTS, IDC_STEPS, IDC_THRESHOLD})
                presets << Edit(pDlg, id)->text();
            Press(Qt::Key_Escape);
        });
        QTest::keyClick(m_pFrame, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(presets, QStringList({"100", "7", "0.25"}));
    }

    // The failFirst rows press OK on an invalid value first, to show that a refused OK has stored
    // nothing in the document by the time the dialog is left.
    void closingWithoutOkChangesNothing_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("failFirst");
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Cancel button") << "cancel" << false;
        QTest::newRow("close box") << "close" << false;
        QTest::newRow("failed OK, then Cancel") << "cancel" << true;
        QTest::newRow("failed OK, then Escape") << "escape" << true;
    }
    void closingWithoutOkChangesNothing() {
        QFETCH(QString, way);
        QFETCH(bool, failFirst);
        SeenBox box;
        QStringList typed; // the dialog's title and fields just before it is left
        WhenModal([&](QWidget* pDlg) {
            if (!pDlg)
                return;
            // Leaves the number of points at its preset 64 and moves on to the steps.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Type(QStringLiteral("101")); // steps out of range
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Type(QStringLiteral("5"));
            typed << pDlg->windowTitle();
            for (const unsigned id : {IDC_POINTS, IDC_STEPS, IDC_THRESHOLD})
                typed << Edit(pDlg, id)->text();
            if (failFirst)
                box = EnterExpectingBox(pDlg);
            if (way == "escape")
                Press(Qt::Key_Escape);
            else if (way == "cancel")
                qobject_cast<QPushButton*>(CQtDialogHost::FindControl(pDlg, IDCANCEL))->click();
            else
                pDlg->close();
        });
        QTest::keyClick(m_pFrame, Qt::Key_X, Qt::ControlModifier);

        // Ctrl+X opened the dialog and the new values were in it when it was left.
        QCOMPARE(typed, QStringList({"Dialog", "64", "101", "5"}));
        if (failFirst)
            QCOMPARE(box.text, QStringLiteral("Please enter an integer between 1 and 100."));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        const CLobuDoc& doc = *Doc();
        QVERIFY(!doc.m_bExperiment);
        // These are the presets a new document offers in the dialog: 64, 12 and -1.
        QCOMPARE(doc.m_nPoints, 64);
        QCOMPARE(doc.m_nMaxSteps, 12);
        QCOMPARE(doc.m_dThreshold, -1.0);
    }

    void aboutBoxClosesWithEnterAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void aboutBoxClosesWithEnterAndEscape() {
        QFETCH(int, key);
        QString title, texts;
        // Each flag starts at the value that fails its check, so a callback that got no dialog
        // cannot pass.
        bool bOkDefault = false, bRemarkGrey = false, bHasCancel = true;
        WhenModal([&](QWidget* pDlg) {
            if (!pDlg)
                return;
            title = pDlg->windowTitle();
            const auto labels = pDlg->findChildren<QLabel*>();
            for (QLabel* pLabel : labels)
                texts += pLabel->text() + '|';
            // The count is tested first, so the list is not indexed past its end when there are
            // fewer than three labels.
            bRemarkGrey = labels.size() == 3 && !labels[2]->isEnabled() && labels[0]->isEnabled();
            auto* pOK = qobject_cast<QPushButton*>(CQtDialogHost::FindControl(pDlg, IDOK));
            bOkDefault = pOK && pOK->isDefault() && QApplication::focusWidget() == pOK;
            bHasCancel = CQtDialogHost::FindControl(pDlg, IDCANCEL) != nullptr;
            Press(Qt::Key(key));
            // The pointer is only compared here, and used again only if the dialog is still the
            // active modal window. Otherwise the word added to texts records that the key closed
            // it.
            if (QApplication::activeModalWidget() == pDlg)
                pDlg->close(); // it did not close: fail below, do not hang
            else
                texts += QStringLiteral("closed");
        });
        m_pFrame->OnCommand(ID_APP_ABOUT); // as the Help menu and the toolbar issue it

        QCOMPARE(title, QStringLiteral("About lobu"));
        QVERIFY2(texts.startsWith("Lobu|") && texts.endsWith("|closed"), qPrintable(texts));
        QVERIFY(bOkDefault);
        QVERIFY(bRemarkGrey);
        QVERIFY(!bHasCancel);
    }

    // No callback is armed, since DoModal() must return -1 without showing anything.
    void unknownTemplateCannotBeMade() {
        CDialog dlg(999);
        QCOMPARE(dlg.DoModal(), INT_PTR(-1));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void messageBoxIcons_data() {
        QTest::addColumn<uint>("type");
        QTest::addColumn<int>("icon");
        // MB_OK asks for no icon, and the box must still show the warning one.
        QTest::newRow("none asked: warning") << uint(MB_OK) << int(QMessageBox::Warning);
        QTest::newRow("exclamation") << uint(MB_ICONEXCLAMATION) << int(QMessageBox::Warning);
        QTest::newRow("information") << uint(MB_ICONINFORMATION) << int(QMessageBox::Information);
        QTest::newRow("stop") << uint(MB_ICONHAND) << int(QMessageBox::Critical);
    }
    void messageBoxIcons() {
        QFETCH(uint, type);
        QFETCH(int, icon);
        SeenBox seen;
        QString buttons;
        bool bOverFrame = false;
        QString copied;
        WhenModal([&](QWidget* p) {
            auto* pBox = qobject_cast<QMessageBox*>(p);
            if (!pBox) {
                if (p)
                    p->close();
                return;
            }
            seen = {pBox->text(), pBox->windowTitle(), pBox->icon(),
                    pBox->parentWidget() ? pBox->parentWidget()->objectName() : QString()};
            bOverFrame = pBox->parentWidget() == m_pFrame.data();
            // Emptied first, so text left from an earlier row cannot pass for a fresh copy.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(pBox, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            for (QAbstractButton* b : pBox->buttons())
                buttons += b->text() + '|';
            QTest::keyClick(pBox, Qt::Key_Escape);
        });
        // The double space and the tag at the end must come back unchanged, both from the box and
        // from the clipboard. Escape must return IDOK, as OK is the only button.
        const int result = AfxMessageBox("Am atins numarul maxim de pasi!  <b>", type);
        QCOMPARE(result, IDOK);
        QCOMPARE(seen.text, QStringLiteral("Am atins numarul maxim de pasi!  <b>"));
        QCOMPARE(seen.title, QStringLiteral("lobu"));
        QCOMPARE(int(seen.icon), icon);
        QVERIFY(bOverFrame);
        // Ctrl+C copies the box as the system's boxes do.
        QCOMPARE(copied, QStringLiteral("---------------------------\nlobu\n---------------------------\n"
                                        "Am atins numarul maxim de pasi!  <b>\n---------------------------\n"
                                        "OK\n---------------------------\n"));
        QCOMPARE(buttons, QStringLiteral("OK|"));
    }

    // A path longer than the box may be wide is wrapped at its folders, not clipped;
    // Ctrl+C still copies it whole.
    void longPathIsWrappedNotClipped() {
        QString path;
        // Ten parts of 8 characters and 36 of 9 make 404, the first length that reaches 400. The
        // slash and the long name bring the path to 655 characters.
        for (int i = 0; path.size() < 400; ++i)
            path += QStringLiteral("/folder%1").arg(i);
        path += '/' + QString(250, QChar('x')); // the longest name a file system takes
        const QString text = QStringLiteral("Access to %1 was denied.").arg(path);
        bool bSeen = false;
        // Zeros would satisfy every size check below, which is why bSeen is verified before them.
        int nBoxWidth = 0, nScreenWidth = 0, nNeeded = 0, nLabelWidth = 0, nNeededHeight = 0,
            nLabelHeight = 0;
        QString copied;
        WhenModal([&](QWidget* p) {
            auto* pBox = qobject_cast<QMessageBox*>(p);
            if (!pBox) {
                if (p)
                    p->close();
                return;
            }
            auto* pLabel = pBox->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (pLabel) {
                bSeen = true;
                nBoxWidth = pBox->frameGeometry().width();
                nScreenWidth = pBox->screen()->availableGeometry().width();
                // Laid out as the label lays it out: the widest line must fit.
                nLabelWidth = pLabel->contentsRect().width();
                nLabelHeight = pLabel->contentsRect().height();
                // Measures the text the label really holds, not the string passed to
                // AfxMessageBox(), so any break places added for display count.
                QTextLayout layout(pLabel->text(), pLabel->font());
                QTextOption option;
                // Breaks at word boundaries only, so a piece that cannot be broken gives a line
                // wider than the label, which is the clipping looked for.
                option.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                qreal widest = 0, height = 0;
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    // The width has to be set before the line is measured, as it decides how much
                    // text the line takes.
                    line.setLineWidth(nLabelWidth);
                    widest = std::max(widest, line.naturalTextWidth());
                    height += line.height();
                }
                layout.endLayout();
                // The width is rounded up and the height down: 300.2 counts as 301 wide, while
                // 60.8 counts as 60 high, so a fraction of a pixel in height is forgiven.
                nNeeded = qCeil(widest);
                nNeededHeight = qFloor(height);
            }
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(pBox, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            QTest::keyClick(pBox, Qt::Key_Escape);
        });
        AfxMessageBox(text.toStdString(), MB_ICONEXCLAMATION);
        QVERIFY(bSeen);
        QVERIFY2(nBoxWidth <= nScreenWidth,
                 qPrintable(QString("box %1, screen %2").arg(nBoxWidth).arg(nScreenWidth)));
        QVERIFY2(nNeeded <= nLabelWidth,
                 qPrintable(QString("text needs %1, has %2").arg(nNeeded).arg(nLabelWidth)));
        QVERIFY2(nNeededHeight <= nLabelHeight,
                 qPrintable(QString("text needs %1 high, has %2").arg(nNeededHeight).arg(nLabelHeight)));
        // The newlines on both sides require the message to be copied as one unbroken line.
        QVERIFY2(copied.contains('\n' + text + '\n'), qPrintable(copied));
    }

private:
    // Removes the scratch folder when the test object is destroyed, after cleanupTestCase() has
    // shut the program down.
    QTemporaryDir m_home;
    QPointer<CMDIFrameWnd> m_pFrame;
    QTimer m_watchdog;
};

QTEST_MAIN(DialogTest)
#include "DialogTest.moc"
