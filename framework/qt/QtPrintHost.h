// Printing and print preview on QPrinter. The drawing goes to the printer in its
// own device units, unscaled: the origin is the top-left corner of the printable
// area (QPrinter's default, not full page), as a printer's device context has it,
// so the picture sits at the page's top-left, one printer dot per window pixel.
#pragma once

#include <QString>
#include <memory>

#include "framework/View.h"

class QPainter;
class QPrinter;
class QWidget;
class CPrintingDlg;
class CQtProfile;

class CQtPrintHost : public IPrintHost {
public:
    CQtPrintHost();
    ~CQtPrintHost() override;
    CQtPrintHost(const CQtPrintHost&) = delete;
    CQtPrintHost& operator=(const CQtPrintHost&) = delete;

    // The application's printer settings, kept from job to job (Print Setup may
    // change them). Starts as the default printer.
    QPrinter& GetPrinter();

    // For "print to": direct printing goes to this printer. Empty: the default one.
    void SetPrinterName(const QString& strName) { m_strPrinterName = strName; }

    // Where print preview takes and keeps how many pages it shows side by side.
    void SetProfile(CQtProfile* pProfile) { m_pProfile = pProfile; }

    bool PreparePrinting(CView& view, CPrintInfo& info) override;
    void Print(CView& view, CPrintInfo& info) override;
    void Preview(CView& view, CPrintInfo& info) override;

    // Runs one job on printer with the progress box; false when it could not start.
    static bool PrintJob(CView& view, CPrintInfo& info, QPrinter& printer);

private:
    // The page loop of the base view: OnPrepareDC ends it after page 1 when the
    // view set no page count.
    static void PrintPages(CView& view, CPrintInfo& info, QPrinter& printer, QPainter& painter,
                           CPrintingDlg* pBox);
    bool RunPrintDialog(QPrinter& printer);
    static QWidget* DialogParent();

    std::unique_ptr<QPrinter> m_pPrinter;
    QString m_strPrinterName;
    CQtProfile* m_pProfile = nullptr;
};
