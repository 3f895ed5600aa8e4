// Printing and preview through QPrinter: the page as a PDF turned into pixels,
// the progress box, the print dialog, and the failures.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>

#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/MessageBox.h"
#include "framework/qt/PrintingDlg.h"
#include "framework/qt/QtPrintHost.h"
#include "framework/qt/ViewWnd.h"
#include "tests/common/DocState.h"
#include "view/CellsPicture.h"
#include "view/lobuView.h"
#include "view/qt/PictureWriter.h"

namespace {

// Remembers what each paint saw: printing or not, and the progress box's lines.
// Asked to, it presses Cancel as the page starts to render: the click waits in
// the event queue until the render lets events through.
class CProbeView : public CLobuView {
public:
    void OnDraw(CDC* pDC) override {
        CPrintingDlg* pShown = nullptr;
        if (pDC->IsPrinting()) {
            ++nPrinted;
            boxTexts.clear();
            for (QWidget* pTop : QApplication::topLevelWidgets()) {
                auto* pBox = qobject_cast<CPrintingDlg*>(pTop);
                if (!pBox || !pBox->isVisible())
                    continue;
                pShown = pBox;
                for (QLabel* pLabel : pBox->findChildren<QLabel*>())
                    boxTexts << pLabel->text();
            }
        }
        if (pShown && bCancelWhileDrawing) {
            if (auto* pCancel = pShown->findChild<QPushButton*>(QString::number(IDCANCEL))) {
                QMetaObject::invokeMethod(
                    pCancel, [pCancel] { pCancel->click(); }, Qt::QueuedConnection);
                bCancelQueued = true;
            }
        }
        CLobuView::OnDraw(pDC);
        if (pShown)
            bCancelSeenByDraw = pShown->IsCancelled();
    }
    int nPrinted = 0;
    QStringList boxTexts;
    bool bCancelWhileDrawing = false;
    bool bCancelQueued = false;
    bool bCancelSeenByDraw = false;
};

// Closes the next modal dialog of type T with reject() (or accept()), and says
// whether one came.
template <class T> void RejectNextModal(bool* pSeen, bool bAccept = false) {
    QTimer::singleShot(0, [pSeen, bAccept] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (auto* pDlg = qobject_cast<T*>(pModal)) {
            *pSeen = true;
            if (bAccept)
                pDlg->accept();
            else
                pDlg->reject();
        } else if (pModal) {
            pModal->close();
        }
    });
}

bool Run(const QString& program, const QStringList& args, QByteArray* pOut = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (pOut)
        *pOut = p.readAllStandardOutput();
    return true;
}

} // namespace

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void printsThePictureScaledToThePrintableWidth();
    void theExportedPageIsThePrintedPage();
    void printDialogCancelPrintsNothing();
    void printDialogOkPrintsOnePage();
    void directWithoutDefaultPrinterAsksForOne();
    void missingNamedPrinterCannotStart();
    void jobThatCannotStartIsReported();
    void cancelInTheProgressBoxPrintsNothing();
    void cancelWhileThePageRendersAbandonsTheJob();
    void previewDrawsThePageThroughTheView();
    void printsTheCellsWhenTheViewShowsThem();

private:
    void Setup(int nClientWidth, int nClientHeight);
    void AddPoints(std::int32_t nPoints);

    QTemporaryDir m_dir;
    std::unique_ptr<CLobuDoc> m_pDoc;
    std::unique_ptr<CProbeView> m_pView;
    std::unique_ptr<CViewWnd> m_pWnd;
    std::unique_ptr<CQtPrintHost> m_pHost;
    CRecordingMessageHost m_messages;
    IMessageHost* m_pPrevMessages = nullptr;
    IPrintHost* m_pPrevPrint = nullptr;
};

void PrintTest::init() {
    m_pPrevMessages = AfxSetMessageHost(&m_messages);
    m_messages.messages.clear();
    m_pHost = std::make_unique<CQtPrintHost>();
    m_pPrevPrint = AfxSetPrintHost(m_pHost.get());
}

