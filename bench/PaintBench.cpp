// The cost of painting a large experiment into an image, beside the cheapest
// thing Qt can do with the same segments: one drawLines call.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <map>
#include <memory>
#include <vector>

#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "framework/View.h"
#include "framework/qt/ViewWnd.h"
#include "resources/resource.h"
#include "view/lobuView.h"

namespace {

// The plotting area alone. Client rectangles and images add CLobuView::kStatusHeight to the
// height, so a paint covers the plot and the status line together.
constexpr int kWidth = 1000, kHeight = 700;

// Gives the view a constant client rectangle and drops its repaint requests, so the only paints
// are the PaintClient calls the benchmarks make themselves.
class CFixedWindow : public IViewWindow {
public:
    CRect GetClientRect() const override { return {0, 0, kWidth, kHeight + CLobuView::kStatusHeight}; }
    void Invalidate() override {}
};

// 10000 points stepped nSteps times (2^(nSteps-1) entries), once for the whole run.
struct Experiment {
    CLobuDoc doc;
    CLobuView view;
    CFixedWindow window;

    explicit Experiment(int nSteps) {
        // A constant time instead of the real one, so that an experiment seeded from the clock
        // gets the same points in every run.
        AfxSetClock([] { return 5u; });
        // Each host is declared before the scope that points to it, so the scope ends first when
        // the constructor returns.
        CRecordingMessageHost messages;
        CMessageHostScope messageScope(&messages);
        CScriptedDialogHost dialogs;
        // One scripted run answers the one dialog OnNewExperiment opens. 10000 points and 100
        // steps are the largest values CGetParams accepts, and 100 leaves room for the 20 steps
        // asked for below.
        dialogs.runs.push_back(
            {{CScriptedDialogHost::TypeText(IDC_POINTS, "10000"),
              CScriptedDialogHost::TypeText(IDC_STEPS, "100"), CScriptedDialogHost::PressOK()}});
        CDialogHostScope dialogScope(&dialogs);
        view.SetWindow(&window);
        doc.AddView(&view);
        // Set before the experiment is made, because its points are mapped at the plotting area of
        // that moment.
        doc.m_nWidth = kWidth;
        doc.m_nHeight = kHeight;
        doc.OnNewExperiment();
        for (int s = 0; s < nSteps; ++s)
            doc.OnNextStep();
    }
    // The body runs while all members still exist, so the document drops the view before either is
    // destroyed.
    ~Experiment() { doc.RemoveView(&view); }
};

// Builds an experiment on the first request for a step count and returns that same one afterwards,
// so repeated calls of a benchmark do not step again. Its document and view are therefore shared:
// whoever changes a setting must put it back.
Experiment& TheExperiment(int nSteps) {
    static std::map<int, std::unique_ptr<Experiment>> experiments;
    // A new key gets a null pointer here, which is how the test below knows the experiment is
    // still to be made.
    auto& p = experiments[nSteps];
    if (!p)
        p = std::make_unique<Experiment>(nSteps);
    return *p;
}

// range(0): steps; 17 gives 2^16 entries.
void BM_PaintView(benchmark::State& state) {
    Experiment& e = TheExperiment(static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight + CLobuView::kStatusHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // Made and ended inside the iteration, so the painter's setup and finish are part of the
        // measured time.
        QPainter painter(&image);
        CViewWnd::PaintClient(e.view, painter, image.rect());
    }
    state.counters["entries"] = e.doc.m_nCentroids;
}
// 20 steps give 2^19 = 524288 entries, over 50 for each of the 10000 points, so the entries
// dominate what is drawn.
BENCHMARK(BM_PaintView)->Arg(17)->Arg(20)->Unit(benchmark::kMillisecond);

// With the cells under the layers, once they are computed for this step and size:
// what every further paint costs (against BM_PaintView).
void BM_PaintViewWithCells(benchmark::State& state) {
    Experiment& e = TheExperiment(static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight + CLobuView::kStatusHeight, QImage::Format_RGB32);
    e.view.SetCellsShown(true);
    {
        // An untimed paint that leaves the cells computed. The braces end this painter before the
        // loop opens another, since an image takes one active painter at a time.
        QPainter painter(&image);
        CViewWnd::PaintClient(e.view, painter, image.rect());
    }
    for (auto _ : state) {
        QPainter painter(&image);
        CViewWnd::PaintClient(e.view, painter, image.rect());
    }
    // The view is shared, so cells left on would also be paid for by a later BM_PaintView of the
    // same step count.
    e.view.SetCellsShown(false);
    state.counters["entries"] = e.doc.m_nCentroids;
}
BENCHMARK(BM_PaintViewWithCells)->Arg(17)->Arg(20)->Unit(benchmark::kMillisecond);

// The first paint after a step with the cells on: they are computed, then drawn
// (the step itself is StepBench's).
void BM_FirstPaintWithCells(benchmark::State& state) {
    Experiment& e = TheExperiment(static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight + CLobuView::kStatusHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        auto pView = std::make_unique<CLobuView>(); // a view that has not seen this step
        pView->SetWindow(&e.window);
        pView->SetCellsShown(true);
        e.doc.AddView(pView.get());
        state.ResumeTiming();
        {
            // The inner block ends the painter before the clock is paused, so finishing the
            // drawing is still timed.
            QPainter painter(&image);
            CViewWnd::PaintClient(*pView, painter, image.rect());
        }
        state.PauseTiming();
        // The document must let go of the view before it is deleted, or it would keep a dangling
        // pointer into the next iteration.
        e.doc.RemoveView(pView.get());
        pView.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = e.doc.m_nCentroids;
}
BENCHMARK(BM_FirstPaintWithCells)->Arg(17)->Unit(benchmark::kMillisecond);

// The same segments (points, entries, links) in one call, with a one-pixel pen.
void BM_DrawLinesReference(benchmark::State& state) {
    const CLobuDoc& doc = TheExperiment(static_cast<int>(state.range(0))).doc;
    // Filled once, outside the timing. At 17 steps it holds 10000 points + 65536 entries + 10000
    // links = 85536 segments.
    std::vector<QLine> lines;
    for (const CPoint& p : doc.m_pPointPix)
        lines.emplace_back(p.x, p.y, p.x + 1, p.y + 1);
    for (std::int32_t k = 0; k < doc.m_nCentroids; ++k)
        lines.emplace_back(doc.m_pCentroidPix[k].x, doc.m_pCentroidPix[k].y, doc.m_pCentroidPix[k].x + 1,
                           doc.m_pCentroidPix[k].y + 1);
    for (std::int32_t j = 0; j < doc.m_nPoints; ++j) {
        // The link starts at the entry the point is assigned to; nCentroid indexes the codebook's
        // pixels.
        const CPoint c = doc.m_pCentroidPix[doc.m_pPoints[j].nCentroid];
        lines.emplace_back(c.x, c.y, doc.m_pPointPix[j].x, doc.m_pPointPix[j].y);
    }
    QImage image(kWidth, kHeight + CLobuView::kStatusHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        // Clears the previous iteration's lines, and is timed with them.
        painter.fillRect(image.rect(), Qt::white);
        painter.setPen(QPen(Qt::blue, 1));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    state.counters["segments"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_DrawLinesReference)->Arg(17)->Arg(20)->Unit(benchmark::kMillisecond);

// A million points to step 12 (2048 entries) with their links, in a window of
// 1920 x 1080: the paint that follows every step of a large experiment.
class CSizedWindow : public IViewWindow {
public:
    CSizedWindow(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}
    CRect GetClientRect() const override { return {0, 0, m_nWidth, m_nHeight}; }
    void Invalidate() override {}

private:
    int m_nWidth, m_nHeight;
};

void BM_PaintMillion(benchmark::State& state) {
    constexpr int kBigWidth = 1920, kBigHeight = 1080;
    // The lambda runs on the first call only, so the million points are made and stepped once,
    // however often the library calls this function to settle its iteration count.
    static const std::unique_ptr<CLobuDoc> pDoc = [] {
        AfxSetClock([] { return 5u; });
        CRecordingMessageHost messages;
        CMessageHostScope scope(&messages);
        auto doc = std::make_unique<CLobuDoc>();
        doc->m_nWidth = kBigWidth;
        // The status line takes its share of the 1080 rows, so plot and status line together fill
        // the image exactly.
        doc->m_nHeight = kBigHeight - CLobuView::kStatusHeight;
        doc->m_nMaxSteps = 100;
        // Set directly because the dialog stops at 10000 points. The order matters: the area
        // first, then the points spread over it, then their pixels, then the steps.
        doc->m_nPoints = 1000000;
        doc->GeneratePoints(doc->m_nPoints);
        doc->ComputePixels();
        for (int s = 0; s < 12; ++s)
            doc->OnNextStep();
        return doc;
    }();
    CSizedWindow window(kBigWidth, kBigHeight);
    CLobuView view;
    view.SetWindow(&window);
    pDoc->AddView(&view);
    QImage image(kBigWidth, kBigHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        CViewWnd::PaintClient(view, painter, image.rect());
    }
    // The document is static and outlives this local view, so it must not keep it.
    pDoc->RemoveView(&view);
    state.counters["entries"] = pDoc->m_nCentroids;
}
BENCHMARK(BM_PaintMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed before the library reads the arguments, so Qt has already taken out the options
    // it knows.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
