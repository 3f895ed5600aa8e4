// The printing progress box (dialog 30722): what is printed, where, which page,
// and a Cancel button. Shown while a print job runs.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

class CPrintingDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 30722;
    enum { IDC_DOCNAME = 201, IDC_PRINTERNAME = 202, IDC_PORTNAME = 203, IDC_PAGENUM = 204 };

    CPrintingDlg(const QString& strDocName, const QString& strPrinterName, const QString& strPortLine,
                 QWidget* pParent = nullptr);

    void SetPage(unsigned nPage);
    bool IsCancelled() const { return m_bCancelled; }

protected:
    void reject() override;

private:
    QLabel* m_pPage;
    bool m_bCancelled = false;
};