void PrintTest::cleanup() {
    m_pWnd.reset();
    if (m_pDoc && m_pView)
        m_pDoc->RemoveView(m_pView.get());
    m_pView.reset();
    m_pDoc.reset();
    AfxSetPrintHost(m_pPrevPrint);
    m_pHost.reset();
    AfxSetMessageHost(m_pPrevMessages);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// A document with one centroid at (40, 30) linked to points at (80, 30) and
// (40, 70), and a lone centroid at (120, 100), in a window of the given size.
void PrintTest::Setup(int nClientWidth, int nClientHeight) {
    m_pDoc = std::make_unique<CLobuDoc>();
    CLobuDoc& doc = *m_pDoc;
    doc.SetTitle("Lobu1");
    // Made at the window's size.
    SetState(doc, {{{80, 30}, 0}, {{40, 70}, 0}}, {{40, 30}, {120, 100}}, nClientWidth,
             nClientHeight - CLobuView::kStatusHeight);
    doc.m_nStep = 1;
    m_pView = std::make_unique<CProbeView>();
    doc.AddView(m_pView.get());
    m_pWnd = std::make_unique<CViewWnd>(m_pView.get());
    m_pWnd->resize(nClientWidth, nClientHeight);
}

// Spreads nPoints more points over the window, linked to the two centroids in turn.
void PrintTest::AddPoints(std::int32_t nPoints) {
    CLobuDoc& doc = *m_pDoc;
    for (std::int32_t i = 0; i < nPoints; ++i) {
        const CPoint pix(i % 197, (i / 197) % 139);
        doc.m_pPoints.push_back(
            FPoint{static_cast<float>(pix.x), static_cast<float>(doc.m_nAreaHeight - pix.y), i % 2});
        doc.m_pPointPix.push_back(pix);
    }
    doc.m_nPoints = static_cast<std::int32_t>(doc.m_pPoints.size());
}

void PrintTest::printsThePictureScaledToThePrintableWidth() {
    Setup(200, 160);
    const QString pdf = m_dir.filePath("page.pdf");
    QPrinter& printer = m_pHost->GetPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QCOMPARE(printer.resolution(), 1200);

    // Print direct: the file chosen before stands in for the default printer.
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QCOMPARE(m_pView->nPrinted, 1);
    QVERIFY(m_messages.messages.empty());
    QCOMPARE(m_pDoc->m_nHeight, 140); // the window's size, not the page's

    // The progress box was up with the job's lines.
    const QStringList expectedBox = {"Printing", "Lobu1", "on the", "PDF", "to " + pdf, "Page 1"};
    QCOMPARE(m_pView->boxTexts, expectedBox);

    QByteArray info;
    QVERIFY(Run("pdfinfo", {pdf}, &info));
    QVERIFY2(QString::fromUtf8(info).contains(QRegularExpression("\\nPages:\\s+1\\n")), info.constData());

    // The printable area at 150 dots per inch: the window's 200 pixels span its width,
    // one window pixel s dots.
    const int nDpi = 150;
    const QRectF printable = printer.pageRect(QPrinter::Inch);
    const QRectF paper = printer.paperRect(QPrinter::Inch);
    const QPoint origin = ((printable.topLeft() - paper.topLeft()) * nDpi).toPoint();
    const int w = static_cast<int>(printable.width() * nDpi), h = static_cast<int>(printable.height() * nDpi);
    const double s = double(w) / 200;
    const QString png = m_dir.filePath("page");
    QVERIFY(
        Run("pdftoppm", {"-png", "-r", QString::number(nDpi), "-aa", "no", "-aaVector", "no", "-singlefile",
                         "-x", QString::number(origin.x()), "-y", QString::number(origin.y()), "-W",
                         QString::number(w), "-H", QString::number(h), pdf, png}));
    const QImage page = QImage(png + ".png").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(page.size(), QSize(w, h));

    // Colours within a window pixel of where the window's pixels, scaled, put them.
    auto near = [&](int x, int y, QRgb colour) {
        const int r = static_cast<int>(s) + 1;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (page.pixel(static_cast<int>(x * s) + dx, static_cast<int>(y * s) + dy) == colour)
                    return true;
        return false;
    };
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 200),
               white = qRgb(255, 255, 255);
    QVERIFY(near(80, 30, black)); // a point's stroke at its window pixel
    QVERIFY(near(40, 70, black));
    QVERIFY(near(120, 100, red)); // the lone centroid
    QVERIFY(near(60, 30, blue));  // the links
    QVERIFY(near(40, 50, blue));
    QCOMPARE(page.pixel(static_cast<int>(160 * s), static_cast<int>(30 * s)), white);
    QCOMPARE(page.pixel(static_cast<int>(60 * s), static_cast<int>(60 * s)), white);
    // The picture spans the printable width: the centroid, 60% across the window,
    // lies 60% across the page.
    int nRight = 0, nTop = h, nLeft = w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = page.pixel(x, y);
            if (c == red)
                nRight = std::max(nRight, x);
            // The status line: black below the plotting area.
            if (c == black && y >= static_cast<int>(138 * s)) {
                nTop = std::min(nTop, y);
                nLeft = std::min(nLeft, x);
            }
        }
    QVERIFY2(nRight > 0.55 * w, qPrintable(QString("%1 of %2").arg(nRight).arg(w)));
    // The status line under the picture, from its left edge, in the window's size scaled.
    QVERIFY2(nTop >= 140 * s - 2 && nTop < 160 * s, qPrintable(QString::number(nTop)));
    QVERIFY2(nLeft < 10 * s, qPrintable(QString::number(nLeft)));
    // Below the window's height scaled, the page is white but for the status line's
    // further lines: it ends well above the page's foot.
    for (int y = static_cast<int>(220 * s); y < h; y += 7)
        for (int x = 0; x < w; x += 7)
            QVERIFY(page.pixel(x, y) == white);
}

