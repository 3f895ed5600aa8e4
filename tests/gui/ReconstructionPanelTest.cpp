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
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/decoders/SoundDecoder.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "platform/System.h"
#include "resources/resource.h"
#include "tests/unit/PlayedMachine.h"

using namespace shelltest;

namespace {

// Asks the frame again at each call, because shownAgainAfterARestart runs three applications in
// turn. The reference is good only while the CRunningApp it came from lives, so don't keep it
// across two of them.
CReconstructionPanel& Panel() {
    return CRunningApp::Frame()->m_wndReconstruction;
}

// Compared as a whole string in the menu's list, so the ampersand of the mnemonic counts.
const QString kItem = QStringLiteral("&Reconstruction");

// The item is a toggle, so call this only while the panel is hidden; on a visible panel it would
// hide it. A check that fails in here leaves only this helper, and the calling test goes on.
void ShowPanel(CRunningApp& app) {
    QAction* pItem = app.MenuItem("&View", kItem);
    QVERIFY(pItem && pItem->isEnabled());
    pItem->trigger();
    app.Settle();
    QTRY_VERIFY(Panel().isVisible());
}

// The name is queued before the key is sent, so that the file dialog Ctrl+O brings up finds its
// answer waiting.
void Open(CRunningApp& app, const QString& path) {
    app.files.answers.push_back(path.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
}

// A 30 by 20 picture of soft stripes, its last column odd.
QImage Stripes() {
    // The width 31 is odd on purpose: pixels are coded in pairs along a row, so the last column
    // has no partner and 30 columns are left to rebuild.
    QImage image(31, 20, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // v runs from 27 to 227, so red and blue stay within a byte. Green wraps round: v =
            // 227 gives 267 % 256 = 11, which makes the three channels differ and puts the grey
            // conversion to the test.
            const int v = static_cast<int>(127 + 100 * std::sin(x / 3.0 + y / 5.0));
            image.setPixelColor(x, y, QColor(v, (v + 40) % 256, 255 - v));
        }
    return image;
}

// The weights add up to 1000 and the 500 rounds to nearest. For the colour (27, 67, 228) the sum
// is 73394, and 73894 / 1000 gives 73. qGray weighs the channels differently, so it agrees with
// this only on pixels that are grey already.
int Grey(const QColor& c) {
    return (299 * c.red() + 587 * c.green() + 114 * c.blue() + 500) / 1000;
}

// The picture rebuilt from the document's codebook as written out here: each pair
// the first entry at the least double-precision distance, its coordinates floored.
QImage Expected(const QImage& picture, const CLobuDoc& doc, double& psnr) {
    // The integer division drops an odd last column: 31 / 2 * 2 = 30.
    QImage out(picture.width() / 2 * 2, picture.height(), QImage::Format_Grayscale8);
    double noise = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x + 1 < picture.width(); x += 2) {
            // The half puts each grey level in the middle of its unit cell, to be measured against
            // the codebook's coordinates; it is taken off again where the noise is summed.
            const double a = Grey(picture.pixelColor(x, y)) + 0.5,
                         b = Grey(picture.pixelColor(x + 1, y)) + 0.5;
            // Above any distance within a square of side 256, which is at most about 362, so the
            // first entry always replaces it there. The codebook must hold at least one entry, as
            // k is used as an index after the loop: call this after the first step.
            double best = 100000.0;
            int k = -1;
            for (int i = 0; i < doc.m_nCentroids; ++i) {
                const double dx = a - doc.m_pCodebook[i].x, dy = b - doc.m_pCodebook[i].y;
                const double d = std::sqrt(dx * dx + dy * dy);
                // Strictly less, so that of two entries equally near the one with the lower index
                // is kept.
                if (d < best) {
                    best = d;
                    k = i;
                }
            }
            // Floored before the clamp: 127.9 becomes 127, and a coordinate below 0 ends at 0.
            const int ra = std::clamp(static_cast<int>(std::floor(doc.m_pCodebook[k].x)), 0, 255);
            const int rb = std::clamp(static_cast<int>(std::floor(doc.m_pCodebook[k].y)), 0, 255);
            out.scanLine(y)[x] = static_cast<uchar>(ra);
            out.scanLine(y)[x + 1] = static_cast<uchar>(rb);
            // The noise is taken between whole grey levels: a pixel of 100 rebuilt as 97 adds 9.
            noise += (a - 0.5 - ra) * (a - 0.5 - ra) + (b - 0.5 - rb) * (b - 0.5 - rb);
        }
    // The mean is over the pixels rebuilt, without the odd column. A mean square of 65.025 would
    // give 65025 / 65.025 = 1000, which is 30 dB.
    psnr = 10 * std::log10(255.0 * 255.0 / (noise / (out.width() * out.height())));
    return out;
}

// Compares grey values, not formats, so a grey picture read back from a PNG can equal one held in
// memory. Two pictures of different colours but equal grey count as the same.
bool SamePixels(const QImage& a, const QImage& b) {
    // Checked first, as the loops read b at a's coordinates. It also tells a null picture from a
    // real one.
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
    // Qt Test calls this after each test function and each data row. The CRunningApp of a test is
    // a local, so it is already destroyed by then.
    void cleanup() { VerifyNoWindowsLeft(); }
    void viewMenuShowsAndHidesIt();
    void showsThePictureRebuiltAtEveryStep();
    void savesTheRebuiltPictureAsPng();
    void aSoundIsPlayedOrTheMissingOutputSaid();
    void otherDataIsToldWhatThePanelIsFor();
    void shownAgainAfterARestart();
    // Not a test itself: Qt Test pairs it by the suffix _data with the slot below and runs that
    // once for each row, so the two must be renamed together.
    void aSoundIsToldAgainstItsOwnBits_data();
    void aSoundIsToldAgainstItsOwnBits();
    void theDifferenceAndTheSizesOfAPicture();
    void tooLargeForTheMemoryIsRefusedAndTheWindowLives();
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
    // The text after the tab is the shortcut and belongs to the string compared.
    QVERIFY(items.indexOf(QStringLiteral("Distortion &curve\tCtrl+G")) < items.indexOf(kItem));
    ShowPanel(app);
    QCOMPARE(app.Frame()->dockWidgetArea(&Panel()), Qt::RightDockWidgetArea);
    QAction* pItem = app.MenuItem("&View", kItem);
    QVERIFY(pItem->isChecked());
    // The resource string holds several parts divided by line breaks, and the status tip is the
    // first.
    QCOMPARE(pItem->statusTip(), Str(ID_VIEW_RECONSTRUCTION).section('\n', 0, 0));
    // The same item a second time: the toggle now hides the panel and takes its check mark away.
    pItem->trigger();
    app.Settle();
    QVERIFY(Panel().isHidden());
    QVERIFY(!app.MenuItem("&View", kItem)->isChecked());
}

// The panel is shown before the picture is opened, so everything it displays here it has to pick
// up by following the document.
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
    // The panel's picture is grey, where qGray returns the level itself, so it can be held against
    // Grey of the coloured source. PNG loses nothing, so the picture in memory stands for the
    // file.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            QCOMPARE(qGray(Panel().GetOriginal().pixel(x, y)), Grey(picture.pixelColor(x, y)));
    QVERIFY(Panel().GetRebuilt().isNull());
    QVERIFY(Panel().GetNote().contains("No codebook yet"));
    // The codebook doubles with each step: 1 entry after the first, 16 after the fifth.
    for (int step = 1; step <= 5; ++step) {
        app.Key(Qt::Key_C, Qt::ControlModifier);
        double psnr = 0;
        // Worked out after the key, from the codebook the step has just left in the document.
        const QImage expected = Expected(picture, *CRunningApp::ActiveDoc(), psnr);
        QVERIFY2(SamePixels(Panel().GetRebuilt(), expected), qPrintable(QString("step %1").arg(step)));
        const int nEntries = 1 << (step - 1);
        const QString figures = Panel().GetFigures();
        // The space after the number keeps K = 1 from matching K = 16.
        QVERIFY2(figures.startsWith(QString("K = %1 ").arg(nEntries)), qPrintable(figures));
        // An entry's index codes two pixels, so a pixel costs half its bits. At step 4, 8 entries
        // take 3 bits a pair, 1.5 bits a pixel, and the compression is 8 / 1.5 = 5.33.
        QVERIFY2(figures.contains(QString(" %1 bits per pixel").arg((step - 1) / 2.0)), qPrintable(figures));
        // The single entry of step 1 costs 0 bits, and the ratio would divide by zero.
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
    // Makes sure the iteration changed the picture; otherwise a panel that had not been refreshed
    // would pass the next check too.
    QVERIFY(!SamePixels(iterated, beforeIteration));
    QVERIFY(SamePixels(Panel().GetRebuilt(), iterated));
    QVERIFY(Panel().GetFigures().contains(QString("PSNR %1 dB").arg(psnr, 0, 'f', 2)));
    // Own size or fitted to the panel.
    auto* pRebuiltLabel = Panel().findChild<QLabel*>("Rebuilt");
    Panel().SetFitted(false);
    QCOMPARE(pRebuiltLabel->pixmap().size(), QSize(30, 20));
    Panel().SetFitted(true);
    QVERIFY(pRebuiltLabel->pixmap().width() > 30);
    // Fitted, the pictures grow with the panel the user widens.
    app.Frame()->resize(1600, 1000);
    // The frame is widened first, so that the docks have room for both widths asked for, 400 and
    // then 1100. The width measured at 400 is what the second must exceed.
    app.Frame()->resizeDocks({&Panel()}, {400}, Qt::Horizontal);
    app.Settle();
    QTRY_VERIFY(pRebuiltLabel->pixmap().width() > 30);
    const int nNarrow = pRebuiltLabel->pixmap().width();
    app.Frame()->resizeDocks({&Panel()}, {1100}, Qt::Horizontal);
    app.Settle();
    QTRY_VERIFY(pRebuiltLabel->pixmap().width() > nNarrow);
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
    // Four steps give a codebook of 8 entries, so there is a rebuilt picture to save.
    for (int s = 0; s < 4; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    app.files.answers.push_back(saved.toStdString());
    Panel().OnSaveRebuilt();
    app.Settle();
    // The proposal is the whole name of the opened file, its extension included, with a suffix
    // added.
    QCOMPARE(QString::fromStdString(app.files.seen.back().proposed), QString("stripes.png-rebuilt.png"));
    QVERIFY(app.messages.messages.empty());
    // Read back from the disk, so it is the file written that is checked and not the panel's copy.
    QVERIFY(SamePixels(QImage(saved), Panel().GetRebuilt()));
    // A name that cannot be written is told, and nothing is left.
    app.files.answers.push_back(dir.filePath("missing/x.png").toStdString());
    Panel().OnSaveRebuilt();
    app.Settle();
    // Exactly one box, which also shows that the successful save before it left none.
    QCOMPARE(app.messages.messages.size(), 1u);
    QVERIFY(QString::fromStdString(app.messages.messages[0].text).startsWith("Cannot write"));
    QVERIFY(!QFile::exists(dir.filePath("missing/x.png")));
    // Nor is the picture opened replaced, named as it is or through a link.
    QVERIFY(QFile::link(path, dir.filePath("link.png")));
    for (const QString& name : {path, dir.filePath("link.png")}) {
        // Cleared on each pass, so that the count of one and the first message belong to the name
        // being tried.
        app.messages.messages.clear();
        app.files.answers.push_back(name.toStdString());
        Panel().OnSaveRebuilt();
        app.Settle();
        QCOMPARE(app.messages.messages.size(), 1u);
        QVERIFY2(QString::fromStdString(app.messages.messages[0].text)
                     .endsWith("it is the input, which the output would replace."),
                 app.messages.messages[0].text.c_str());
        // The input is read again from the disk. Had the rebuilt picture replaced it, the sizes
        // alone would differ: 30 columns against 31.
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
        // The block closes the file at its end, so all the bytes are on the disk before the
        // application opens it.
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
    // Both buttons are shown with or without an audio output; only whether they are enabled
    // depends on it.
    QVERIFY(Panel().GetPlayOriginal()->isVisible() && Panel().GetPlayRebuilt()->isVisible());
    // Held against CanPlay and not against a fixed answer, so the test passes on machines with
    // sound and without. The note must appear in exactly the other case.
    QCOMPARE(Panel().GetPlayRebuilt()->isEnabled(), Panel().CanPlay());
    QCOMPARE(Panel().GetNote().contains("This machine has no audio output"), !Panel().CanPlay());
    // Four steps give 8 entries: 3 bits for a pair of samples, 1.5 for one, and 16 / 1.5 = 10.67.
    QVERIFY2(Panel().GetFigures().startsWith(
                 "K = 8    1.5 bits per sample    compression 10.67 : 1 against 16 bits"),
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

// Three runs: the first saves the panel shown, the second finds it shown and saves it hidden, the
// third finds it hidden. Each block destroys its application before the next one starts, as a
// restart would.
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
        // Nothing here has touched the menu yet, so the panel can be visible only from the saved
        // settings.
        QTRY_VERIFY(Panel().isVisible());
        app.MenuItem("&View", kItem)->trigger();
        app.Settle();
        QTRY_VERIFY(!Panel().isVisible());
        theApp.SaveStdProfileSettings();
    }
    CRunningApp app;
    QVERIFY(app.Started());
    app.Settle();
    // Checked after settling, not by polling: waiting for a panel to be hidden would succeed at
    // once, before it had the time to appear.
    QVERIFY(!Panel().isVisible());
}

namespace {

// A mono PCM WAV of 8 or 16 bits written out here, byte by byte.
QByteArray Wav(const std::vector<std::int16_t>& samples, int nBits) {
    QByteArray data;
    for (std::int16_t s : samples) {
        if (nBits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128
            // and 32767 becomes 255.
            data.append(static_cast<char>(static_cast<std::uint8_t>(s / 256 + 128)));
        } else {
            // 16-bit samples are signed, with the low byte first: 0x1234 is written as 34 12.
            data.append(static_cast<char>(s & 0xFF));
            data.append(static_cast<char>((s >> 8) & 0xFF));
        }
    }
    // Appends the n low bytes of v, the lowest first: 8000 in 4 bytes is 40 1F 00 00.
    auto le = [](QByteArray& b, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    QByteArray out("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of the 44-byte header
    // remain, plus the data. 3000 samples of 16 bits give 6036.
    le(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out.append("WAVEfmt ");
    // The format chunk has 16 bytes: format 1 for PCM, 1 channel, the rate, bytes per second,
    // bytes per sample frame and bits per sample. Their order and widths are fixed by the format.
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, 8000, 4);
    // 16000 bytes a second at 16 bits, 8000 at 8.
    le(out, static_cast<std::uint32_t>(8000 * nBits / 8), 4);
    le(out, static_cast<std::uint32_t>(nBits / 8), 2);
    le(out, static_cast<std::uint32_t>(nBits), 2);
    out.append("data");
    le(out, static_cast<std::uint32_t>(data.size()), 4);
    return out + data;
}

} // namespace

void ReconstructionPanelTest::aSoundIsToldAgainstItsOwnBits_data() {
    // The column names and types must match the QFETCH lines of the test.
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("figures");
    // 32 entries code a pair in 5 bits: 2.5 bits a sample.
    QTest::newRow("16-bit WAV") << 16
                                << "K = 32    2.5 bits per sample    compression 6.40 : 1 against 16 bits";
    // The codebook costs the same for both files; only the width of the source's samples changes:
    // 16 / 2.5 = 6.40 and 8 / 2.5 = 3.20.
    QTest::newRow("8-bit WAV") << 8 << "K = 32    2.5 bits per sample    compression 3.20 : 1 against 8 bits";
}

// A sound's compression is against the bits its samples have; its waveforms show a
// window of samples, moved along the sound; the table holds every size reached.
void ReconstructionPanelTest::aSoundIsToldAgainstItsOwnBits() {
    QFETCH(int, bits);
    QFETCH(QString, figures);
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    std::vector<std::int16_t> samples;
    // The samples are multiples of 256, so the 8-bit file loses nothing by the division in Wav.
    // For 16 bits i % 97 fills the low byte as well. Sample 1 is 13 * 256 = 3328, stored as 141 in
    // 8 bits, and 3329 in 16. The largest possible, 23040 + 96, still fits.
    for (int i = 0; i < 3000; ++i)
        samples.push_back(
            static_cast<std::int16_t>(256 * std::lround(90 * std::sin(i / 7.0)) + (bits == 16 ? i % 97 : 0)));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Wav(samples, bits));
    }
    CRunningApp app;
    QVERIFY(app.Started());
    ShowPanel(app);
    Open(app, path);
    QCOMPARE(app.Active()->windowTitle(), QString("tone.wav"));
    auto* pCaption = Panel().findChild<QLabel*>("WaveCaption");
    QVERIFY(pCaption && Panel().findChild<QWidget*>("Waveforms")->isVisible());
    // No step has been made yet: the waveforms and their caption are there as soon as the sound is
    // opened.
    QCOMPARE(pCaption->text(), QString("Samples 1 to 400 of 3000: original (blue), rebuilt (red)"));
    // Six steps, the first giving 1 entry and the sixth 32.
    for (int s = 0; s < 6; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Panel().GetLevelBits(), bits);
    QVERIFY2(Panel().GetFigures().startsWith(figures), qPrintable(Panel().GetFigures()));
    // The start counts from 0 and the caption from 1, so 1000 is shown as sample 1001.
    Panel().SetWaveStart(1000);
    QCOMPARE(Panel().GetWaveStart(), 1000);
    QCOMPARE(pCaption->text(), QString("Samples 1001 to 1400 of 3000: original (blue), rebuilt (red)"));
    // A start too far along is held back so that the window of 400 samples stays full: 3000 - 400
    // = 2600.
    Panel().SetWaveStart(5000);
    QCOMPARE(Panel().GetWaveStart(), 2600);
    QCOMPARE(Panel().GetSizesRows(), 6);
    // Row r is the codebook of 2 to the power r entries at r / 2 bits a sample; row 5 reads 32 and
    // 2.5. The third cell, the SNR, is left out here and compared below with the end of the
    // figures.
    for (int r = 0; r < 6; ++r)
        QCOMPARE(Panel().GetSizesRow(r).mid(0, 2),
                 (QStringList{QString::number(1 << r), QString::number(r / 2.0)}));
    QVERIFY(Panel().GetFigures().endsWith("SNR " + Panel().GetSizesRow(5)[2]));
}

// A picture's difference: original minus rebuilt, amplified about mid grey, clipped, labelled
// with its gain; the table keeps every codebook size reached, Undo's too, until a new
// experiment.
void ReconstructionPanelTest::theDifferenceAndTheSizesOfAPicture() {
    SeedTheClock(20270105);
    QTemporaryDir dir;
    const QString path = dir.filePath("stripes.png");
    QVERIFY(Stripes().save(path, "PNG"));
    CRunningApp app;
    QVERIFY(app.Started());
    ShowPanel(app);
    Open(app, path);
    QVERIFY(Panel().GetDifference().isNull());
    for (int s = 0; s < 4; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    // Fetched after the fourth step and compared before Undo, so that the three pictures belong to
    // one codebook.
    const QImage& original = Panel().GetOriginal();
    const QImage& rebuilt = Panel().GetRebuilt();
    const QImage& difference = Panel().GetDifference();
    QCOMPARE(difference.size(), original.size());
    double dSquares = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const int d = qGray(original.pixel(x, y)) - qGray(rebuilt.pixel(x, y));
            dSquares += d * d;
        }
    // Some difference is needed, as the gain below divides by its root mean square.
    QVERIFY(dSquares > 0);
    // Three times the differences' root mean square at the end of the grey scale.
    const int nGain = std::clamp(
        static_cast<int>(127 / (3 * std::sqrt(dSquares / (original.width() * original.height())))), 1, 64);
    // A root mean square of 4 would give 127 / 12, cut to 10. At a gain of 1 the check of the
    // amplified pixels would prove nothing about the amplification.
    QVERIFY(nGain > 1);
    QCOMPARE(Panel().GetGain(), nGain);
    // With a gain of 10, a pixel 3 levels darker than its rebuilt one shows as 128 - 30 = 98, and
    // one 13 levels lighter reaches 258 and is clipped to 255.
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            QCOMPARE(
                qGray(difference.pixel(x, y)),
                std::clamp(128 + nGain * (qGray(original.pixel(x, y)) - qGray(rebuilt.pixel(x, y))), 0, 255));
    auto* pCaption = Panel().findChild<QLabel*>("DifferenceCaption");
    QVERIFY(pCaption);
    QCOMPARE(pCaption->text(), QString("Difference × %1 (mid grey: none)").arg(nGain));

    // Four steps reached 1, 2, 4 and 8 entries, so row 3 is 8 at 1.5 bits.
    QCOMPARE(Panel().GetSizesRows(), 4);
    QCOMPARE(Panel().GetSizesRow(3).mid(0, 2), (QStringList{"8", "1.5"}));
    // Undo goes back one step, yet the row for 8 entries must stay.
    app.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Panel().GetSizesRows(), 4);
    QCOMPARE(Panel().GetSizesRow(3)[0], QString("8"));
    app.NewExperiment("100", "5");
    QCOMPARE(Panel().GetSizesRows(), 0);
    AfxSetClock({});
}

// In a machine whose memory is short, the rebuilding and the animation of the steps
// (a second experiment replayed beside the first) are refused before the work with a
// box, nothing written, and the window goes on: with the memory back both are made.
void ReconstructionPanelTest::tooLargeForTheMemoryIsRefusedAndTheWindowLives() {
    QTemporaryDir dir;
    const QString path = dir.filePath("grey.png"), gif = dir.filePath("steps.gif");
    // 800000 pixels, large enough for the memory limit below to matter, and of even width, so that
    // no column is dropped.
    QImage picture(1000, 800, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13 + (x * y) % 17) & 255);
    QVERIFY(picture.save(path, "PNG"));
    CRunningApp app;
    QVERIFY(app.Started());
    // The panel is still hidden here: the picture must be open and stepped before the rebuilding
    // is first asked for in the short memory.
    Open(app, path);
    for (int s = 0; s < 3; ++s)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, 3);
    {
        // 28 MiB left: room for the frames alone, not for the replay or the rebuilding.
        CPlayedMachine machine;
        // 28672 kB / 1024 is the 28 MiB available, out of 4 GiB in all.
        machine.files = {{"/proc/meminfo", "MemTotal: 4194304 kB\nMemAvailable: 28672 kB\n"}};
        // The played machine is in force until this block ends. It is declared before the scope
        // and so outlives it.
        CSystemScope scope(machine);
        app.files.answers.push_back(gif.toStdString());
        app.Key(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(app.messages.messages.size(), 1u);
        QVERIFY2(
            QString::fromStdString(app.messages.messages[0].text).endsWith(": the animation is too large."),
            app.messages.messages[0].text.c_str());
        // The refusal comes before the file is created, so not even an empty one may be left.
        QVERIFY(!QFile::exists(gif));
        app.messages.messages.clear();
        // Triggered directly and not through ShowPanel, which would wait for a panel that must
        // stay hidden here.
        QAction* pItem = app.MenuItem("&View", kItem);
        QVERIFY(pItem && pItem->isEnabled());
        pItem->trigger();
        app.Settle();
        QTRY_COMPARE(app.messages.messages.size(), 1u);
        QVERIFY2(QString::fromStdString(app.messages.messages[0].text).startsWith("Out of memory: "),
                 app.messages.messages[0].text.c_str());
        QVERIFY(!Panel().isVisible());
        QVERIFY(Panel().GetOriginal().isNull() && Panel().GetRebuilt().isNull());
        // Settles once more to show that the refused rebuilding is not tried again with a second
        // box.
        app.Settle();
        QCOMPARE(app.messages.messages.size(), 1u);
    }
    app.messages.messages.clear();
    // Beyond the block the memory is no longer limited, and the document still takes a step after
    // the two refusals: 3 becomes 4.
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(CRunningApp::ActiveDoc()->m_nStep, 4);
    ShowPanel(app);
    QCOMPARE(Panel().GetRebuilt().size(), QSize(1000, 800));
    app.files.answers.push_back(gif.toStdString());
    app.Key(Qt::Key_E, Qt::ControlModifier);
    // The description may be evaluated even when the check passes, so the first message is read
    // only if there is one.
    QVERIFY2(app.messages.messages.empty(),
             app.messages.messages.empty() ? "" : app.messages.messages[0].text.c_str());
    QVERIFY(QFile::exists(gif));
}

// The moc output is included after this because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(ReconstructionPanelTest)
#include "ReconstructionPanelTest.moc"
