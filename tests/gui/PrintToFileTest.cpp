// Printing to a file from the print dialog: a name that is no regular file (a named
// pipe without a reader, a device) must not hold the dialog when OK is pressed.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "NoWindowsLeft.h"
#include "PipeWatchdog.h"
#include "framework/View.h"
#include "framework/qt/QtPrintHost.h"

namespace {

class CBlankView : public CView {
public:
    void OnDraw(CDC*) override {}
};

} // namespace

class PrintToFileTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void outputThatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("character device") << "device";
    }

    // OK does not take the name: the dialog stays, nothing waits, the node stays.
    // A regular file's name is taken again as before.
    void outputThatIsNoFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString node = dir.filePath("out.pdf");
        const QByteArray nodeName = QFile::encodeName(node);
        if (kind == "pipe")
            QVERIFY(::mkfifo(nodeName.constData(), 0600) == 0);
        else if (::mknod(nodeName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node needs the superuser");
        const QString regular = dir.filePath("regular.pdf");

        CQtPrintHost host;
        CBlankView view;
        CPrintInfo info;
        bool bAnswered = false, bStayed = false, bRegularTaken = false;
        int nQuestions = 0;
        CPipeWatchdog watchdog(node.toStdString());
        QTimer::singleShot(0, [&] {
            auto* pDlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            auto* pPrinters = pDlg ? pDlg->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
            auto* pEdit = pDlg ? pDlg->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
            auto* pButtons = pDlg ? pDlg->findChild<QDialogButtonBox*>() : nullptr;
            if (!pPrinters || !pEdit || !pButtons) {
                if (pDlg)
                    pDlg->reject();
                return;
            }
            // The file printer is the last entry.
            pPrinters->setCurrentIndex(pPrinters->count() - 1);
            if (!pEdit->isEnabled()) {
                pDlg->reject();
                return;
            }
            bAnswered = true;
            pEdit->setText(node);
            // Were OK to open the pipe after all, Qt asks whether to overwrite: No.
            QTimer* pNo = new QTimer(pDlg);
            QObject::connect(pNo, &QTimer::timeout, [&nQuestions] {
                if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++nQuestions;
                    pBox->reject();
                }
            });
            pNo->start(50);
            QTest::keyClick(pButtons->button(QDialogButtonBox::Ok), Qt::Key_Space);
            bStayed = pDlg->isVisible() && pDlg->result() == 0;
            pEdit->setText(regular);
            bRegularTaken = pButtons->button(QDialogButtonBox::Ok)->isEnabled();
            pNo->stop();
            pDlg->reject();
        });
        QVERIFY(!host.PreparePrinting(view, info));
        QVERIFY2(!watchdog.Finish(), "the print dialog waited on the named pipe");
        QVERIFY(bAnswered);
        QVERIFY(bStayed);
        QCOMPARE(nQuestions, 0);
        QVERIFY(bRegularTaken);
        struct stat st {};
        QVERIFY(::lstat(nodeName.constData(), &st) == 0);
        QCOMPARE(kind == "pipe", S_ISFIFO(st.st_mode));
        QCOMPARE(kind == "device", S_ISCHR(st.st_mode));
    }
};

QTEST_MAIN(PrintToFileTest)
#include "PrintToFileTest.moc"