// Export's PDF (and lobu-run --pdf, which draws through it) is the page a print to
// a PDF file gives, pixel for pixel, also where the status line is wider than the window.
void PrintTest::theExportedPageIsThePrintedPage() {
    for (const QSize& client : {QSize(200, 160), QSize(700, 300)}) {
        Setup(client.width(), client.height());
        AddPoints(500);
        const QString printed = m_dir.filePath("printed.pdf"), exported = m_dir.filePath("exported.pdf");
        QPrinter& printer = m_pHost->GetPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
        std::string contents, why;
        QVERIFY2(EncodePicture(*m_pView, PictureFormat::Pdf, contents, why), why.c_str());
        QFile file(exported);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents.data(), static_cast<qint64>(contents.size()));
        file.close();
        QImage pages[2];
        for (int i = 0; i < 2; ++i) {
            const QString png = m_dir.filePath(QString("page%1").arg(i));
            QVERIFY(Run("pdftoppm", {"-png", "-r", "100", "-aa", "no", "-aaVector", "no", "-singlefile",
                                     i == 0 ? printed : exported, png}));
            pages[i] = QImage(png + ".png").convertToFormat(QImage::Format_RGB32);
        }
        QCOMPARE(pages[0].size(), QSize(827, 1170)); // A4 at 100 dots per inch, rounded up
        QCOMPARE(pages[1], pages[0]);
        int nInked = 0;
        for (int y = 0; y < pages[0].height(); ++y)
            for (int x = 0; x < pages[0].width(); ++x)
                nInked += pages[0].pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(nInked > 1000);
        cleanup();
        init();
    }
}

void PrintTest::printDialogCancelPrintsNothing() {
    Setup(200, 160);
    const QString pdf = m_dir.filePath("cancelled.pdf");
    m_pHost->GetPrinter().setOutputFileName(pdf);
    bool bSeen = false;
    RejectNextModal<QPrintDialog>(&bSeen);
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT, nullptr));
    QVERIFY(bSeen);
    QCOMPARE(m_pView->nPrinted, 0);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(m_messages.messages.empty());
}

