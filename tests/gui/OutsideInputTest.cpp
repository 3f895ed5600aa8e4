// Names that come from outside (a file's name, a printer's name) are shown as
// they are: never read as markup by the windows that show them.
#include <QLabel>
#include <QMdiSubWindow>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/qt/PrintingDlg.h"

using namespace shelltest;

class OutsideInputTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void printingBoxShowsNamesAsText_data();
    void printingBoxShowsNamesAsText();
};

void OutsideInputTest::printingBoxShowsNamesAsText_data() {
    QTest::addColumn<int>("nIDC");
    QTest::newRow("document name") << int(CPrintingDlg::IDC_DOCNAME);
    QTest::newRow("printer name") << int(CPrintingDlg::IDC_PRINTERNAME);
    QTest::newRow("port line") << int(CPrintingDlg::IDC_PORTNAME);
}

void OutsideInputTest::printingBoxShowsNamesAsText() {
    QFETCH(int, nIDC);
    // Read as markup, this would show one bold word and fetch an image from disk.
    const QString name = "<b>x</b><img src=\"/etc/hostname\">";
    CPrintingDlg box(nIDC == CPrintingDlg::IDC_DOCNAME ? name : "doc",
                     nIDC == CPrintingDlg::IDC_PRINTERNAME ? name : "PDF",
                     nIDC == CPrintingDlg::IDC_PORTNAME ? name : "on port");
    auto* pLabel = box.findChild<QLabel*>(QString::number(nIDC));
    QVERIFY(pLabel);
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setText(name);
    plain.setFont(pLabel->font());
    // Laid out as the literal characters, markup and all.
    QCOMPARE(pLabel->sizeHint().width(), plain.sizeHint().width());
}

QTEST_MAIN(OutsideInputTest)
#include "OutsideInputTest.moc"
