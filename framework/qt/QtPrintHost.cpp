#include "framework/qt/QtPrintHost.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <functional>
#include <memory>

#include "framework/AfxIds.h"
#include "framework/Document.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/qt/PrintingDlg.h"
#include "framework/qt/QtDC.h"
#include "framework/qt/QtProfile.h"
#include "framework/qt/Translation.h"
#include "framework/qt/ViewWnd.h"

namespace {

bool PrinterExists(const QString& strName) {
    return !strName.isEmpty() && !QPrinterInfo::printerInfo(strName).isNull();
}

// The window under a dialog or the progress box takes the keyboard back when it
// closes, also where no window manager hands it back.
class CGiveKeyboardBack {
public:
    explicit CGiveKeyboardBack(QWidget* pOwner) : m_pOwner(pOwner ? pOwner->window() : nullptr) {}
    ~CGiveKeyboardBack() {
        // A window kept off the screen (printing from the command line) takes nothing.
        if (m_pOwner && m_pOwner->isVisible() && !m_pOwner->testAttribute(Qt::WA_DontShowOnScreen))
            m_pOwner->activateWindow();
    }
    CGiveKeyboardBack(const CGiveKeyboardBack&) = delete;
    CGiveKeyboardBack& operator=(const CGiveKeyboardBack&) = delete;

private:
    QPointer<QWidget> m_pOwner;
};

// The window a view lives in, where it has one on screen; else the active window.
QWidget* ViewOwner(const CView& view) {
    if (auto* pWnd = dynamic_cast<QWidget*>(view.GetWindow()))
        return pWnd->window();
    return QApplication::activeWindow();
}

// Qt's dialog opens the output file it is given to see that it can be written: a
// named pipe without a reader would hold it there for good, and a device is no
// file to print to. While such a name stands in the dialog, OK is refused.
void RefuseOutputsThatAreNoFiles(QPrintDialog& dlg) {
    auto* pEdit = dlg.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* pButtons = dlg.findChild<QDialogButtonBox*>();
    QPushButton* pOk = pButtons ? pButtons->button(QDialogButtonBox::Ok) : nullptr;
    if (!pEdit || !pOk)
        return;
    const auto pRefusing = std::make_shared<bool>(false);
    auto check = [pEdit, pOk, pRefusing] {
        const QFileInfo info(pEdit->text());
        const bool bRefuse = pEdit->isEnabled() && info.exists() && !info.isFile() && !info.isDir();
        if (bRefuse == *pRefusing)
            return;
        *pRefusing = bRefuse;
        pOk->setEnabled(!bRefuse);
        pEdit->setToolTip(bRefuse ? AfxTrQ("Print", "%1 is not a regular file.").arg(info.absoluteFilePath())
                                  : QString());
    };
    QObject::connect(pEdit, &QLineEdit::textChanged, pOk, check);
    // The name counts only while printing to a file is chosen.
    class CEnabledWatch : public QObject {
    public:
        CEnabledWatch(QObject* pParent, std::function<void()> fn) : QObject(pParent), m_fn(std::move(fn)) {}
        ~CEnabledWatch() override = default;
        bool eventFilter(QObject*, QEvent* pEvent) override {
            if (pEvent->type() == QEvent::EnabledChange)
                m_fn();
            return false;
        }

    private:
        std::function<void()> m_fn;
    };
    pEdit->installEventFilter(new CEnabledWatch(pEdit, check));
    check();
}

QString DocumentName(const CView& view) {
    const CDocument* pDoc = view.GetDocument();
    return pDoc ? QString::fromStdString(pDoc->GetTitle()) : QString();
}

} // namespace

CQtPrintHost::CQtPrintHost() = default;
CQtPrintHost::~CQtPrintHost() = default;

QPrinter& CQtPrintHost::GetPrinter() {
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

QWidget* CQtPrintHost::DialogParent() {
    return QApplication::activeWindow();
}

bool CQtPrintHost::RunPrintDialog(QPrinter& printer) {
    const CGiveKeyboardBack giveBack(DialogParent());
    QPrintDialog dlg(&printer, DialogParent());
    // One page is all there is: no ranges, no selection.
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dlg.setMinMax(1, 1);
    RefuseOutputsThatAreNoFiles(dlg);
    return dlg.exec() == QDialog::Accepted;
}

bool CQtPrintHost::PreparePrinting(CView&, CPrintInfo& info) {
    QPrinter& printer = GetPrinter();
    if (info.m_bPreview)
        return true; // the preview takes the current settings without a dialog
    if (!info.m_bDirect)
        return RunPrintDialog(printer);

    if (!m_strPrinterName.isEmpty()) {
        if (!PrinterExists(m_strPrinterName)) {
            AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
            return false;
        }
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(m_strPrinterName);
        return true;
    }
    // Direct: the printer at hand (the default one, or a file chosen before);
    // the dialog only when there is none.
    if (!printer.outputFileName().isEmpty() || PrinterExists(printer.printerName()))
        return true;
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull()) {
        printer.setPrinterName(defaultPrinter.printerName());
        return true;
    }
    return RunPrintDialog(printer);
}