void PrintTest::printDialogOkPrintsOnePage() {
    Setup(200, 160);
    const QString pdf = m_dir.filePath("accepted.pdf");
    m_pHost->GetPrinter().setOutputFormat(QPrinter::PdfFormat);
    m_pHost->GetPrinter().setOutputFileName(pdf);
    bool bSeen = false;
    RejectNextModal<QPrintDialog>(&bSeen, true);
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT, nullptr));
    QVERIFY(bSeen);
    QCOMPARE(m_pView->nPrinted, 1);
    QVERIFY(QFile::exists(pdf));
    QByteArray info;
    QVERIFY(Run("pdfinfo", {pdf}, &info));
    QVERIFY2(QString::fromUtf8(info).contains(QRegularExpression("\\nPages:\\s+1\\n")), info.constData());
}

void PrintTest::directWithoutDefaultPrinterAsksForOne() {
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer exists here");
    Setup(200, 160);
    m_pHost->GetPrinter().setOutputFileName(QString());
    bool bSeen = false;
    RejectNextModal<QPrintDialog>(&bSeen);
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QVERIFY(bSeen);
    QCOMPARE(m_pView->nPrinted, 0);
}

void PrintTest::missingNamedPrinterCannotStart() {
    Setup(200, 160);
    m_pHost->SetPrinterName("no-such-printer-here");
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QCOMPARE(m_pView->nPrinted, 0);
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Could not start print job."});
}

// The printer is there but the job cannot begin (its output cannot be made): the
// message, no page drawn, no box left.
void PrintTest::jobThatCannotStartIsReported() {
    Setup(200, 160);
    const QString pdf = m_dir.filePath("no-such-folder/job.pdf");
    m_pHost->GetPrinter().setOutputFormat(QPrinter::PdfFormat);
    m_pHost->GetPrinter().setOutputFileName(pdf);
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QCOMPARE(m_pView->nPrinted, 0);
    QCOMPARE(m_messages.Texts(), std::vector<std::string>{"Could not start print job."});
    QVERIFY(!QFile::exists(pdf));
}

// Cancel in the progress box, pressed as the job starts: the job is abandoned
// before its page is drawn, nothing reaches the output, and no failure is reported.
void PrintTest::cancelInTheProgressBoxPrintsNothing() {
    Setup(200, 160);
    const QString pdf = m_dir.filePath("cancelled-in-box.pdf");
    m_pHost->GetPrinter().setOutputFormat(QPrinter::PdfFormat);
    m_pHost->GetPrinter().setOutputFileName(pdf);
    bool bClicked = false;
    QTimer::singleShot(0, [&bClicked] {
        for (QWidget* pTop : QApplication::topLevelWidgets()) {
            auto* pBox = qobject_cast<CPrintingDlg*>(pTop);
            if (!pBox || !pBox->isVisible())
                continue;
            if (auto* pCancel = pBox->findChild<QPushButton*>(QString::number(IDCANCEL))) {
                pCancel->click();
                bClicked = true;
            }
        }
    });
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QVERIFY(bClicked);
    QCOMPARE(m_pView->nPrinted, 0);
    QVERIFY(m_messages.messages.empty());
    QVERIFY2(!QFile::exists(pdf) || QFileInfo(pdf).size() == 0 || !Run("pdfinfo", {pdf}),
             "a cancelled job left a printable document");
    QApplication::processEvents();
    for (QWidget* pTop : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<CPrintingDlg*>(pTop) && pTop->isVisible()));
}

