// The cells in the window (Ctrl+L) and Export Picture (Ctrl+E): the window's
// pixels, its exported files and lobu-run's pictures and animations of the same
// seeded experiment agree pixel for pixel.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gif_lib.h>
#include <memory>

#include "NoWindowsLeft.h"
#include "ShellFixture.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/qt/QtProfile.h"
#include "framework/qt/ViewWnd.h"
#include "resources/resource.h"
#include "shell/LobuSettings.h"
#include "view/CellsPicture.h"
#include "view/lobuView.h"

using namespace shelltest;

namespace {

// One number serves both sides: SeededExperiment makes the clock return it while the window
// creates its experiment, and RunLobu passes it as --seed. The comparisons hold only while both
// use the same value.
constexpr std::uint32_t kSeed = 20261216;

// The two vectors run in parallel: delays[i] belongs to frames[i]. A file that cannot be read
// gives both empty, so a test compares the frame count before it indexes either.
struct Gif {
    std::vector<QImage> frames;
    std::vector<int> delays; // hundredths of a second
};

// Every frame as shown: each image laid over the canvas as it stood.
Gif ReadGif(const QString& path) {
    Gif gif;
    int nError = 0;
    // DGifCloseFile needs a second argument for its error code, so it cannot be the deleter itself
    // and a lambda wraps it. A failed open leaves the pointer null, and then the deleter does not
    // run.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> pGif(
        DGifOpenFileName(QFile::encodeName(path).constData(), &nError), [](GifFileType* p) {
            int n = 0;
            DGifCloseFile(p, &n);
        });
    if (!pGif || DGifSlurp(pGif.get()) != GIF_OK)
        return gif;
    // The format is the one ReadPng and GrabView convert to. CountDiffering compares whole pixel
    // values, so the images must agree in their alpha byte too.
    QImage canvas(pGif->SWidth, pGif->SHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int i = 0; i < pGif->ImageCount; ++i) {
        const SavedImage& image = pGif->SavedImages[i];
        // An image's own colour table takes precedence over the file's shared one. With neither,
        // the indices mean nothing and the whole result is given up as empty.
        const ColorMapObject* pMap = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : pGif->SColorMap;
        if (!pMap)
            return {};
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // RasterBits covers only the image's own rectangle, row by row, while the canvas
                // has the size of the full screen. In an image 10 wide at Left 5, Top 0, the pixel
                // x=2, y=1 is byte 12 and lands on the canvas at (7, 1).
                const GifColorType c = pMap->Colors[image.RasterBits[y * d.Width + x]];
                canvas.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        // A snapshot is stored because the next image paints over this same canvas. The canvas is
        // not cleared in between, so an image smaller than the screen keeps what lies around it.
        gif.frames.push_back(canvas.copy());
        GraphicsControlBlock gcb{};
        // An image without a graphics control block gets -1, which no test expects as a delay, and
        // the entry keeps delays as long as frames.
        gif.delays.push_back(DGifSavedExtensionToGCB(pGif.get(), i, &gcb) == GIF_OK ? gcb.DelayTime : -1);
    }
    return gif;
}