void CQtPrintHost::Print(CView& view, CPrintInfo& info) {
    if (!PrintJob(view, info, GetPrinter()))
        AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
}

bool CQtPrintHost::PrintJob(CView& view, CPrintInfo& info, QPrinter& printer) {
    const QString strDocName = DocumentName(view);
    printer.setDocName(strDocName);
    printer.setFullPage(false);

    const QString strFile = printer.outputFileName();
    QString strPrinter = printer.printerName();
    QString strPort;
    if (!strFile.isEmpty()) {
        if (strPrinter.isEmpty())
            strPrinter = QStringLiteral("PDF");
        strPort = QString::fromStdString(AfxFormatString1(AFX_IDS_PRINTTOFILE, strFile.toStdString()));
    } else {
        const QString strLocation = QPrinterInfo::printerInfo(strPrinter).location();
        strPort = QString::fromStdString(AfxFormatString1(
            AFX_IDS_PRINTONPORT, (strLocation.isEmpty() ? strPrinter : strLocation).toStdString()));
    }

    // Just after the print dialog, no window may be active yet: the view's own
    // window is the one to return to.
    const CGiveKeyboardBack giveBack(ViewOwner(view));
    CPrintingDlg box(strDocName, strPrinter, strPort, DialogParent());
    box.show();
    QApplication::processEvents();
    // Qt cannot take back a job once begun (ending it sends what it holds, an empty
    // page at least): a Cancel pressed by now leaves the printer alone.
    if (box.IsCancelled())
        return true;

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PrintPages(view, info, printer, painter, &box);
    painter.end();
    // Cancelled after the job began, before or while its page was drawn: a file
    // holds no page worth keeping.
    if (box.IsCancelled() && !strFile.isEmpty())
        QFile::remove(strFile);
    return true;
}

void CQtPrintHost::PrintPages(CView& view, CPrintInfo& info, QPrinter& printer, QPainter& painter,
                              CPrintingDlg* pBox) {
    // The window's picture fills the printable width (or height), as it looks on
    // screen, at any printer's resolution.
    CRect extent;
    {
        CQtDC probe(painter, true, true);
        extent = view.GetPageExtent(&probe);
    }
    CQtDC::ScaleToPage(painter, extent.Width(), extent.Height(), printer.width(), printer.height());
    CQtDC dc(painter, true, true);
    // The drawing asks between its pieces of work, so Cancel is seen while a
    // large page renders, not only between pages.
    if (pBox)
        dc.SetAbortProc([pBox] {
            QApplication::processEvents();
            return !pBox->IsCancelled();
        });
    view.OnBeginPrinting(&dc, &info);
    for (UINT nPage = info.m_nMinPage; info.m_nMaxPage == 0 || nPage <= info.m_nMaxPage; ++nPage) {
        info.m_nCurPage = nPage;
        view.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        if (pBox) {
            pBox->SetPage(nPage);
            QApplication::processEvents();
            if (pBox->IsCancelled()) {
                printer.abort();
                break;
            }
        }
        if (nPage != info.m_nMinPage)
            printer.newPage();
        try {
            view.OnPrint(&dc, &info);
        } catch (...) {
            // As on screen, a failure while drawing is dropped; the page counts as done.
        }
        if (pBox && pBox->IsCancelled()) {
            // Qt's PDF and print-server engines refuse to abort: a printer still
            // gets the part drawn so far; a file is removed once the job ends.
            printer.abort();
            break;
        }
    }
    view.OnEndPrinting(&dc, &info);
}

void CQtPrintHost::Preview(CView& view, CPrintInfo& info) {
    QPrinter& printer = GetPrinter();
    if (!printer.isValid()) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    const CGiveKeyboardBack giveBack(ViewOwner(view));
    QPrintPreviewDialog dlg(&printer, DialogParent());
    dlg.setWindowTitle(QString::fromStdString(AfxLoadString(AFX_IDS_APP_TITLE)));
    bool bFailed = false;
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* pPrinter) {
        QPainter painter;
        if (!painter.begin(pPrinter)) {
            bFailed = true;
            return;
        }
        CPrintInfo pageInfo = info;
        PrintPages(view, pageInfo, *pPrinter, painter, nullptr);
    });
    // One or two pages side by side, as the last preview left it (one when not set).
    auto* pWidget = dlg.findChild<QPrintPreviewWidget*>();
    if (pWidget && m_pProfile) {
        if (m_pProfile->GetPreviewPages() == 2)
            pWidget->setFacingPagesViewMode();
        else
            pWidget->setSinglePageViewMode();
    }
    dlg.exec();
    if (pWidget && m_pProfile) {
        if (pWidget->viewMode() == QPrintPreviewWidget::SinglePageView)
            m_pProfile->SetPreviewPages(1);
        else if (pWidget->viewMode() == QPrintPreviewWidget::FacingPagesView)
            m_pProfile->SetPreviewPages(2);
    }
    if (bFailed)
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
}
