// The cost of a quantization step and of a new experiment.
#include <benchmark/benchmark.h>

#include "experiment/lobuDoc.h"
#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "resources/resource.h"

namespace {

void StartExperiment(CLobuDoc& doc, int nPoints) {
    CScriptedDialogHost dialogs;
    dialogs.runs.push_back({{CScriptedDialogHost::TypeText(IDC_POINTS, std::to_string(nPoints)),
                             CScriptedDialogHost::TypeText(IDC_STEPS, "100"), CScriptedDialogHost::PressOK()}});
    CDialogHostScope scope(&dialogs);
    doc.m_nWidth = 1024;
    doc.m_nHeight = 768;
    doc.OnNewExperiment();
}

// Runs an experiment of range(0) points up to range(1) steps.
void BM_StepsUpTo(benchmark::State& state) {
    AfxSetClock([] { return 1u; });
    CRecordingMessageHost messages;
    CMessageHostScope scope(&messages);
    for (auto _ : state) {
        CLobuDoc doc;
        StartExperiment(doc, static_cast<int>(state.range(0)));
        for (int s = 0; s < state.range(1); ++s)
            doc.OnNextStep();
        benchmark::DoNotOptimize(doc.m_dTotalError);
    }
    state.SetComplexityN(state.range(0) << state.range(1));
}
BENCHMARK(BM_StepsUpTo)->Args({1000, 8})->Args({10000, 8})->Args({10000, 12})->Unit(benchmark::kMillisecond);

void BM_NewExperiment(benchmark::State& state) {
    AfxSetClock([] { return 1u; });
    for (auto _ : state) {
        CLobuDoc doc;
        StartExperiment(doc, 10000);
        benchmark::DoNotOptimize(doc.m_pPoints.data());
    }
}
BENCHMARK(BM_NewExperiment)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