// An unreadable file gives a null image. Held against a real one, it differs in size and
// CountDiffering returns -1.
QImage ReadPng(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// A file that cannot be opened reads as empty, just like an empty one. The export test therefore
// checks the folder listing for the exported file before it compares bytes.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Images of different sizes give -1, which fails both a comparison with 0 and a check for more
// than 0. Two null images have equal sizes and give 0, so at least one side must be known to be a
// real picture.
int CountDiffering(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Pixels in one of the cells' tints.
int CountTinted(const QImage& image) {
    // COLORREF and QRgb keep red and blue in opposite places, so each palette entry is taken apart
    // and rebuilt. qRgb sets the alpha to 255, which the pixels of an RGB32 image also report.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (COLORREF c : CCellsPicture::kPalette)
                n += image.pixel(x, y) == qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    return n;
}

// lobu-run on kSeed's experiment with 300 points; false when it did not succeed.
bool RunLobu(const QStringList& args, int nWidth, int nHeight) {
    QProcess run;
    run.start(qEnvironmentVariable("LOBU_RUN"),
              QStringList{"--seed", QString::number(kSeed), "--width", QString::number(nWidth), "--height",
                          QString::number(nHeight), "--points", "300"} +
                  args);
    // A crash is tested apart from the exit code, because the code means something only after a
    // normal exit. The wait ends after two minutes, and a program that could not be started also
    // ends up here.
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        qWarning("lobu-run %s: %s", qPrintable(args.join(' ')), run.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Null when no child window is active, when it has no active view, or when the view's window is
// not a CViewWnd. GrabView turns that into a null image.
CViewWnd* ActiveViewWnd() {
    CMDIChildWnd* pChild = CRunningApp::Active();
    return pChild && pChild->GetActiveView() ? dynamic_cast<CViewWnd*>(pChild->GetActiveView()->GetWindow())
                                             : nullptr;
}

QImage GrabView() {
    CViewWnd* pWnd = ActiveViewWnd();
    return pWnd ? pWnd->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// A new experiment of 300 points on kSeed's clock in the active window, then nSteps steps.
void SeededExperiment(CRunningApp& app, int nSteps) {
    // The clock must be fixed before Ctrl+X, since the new experiment takes its seed from it.
    AfxSetClock([] { return kSeed; });
    // The dialog's answers are queued before the key is sent, because the command asks for them
    // while the key is being handled. The 300 must match the --points that RunLobu passes.
    app.dialogs.runs.push_back(
        {{CScriptedDialogHost::TypeText(IDC_POINTS, "300"), CScriptedDialogHost::PressOK()}});
    app.Key(Qt::Key_X, Qt::ControlModifier);
    for (int i = 0; i < nSteps; ++i)
        app.Key(Qt::Key_C, Qt::ControlModifier);
    // An empty function takes the fixed clock away, so it does not outlast this helper.
    AfxSetClock({});
}

} // namespace

// The tests share one settings file through theApp, so a test that turns the cells on turns them
// off again before it ends. Otherwise the next start would begin tinted.
class ExportPictureTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows. Without the variable the tests
    // that use only the window are skipped as well.
    void init() {
        if (qEnvironmentVariableIsEmpty("LOBU_RUN"))
            QSKIP("LOBU_RUN names no batch runner");
    }
    // By now the test's local CRunningApp has been destroyed, so a window still open was left
    // behind by it.
    void cleanup() { VerifyNoWindowsLeft(); }
    void gifHasAFrameForEveryStepEachThatStepsPng_data();
    void gifHasAFrameForEveryStepEachThatStepsPng();
    void cellsKeyTintsAndUntintsAsLobuRunDraws();
    void cellsAreRemembered();
    void exportWritesWhatLobuRunWrites_data();
    void exportWritesWhatLobuRunWrites();
    void exportThatCannotBeWrittenSaysSoAndLeavesNothing();
    void gifFrameTimeFromTheSettings_data();
    void gifFrameTimeFromTheSettings();
};

void ExportPictureTest::gifHasAFrameForEveryStepEachThatStepsPng_data() {
    QTest::addColumn<bool>("cells");
    QTest::newRow("plain") << false;
    QTest::newRow("cells") << true;
}

// One run writes a five-step animation, then five further runs each stop one step later and write
// a single picture. Frame k is compared with the picture after k + 1 steps, so the state before
// the first step has no frame.
void ExportPictureTest::gifHasAFrameForEveryStepEachThatStepsPng() {
    QFETCH(bool, cells);
    std::printf("seed %u\n", kSeed);
    QTemporaryDir dir;
    const QStringList tint = cells ? QStringList{"--cells"} : QStringList{};
    const QString gifPath = dir.filePath("run.gif");
    QVERIFY(RunLobu(QStringList{"--steps", "5", "--frame-time", "250", "--gif", gifPath} + tint, 180, 120));
    const Gif gif = ReadGif(gifPath);
    QCOMPARE(gif.frames.size(), 5u);
    for (std::size_t k = 0; k < gif.frames.size(); ++k) {
        const QString pngPath = dir.filePath(QString("step%1.png").arg(k + 1));
        QVERIFY(RunLobu(QStringList{"--steps", QString::number(k + 1), "--png", pngPath} + tint, 180, 120));
        const QImage png = ReadPng(pngPath);
        // lobu-run's --height leaves out 20 rows of the finished picture: 120 asked for gives 140.
        // The tests with a window subtract the same 20 from the grabbed height.
        QCOMPARE(png.size(), QSize(180, 140));
        QCOMPARE(CountDiffering(gif.frames[k], png), 0);
        // The option is in milliseconds and the file stores hundredths of a second, so 250 becomes
        // 25.
        QCOMPARE(gif.delays[k], 25);
        // The drawing has 180 * 120 = 21600 pixels. With cells more than 10800 of them must carry
        // a tint, and without cells they must not.
        QCOMPARE(CountTinted(png) > 180 * 120 / 2, cells);
    }
    // The steps differ, so the frames do.
    QVERIFY(CountDiffering(gif.frames[3], gif.frames[4]) > 0);
}

void ExportPictureTest::cellsKeyTintsAndUntintsAsLobuRunDraws() {
    std::printf("seed %u\n", kSeed);
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    SeededExperiment(app, 4);
    const QImage plain = GrabView();
    QVERIFY(!plain.isNull());
    // The plain drawing uses none of the palette's colours, so the tinted pixels counted later
    // come from the cells alone.
    QCOMPARE(CountTinted(plain), 0);
    QAction* pItem = app.MenuItem("&View", "&Cells\tCtrl+L");
    QVERIFY(pItem);
    QVERIFY(!pItem->isChecked());

    app.Key(Qt::Key_L, Qt::ControlModifier);
    const QImage tinted = GrabView();
    QVERIFY(app.MenuItem("&View", "&Cells\tCtrl+L")->isChecked());
    // The key changes the setting at once, before anything is saved.
    QVERIFY(theApp.GetSettings()->GetCells());
    const QString png = dir.filePath("cells.png");
    QVERIFY(RunLobu({"--steps", "4", "--cells", "--png", png}, tinted.width(), tinted.height() - 20));
    QCOMPARE(CountDiffering(tinted, ReadPng(png)), 0);
    // Without this, two pictures that both lack tints would pass the comparison above.
    QVERIFY(CountTinted(tinted) > tinted.width() * (tinted.height() - 20) / 2);

    // A further step moves the cells with the codebook.
    app.Key(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(RunLobu({"--steps", "5", "--cells", "--png", png}, tinted.width(), tinted.height() - 20));
    QCOMPARE(CountDiffering(GrabView(), ReadPng(png)), 0);

    // The second press must bring back the plain drawing at the current step, and it also leaves
    // the setting off for the tests that follow.
    app.Key(Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!app.MenuItem("&View", "&Cells\tCtrl+L")->isChecked());
    QVERIFY(!theApp.GetSettings()->GetCells());
    QVERIFY(RunLobu({"--steps", "5", "--png", png}, tinted.width(), tinted.height() - 20));
    QCOMPARE(CountDiffering(GrabView(), ReadPng(png)), 0);
}

// Cells on are kept in the settings file and read at the next start; off, the entry goes.
void ExportPictureTest::cellsAreRemembered() {
    // Reads through a settings object and a profile of its own, so the answer comes from what was
    // stored and not from the values theApp holds in memory.
    auto reread = [] {
        CLobuSettings settings;
        CQtProfile profile(theApp.m_strRegistryKey, theApp.m_strAppName, &settings);
        profile.LoadStdProfileSettings(4);
        return settings.GetCells();
    };
    {
        CRunningApp app;
        QVERIFY(app.Started());
        app.Key(Qt::Key_L, Qt::ControlModifier);
        theApp.SaveStdProfileSettings();
        QVERIFY(reread());
    }
    {
        // A second start in the same process. The menu mark and the view must both show the stored
        // state before any key is pressed.
        CRunningApp app;
        QVERIFY(app.Started());
        QVERIFY(app.MenuItem("&View", "&Cells\tCtrl+L")->isChecked());
        QVERIFY(static_cast<CLobuView*>(app.Active()->GetActiveView())->IsCellsShown());
        app.Key(Qt::Key_L, Qt::ControlModifier);
        theApp.SaveStdProfileSettings();
        QVERIFY(!reread());
        const QString file = theApp.GetProfile()->FileName();
        // Turning cells off removes the entry instead of storing a false value, so the word must
        // be gone from the file's text.
        QVERIFY(!ReadAll(file).contains("Cells"));
    }
}

// name and filter are what the file dialog answers, option is lobu-run's matching output, and
// written is the file name expected on disk. A known extension decides the format whatever the
// filter: view.SVG with filter 0 is an SVG. A name without an extension gets the filter's, so
// steps becomes steps.gif, while view.pic keeps its name and takes only the format from the
// filter.
void ExportPictureTest::exportWritesWhatLobuRunWrites_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("cells");
    QTest::newRow("png") << "view.png" << 0 << "--png"
                         << "view.png" << false;
    QTest::newRow("png with cells") << "view.png" << 0 << "--png"
                                    << "view.png" << true;
    QTest::newRow("svg by its extension") << "view.SVG" << 0 << "--svg"
                                          << "view.SVG" << false;
    QTest::newRow("gif by its filter") << "steps" << 2 << "--gif"
                                       << "steps.gif" << false;
    QTest::newRow("svg by its filter, the name kept") << "view.pic" << 1 << "--svg"
                                                      << "view.pic" << false;
    QTest::newRow("gif with cells") << "steps.gif" << 0 << "--gif"
                                    << "steps.gif" << true;
}

void ExportPictureTest::exportWritesWhatLobuRunWrites() {
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(QString, option);
    QFETCH(QString, written);
    QFETCH(bool, cells);
    std::printf("seed %u\n", kSeed);
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    SeededExperiment(app, 3);
    if (cells)
        app.Key(Qt::Key_L, Qt::ControlModifier);
    // Grabbed while the cells are still as they will be exported. The toggle back comes only after
    // Ctrl+E.
    const QImage view = GrabView();
    app.files.answers.push_back(dir.filePath(name).toStdString());
    app.files.filterAnswers.push_back(filter);
    app.Key(Qt::Key_E, Qt::ControlModifier);
    if (cells)
        app.Key(Qt::Key_L, Qt::ControlModifier); // the settings as they were
    QCOMPARE(app.files.seen.size(), 1u);
    QCOMPARE(app.files.seen[0].proposed, std::string("Lobu1.png"));
    QVERIFY(app.messages.messages.empty());
    // Hidden files are listed too, so a leftover temporary file would show. This has to come
    // before lobu-run writes its own file into the same folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});

    const QString batch = dir.filePath("batch");
    QStringList args = {"--steps", "3", option, batch};
    if (cells)
        args << "--cells";
    QVERIFY(RunLobu(args, view.width(), view.height() - 20));
    // The same writer: the same bytes.
    QCOMPARE(ReadAll(dir.filePath(written)), ReadAll(batch));
    if (option == "--png")
        QCOMPARE(CountDiffering(ReadPng(dir.filePath(written)), view), 0);
    if (option == "--gif") {
        const Gif gif = ReadGif(dir.filePath(written));
        QCOMPARE(gif.frames.size(), 3u);
        // The last frame is the step the window shows, so it must equal the grabbed view. The
        // earlier frames are covered by the byte comparison.
        QCOMPARE(CountDiffering(gif.frames.back(), view), 0);
        QCOMPARE(gif.delays.front(), 100); // one second, the default
    }
}

void ExportPictureTest::exportThatCannotBeWrittenSaysSoAndLeavesNothing() {
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    SeededExperiment(app, 0);
    // No step yet: no animation.
    const QString gif = dir.filePath("none.gif");
    app.files.answers.push_back(gif.toStdString());
    app.Key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(app.messages.Texts(),
             std::vector<std::string>{"The picture could not be exported to " + gif.toStdString() +
                                      ": no step has been taken yet."});
    // A folder that is not there.
    const QString missing = dir.filePath("no/such/folder/view.png");
    app.files.answers.push_back(missing.toStdString());
    app.Key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(app.messages.messages.size(), 2u);
    // Only the start of the text is fixed here; the reason after the colon is left open.
    QVERIFY(app.messages.messages[1].text.starts_with("The picture could not be exported to " +
                                                      missing.toStdString() + ": "));
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // An experiment opened at step 2: its earlier steps cannot be replayed; its
    // picture can be exported, and a step taken after opening does not make up for them.
    QTemporaryDir saved;
    // The experiment is saved in a folder of its own, so that the listings of dir show nothing but
    // exports.
    const QString lobu = saved.filePath("two.lobu");
    QVERIFY(RunLobu({"--steps", "2", "--save", lobu}, 150, 100));
    app.files.answers.push_back(lobu.toStdString());
    app.Key(Qt::Key_O, Qt::ControlModifier);
    // The experiment now stands at step 3, but only the last step was taken in this window. An
    // animation would need the first two as well.
    app.Key(Qt::Key_C, Qt::ControlModifier);
    app.files.answers.push_back(gif.toStdString());
    app.Key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(app.messages.messages.size(), 3u);
    QCOMPARE(app.messages.messages[2].text,
             "The picture could not be exported to " + gif.toStdString() +
                 ": the steps before this experiment was opened are not known.");
    const QString png = dir.filePath("opened.png");
    app.files.answers.push_back(png.toStdString());
    app.Key(Qt::Key_E, Qt::ControlModifier);
    // Still three messages: a single picture needs only the current state, so this export succeeds
    // where the animation was refused.
    QCOMPARE(app.messages.messages.size(), 3u);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"opened.png"});
}

// Settings are in milliseconds and expectations in hundredths: 250 gives 25, and 10 gives 1, the
// smallest delay accepted. 5 is less than one hundredth and falls back to 100, as does text that
// is not a number.
void ExportPictureTest::gifFrameTimeFromTheSettings_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("hundredths");
    QTest::newRow("a quarter second") << "250" << 25;
    QTest::newRow("the shortest") << "10" << 1;
    QTest::newRow("too short: the default") << "5" << 100;
    QTest::newRow("not a number: the default") << "fast" << 100;
}

