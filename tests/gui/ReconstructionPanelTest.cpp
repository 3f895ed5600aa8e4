// The reconstruction panel: View > Reconstruction shows and hides it, and it comes
// back after a restart; it shows an opened picture and the one the codebook rebuilds,
// checked here pixel for pixel against the error's search written out and the PSNR
// computed here, and follows every step; it saves the rebuilt picture as PNG; for a
// sound it plays the two where there is an audio output and says so where there is
// none; for other data it says what it is for.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/decoders/SoundDecoder.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "resources/resource.h"

using namespace shelltest;

namespace {

CReconstructionPanel& Panel() {
    return CRunningApp::Frame()->m_wndReconstruction;
}

const QString kItem = QStringLiteral("&Reconstruction");

void ShowPanel(CRunningApp& app) {
    QAction* pItem = app.MenuItem("&View", kItem);
    QVERIFY(pItem && pItem->isEnabled());
    pItem->trigger();
    app.Settle();
    QTRY_VERIFY(Panel().isVisible());
}

void Open(CRunningApp& app, const QString& path) {
    app.files.answers.push_back(path.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
}

// A 30 by 20 picture of soft stripes, its last column odd.
QImage Stripes() {
    QImage image(31, 20, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = static_cast<int>(127 + 100 * std::sin(x / 3.0 + y / 5.0));
            image.setPixelColor(x, y, QColor(v, (v + 40) % 256, 255 - v));
        }
    return image;
}

int Grey(const QColor& c) {
    return (299 * c.red() + 587 * c.green() + 114 * c.blue() + 500) / 1000;
}

// The picture rebuilt from the document's codebook as written out here: each pair
// the first entry at the least double-precision distance, its coordinates floored.
QImage Expected(const QImage& picture, const CLobuDoc& doc, double& psnr) {
    QImage out(picture.width() / 2 * 2, picture.height(), QImage::Format_Grayscale8);
    double noise = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x + 1 < picture.width(); x += 2) {
            const double a = Grey(picture.pixelColor(x, y)) + 0.5,
                         b = Grey(picture.pixelColor(x + 1, y)) + 0.5;
            double best = 100000.0;
            int k = -1;
            for (int i = 0; i < doc.m_nCentroids; ++i) {
                const double dx = a - doc.m_pCodebook[i].x, dy = b - doc.m_pCodebook[i].y;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < best) {
                    best = d;
                    k = i;
                }
            }
            const int ra = std::clamp(static_cast<int>(std::floor(doc.m_pCodebook[k].x)), 0, 255);
            const int rb = std::clamp(static_cast<int>(std::floor(doc.m_pCodebook[k].y)), 0, 255);
            out.scanLine(y)[x] = static_cast<uchar>(ra);
            out.scanLine(y)[x + 1] = static_cast<uchar>(rb);
            noise += (a - 0.5 - ra) * (a - 0.5 - ra) + (b - 0.5 - rb) * (b - 0.5 - rb);
        }
    psnr = 10 * std::log10(255.0 * 255.0 / (noise / (out.width() * out.height())));
    return out;
}

bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qGray(a.pixel(x, y)) != qGray(b.pixel(x, y)))
                return false;
    return true;
}

} // namespace

class ReconstructionPanelTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { VerifyNoWindowsLeft(); }
    void viewMenuShowsAndHidesIt();
    void showsThePictureRebuiltAtEveryStep();
    void savesTheRebuiltPictureAsPng();
    void aSoundIsPlayedOrTheMissingOutputSaid();
    void otherDataIsToldWhatThePanelIsFor();
    void shownAgainAfterARestart();
};

