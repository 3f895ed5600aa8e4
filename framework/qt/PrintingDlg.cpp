#include "framework/qt/PrintingDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "framework/qt/Translation.h"

namespace {

QLabel* AddLabel(QVBoxLayout* pLayout, const QString& text, int nID) {
    auto* pLabel = new QLabel;
    // File and printer names come from outside: shown as they are, never read as
    // markup (which could pull in other files as images or links).
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setText(text);
    pLabel->setAlignment(Qt::AlignHCenter);
    if (nID)
        pLabel->setObjectName(QString::number(nID));
    pLayout->addWidget(pLabel);
    return pLabel;
}

} // namespace

CPrintingDlg::CPrintingDlg(const QString& strDocName, const QString& strPrinterName,
                           const QString& strPortLine, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint) {
    setObjectName(QString::number(IDD));
    // The rest of the program waits while the job runs, as with any modal box.
    setWindowModality(Qt::ApplicationModal);
    auto* pLayout = new QVBoxLayout(this);
    AddLabel(pLayout, AfxTrQ("Printing", "Printing"), 0);
    AddLabel(pLayout, strDocName, IDC_DOCNAME);
    AddLabel(pLayout, AfxTrQ("Printing", "on the"), 0);
    AddLabel(pLayout, strPrinterName, IDC_PRINTERNAME);
    AddLabel(pLayout, strPortLine, IDC_PORTNAME);
    m_pPage = AddLabel(pLayout, QString(), IDC_PAGENUM);
    auto* pCancel = new QPushButton(AfxTrQ("Printing", "Cancel"));
    pCancel->setObjectName(QString::number(IDCANCEL));
    pLayout->addWidget(pCancel, 0, Qt::AlignHCenter);
    connect(pCancel, &QPushButton::clicked, this, &CPrintingDlg::reject);
}

void CPrintingDlg::SetPage(unsigned nPage) {
    const std::string format = AfxLoadString(AFX_IDS_PRINTPAGENUM); // "Page %u"
    QString text = QString::fromStdString(format);
    text.replace(QStringLiteral("%u"), QString::number(nPage));
    m_pPage->setText(text);
}

void CPrintingDlg::reject() {
    // Cancel stops the job at the next page; the box goes when the job ends.
    m_bCancelled = true;
}