void ExportPictureTest::gifFrameTimeFromTheSettings() {
    QFETCH(QString, setting);
    QFETCH(int, hundredths);
    // The first start serves only to learn where the profile lies. It has ended before the file is
    // edited, and the program is started again afterwards to read the new entry.
    QString file;
    {
        CRunningApp app;
        QVERIFY(app.Started());
        file = theApp.GetProfile()->FileName();
    }
    {
        // The inner scope matters: QSettings writes its changes out when destroyed, which must
        // happen before the next start reads the file.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("Settings/GifFrameTime", setting);
    }
    QTemporaryDir dir;
    CRunningApp app;
    QVERIFY(app.Started());
    SeededExperiment(app, 2);
    const QString gif = dir.filePath("steps.gif");
    app.files.answers.push_back(gif.toStdString());
    app.Key(Qt::Key_E, Qt::ControlModifier);
    const Gif read = ReadGif(gif);
    QCOMPARE(read.frames.size(), 2u);
    QCOMPARE(read.delays, (std::vector<int>{hundredths, hundredths}));
    // The entry is taken out again so that later rows and tests start from the default. The
    // temporary object writes the file at the end of this statement.
    QSettings(file, QSettings::IniFormat).remove("Settings/GifFrameTime");
}

QTEST_MAIN(ExportPictureTest)
#include "ExportPictureTest.moc"