// Cancel pressed while a large page renders: the drawing notices it between its
// pieces of work, the job is abandoned and its file removed, and nothing is
// reported as failed.
void PrintTest::cancelWhileThePageRendersAbandonsTheJob() {
    Setup(200, 160);
    AddPoints(20000);
    const QString pdf = m_dir.filePath("cancelled-while-rendering.pdf");
    m_pHost->GetPrinter().setOutputFormat(QPrinter::PdfFormat);
    m_pHost->GetPrinter().setOutputFileName(pdf);
    m_pView->bCancelWhileDrawing = true;
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QCOMPARE(m_pView->nPrinted, 1);
    QVERIFY(m_pView->bCancelQueued);
    QVERIFY2(m_pView->bCancelSeenByDraw, "the page was drawn to its end without looking at Cancel");
    QVERIFY(m_messages.messages.empty());
    QVERIFY2(!QFile::exists(pdf), "a job cancelled while its page rendered left its file");
    QApplication::processEvents();
    for (QWidget* pTop : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<CPrintingDlg*>(pTop) && pTop->isVisible()));

    // The next job, not cancelled, prints the whole page.
    m_pView->bCancelWhileDrawing = false;
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QCOMPARE(m_pView->nPrinted, 2);
    QVERIFY(!m_pView->bCancelSeenByDraw);
    QVERIFY(Run("pdfinfo", {pdf}));
}

void PrintTest::previewDrawsThePageThroughTheView() {
    Setup(200, 160);
    bool bSeen = false;
    int nPrintedWhileOpen = -1;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        bSeen = true;
        nPrintedWhileOpen = m_pView->nPrinted;
        pDlg->reject();
    });
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_PREVIEW, nullptr));
    QVERIFY(bSeen);
    QVERIFY(nPrintedWhileOpen >= 1);
    QCOMPARE(m_pDoc->m_nHeight, 140);
    QVERIFY(m_messages.messages.empty());
}

// With the cells on the page carries them under the layers, as the window does.
void PrintTest::printsTheCellsWhenTheViewShowsThem() {
    Setup(200, 160);
    // The entries where their pixels are drawn: (40, 30) and (120, 100) on a 140-pixel area.
    m_pDoc->m_pCodebook[0] = FPoint{40.5f, 110.5f, 0};
    m_pDoc->m_pCodebook[1] = FPoint{120.5f, 40.5f, 0};
    m_pView->SetCellsShown(true);
    const QString pdf = m_dir.filePath("cells.pdf");
    QPrinter& printer = m_pHost->GetPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(m_pView->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr));
    QVERIFY(m_messages.messages.empty());

    // The printable area at 150 dots per inch, a window pixel s dots.
    const int nDpi = 150;
    const QRectF printable = printer.pageRect(QPrinter::Inch);
    const QRectF paper = printer.paperRect(QPrinter::Inch);
    const QPoint origin = ((printable.topLeft() - paper.topLeft()) * nDpi).toPoint();
    const int w = static_cast<int>(printable.width() * nDpi), h = static_cast<int>(printable.height() * nDpi);
    const double s = double(w) / 200;
    const QString png = m_dir.filePath("cells");
    QVERIFY(
        Run("pdftoppm", {"-png", "-r", QString::number(nDpi), "-aa", "no", "-aaVector", "no", "-singlefile",
                         "-x", QString::number(origin.x()), "-y", QString::number(origin.y()), "-W",
                         QString::number(w), "-H", QString::number(h), pdf, png}));
    const QImage page = QImage(png + ".png").convertToFormat(QImage::Format_RGB32);
    CCellsPicture cells;
    cells.Compute(m_pDoc->m_pCodebook.data(), 2, 200, 140);
    auto tint = [](int c) {
        const COLORREF cr = CCellsPicture::kPalette[c];
        return qRgb(GetRValue(cr), GetGValue(cr), GetBValue(cr));
    };
    // The middle of a window pixel's square of dots.
    auto at = [&](int x, int y) {
        return page.pixel(static_cast<int>((x + 0.5) * s), static_cast<int>((y + 0.5) * s));
    };
    // Away from the strokes and links, each pixel in its cell's tint; below the window, white.
    QCOMPARE(at(180, 10), tint(cells.ColourAt(180, 10)));
    QCOMPARE(at(10, 130), tint(cells.ColourAt(10, 130)));
    QVERIFY(cells.ColourAt(180, 10) != cells.ColourAt(10, 130));
    QCOMPARE(at(100, 200), qRgb(255, 255, 255));
}

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