void ReconstructionPanelTest::viewMenuShowsAndHidesIt() {
    CRunningApp app;
    QVERIFY(app.Started());
    QVERIFY(Panel().isHidden());
    // After the Parts' items and the curve's, in the View menu of a document window.
    QStringList items;
    for (QAction* a : app.Popup("&View")->actions())
        if (!a->isSeparator())
            items << a->text();
    QVERIFY(items.contains(kItem));
    QVERIFY(items.indexOf(QStringLiteral("Large &markers")) < items.indexOf(kItem));
    QVERIFY(items.indexOf(QStringLiteral("Distortion &curve\tCtrl+G")) < items.indexOf(kItem));
    ShowPanel(app);
    QCOMPARE(app.Frame()->dockWidgetArea(&Panel()), Qt::RightDockWidgetArea);
    QAction* pItem = app.MenuItem("&View", kItem);
    QVERIFY(pItem->isChecked());
    QCOMPARE(pItem->statusTip(), Str(ID_VIEW_RECONSTRUCTION).section('\n', 0, 0));
    pItem->trigger();
    app.Settle();
    QVERIFY(Panel().isHidden());
    QVERIFY(!app.MenuItem("&View", kItem)->isChecked());
}

void ReconstructionPanelTest::showsThePictureRebuiltAtEveryStep() {
    QTemporaryDir dir;
    const QString path = dir.filePath("stripes.png");
    const QImage picture = Stripes();
    QVERIFY(picture.save(path, "PNG"));
    CRunningApp app;
    QVERIFY(app.Started());
    ShowPanel(app);
    Open(app, path);
    QCOMPARE(app.Active()->windowTitle(), QString("stripes.png"));
    // Before the first step: the picture alone, its even width.
    QCOMPARE(Panel().GetOriginal().size(), QSize(30, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            QCOMPARE(qGray(Panel().GetOriginal().pixel(x, y)), Grey(picture.pixelColor(x, y)));
    QVERIFY(Panel().GetRebuilt().isNull());
    QVERIFY(Panel().GetNote().contains("No codebook yet"));
    for (int step = 1; step <= 5; ++step) {
        app.Key(Qt::Key_C, Qt::ControlModifier);
        double psnr = 0;
        const QImage expected = Expected(picture, *CRunningApp::ActiveDoc(), psnr);
        QVERIFY2(SamePixels(Panel().GetRebuilt(), expected), qPrintable(QString("step %1").arg(step)));
        const int nEntries = 1 << (step - 1);
        const QString figures = Panel().GetFigures();
        QVERIFY2(figures.startsWith(QString("K = %1 ").arg(nEntries)), qPrintable(figures));
        QVERIFY2(figures.contains(QString(" %1 bits per pixel").arg((step - 1) / 2.0)), qPrintable(figures));
        if (step > 1)
            QVERIFY2(figures.contains(QString("compression %1 : 1").arg(8 / ((step - 1) / 2.0), 0, 'f', 2)),
                     qPrintable(figures));
        QVERIFY2(figures.contains(QString("PSNR %1 dB").arg(psnr, 0, 'f', 2)), qPrintable(figures));
    }
    // A Lloyd iteration moves the codebook without a step: the panel follows it too.
    const QImage beforeIteration = Panel().GetRebuilt();
    app.Key(Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nIteration, 1);
    double psnr = 0;
    const QImage iterated = Expected(picture, *CRunningApp::ActiveDoc(), psnr);
    QVERIFY(!SamePixels(iterated, beforeIteration));
    QVERIFY(SamePixels(Panel().GetRebuilt(), iterated));
    QVERIFY(Panel().GetFigures().contains(QString("PSNR %1 dB").arg(psnr, 0, 'f', 2)));
    // Own size or fitted to the panel.
    auto* pRebuiltLabel = Panel().findChild<QLabel*>("Rebuilt");
    Panel().SetFitted(false);
    QCOMPARE(pRebuiltLabel->pixmap().size(), QSize(30, 20));
    Panel().SetFitted(true);
    QVERIFY(pRebuiltLabel->pixmap().width() > 30);
    // Another window's experiment is followed, and this one's again.
    app.Key(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(Panel().GetOriginal().isNull());
    QVERIFY(Panel().GetNote().contains("not on a picture or a sound"));
}

void ReconstructionPanelTest::savesTheRebuiltPictureAsPng() {
    QTemporaryDir dir;
    const QString path = dir.filePath("stripes.png"), saved = dir.filePath("rebuilt.png");
    QVERIFY(Stripes().save(path, "PNG"));
    CRunningApp app;
    QVERIFY(app.Started());
    ShowPanel(app);
    Open(app, path);
    for (int s = 0; s < 4; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    app.files.answers.push_back(saved.toStdString());
    Panel().OnSaveRebuilt();
    app.Settle();
    QCOMPARE(QString::fromStdString(app.files.seen.back().proposed), QString("stripes.png-rebuilt.png"));
    QVERIFY(app.messages.messages.empty());
    QVERIFY(SamePixels(QImage(saved), Panel().GetRebuilt()));
    // A name that cannot be written is told, and nothing is left.
    app.files.answers.push_back(dir.filePath("missing/x.png").toStdString());
    Panel().OnSaveRebuilt();
    app.Settle();
    QCOMPARE(app.messages.messages.size(), 1u);
    QVERIFY(QString::fromStdString(app.messages.messages[0].text).startsWith("Cannot write"));
    QVERIFY(!QFile::exists(dir.filePath("missing/x.png")));
    // Nor is the picture opened replaced, named as it is or through a link.
    QVERIFY(QFile::link(path, dir.filePath("link.png")));
    for (const QString& name : {path, dir.filePath("link.png")}) {
        app.messages.messages.clear();
        app.files.answers.push_back(name.toStdString());
        Panel().OnSaveRebuilt();
        app.Settle();
        QCOMPARE(app.messages.messages.size(), 1u);
        QVERIFY2(QString::fromStdString(app.messages.messages[0].text)
                     .endsWith("it is the input, which the output would replace."),
                 app.messages.messages[0].text.c_str());
        QVERIFY(SamePixels(QImage(path), Stripes()));
    }
}

void ReconstructionPanelTest::aSoundIsPlayedOrTheMissingOutputSaid() {
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 4000; ++i)
        samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i / 9.0)));
    std::string bytes, error;
    QVERIFY(SoundDecoder::WriteSound(samples, 8000, bytes, error));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    CRunningApp app;
    QVERIFY(app.Started());
    ShowPanel(app);
    Open(app, path);
    for (int s = 0; s < 4; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(Panel().GetOriginal().isNull());
    QVERIFY(Panel().GetPlayOriginal()->isVisible() && Panel().GetPlayRebuilt()->isVisible());
    QCOMPARE(Panel().GetPlayRebuilt()->isEnabled(), Panel().CanPlay());
    QCOMPARE(Panel().GetNote().contains("This machine has no audio output"), !Panel().CanPlay());
    QVERIFY2(Panel().GetFigures().startsWith("K = 8    1.5 bits per sample    compression 5.33 : 1"),
             qPrintable(Panel().GetFigures()));
    QVERIFY(Panel().GetFigures().contains("SNR "));
}

void ReconstructionPanelTest::otherDataIsToldWhatThePanelIsFor() {
    CRunningApp app;
    QVERIFY(app.Started());
    ShowPanel(app);
    QVERIFY(Panel().GetNote().contains("not on a picture or a sound"));
    QVERIFY(Panel().GetFigures().isEmpty());
    QVERIFY(!Panel().GetPlayOriginal()->isVisible());
}

void ReconstructionPanelTest::shownAgainAfterARestart() {
    {
        CRunningApp app;
        QVERIFY(app.Started());
        ShowPanel(app);
        theApp.SaveStdProfileSettings();
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QTRY_VERIFY(Panel().isVisible());
        app.MenuItem("&View", kItem)->trigger();
        app.Settle();
        QTRY_VERIFY(!Panel().isVisible());
        theApp.SaveStdProfileSettings();
    }
    CRunningApp app;
    QVERIFY(app.Started());
    app.Settle();
    QVERIFY(!Panel().isVisible());
}

QTEST_MAIN(ReconstructionPanelTest)
#include "ReconstructionPanelTest.moc"
