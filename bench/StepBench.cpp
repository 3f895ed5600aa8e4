// The cost of a quantization step and of a new experiment.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "experiment/Random.h"
#include "experiment/lobuDoc.h"
#include "experiment/search/StepThreads.h"
#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "platform/System.h"
#include "resources/resource.h"

namespace {

void StartExperiment(CLobuDoc& doc, int nPoints) {
    CScriptedDialogHost dialogs;
    dialogs.runs.push_back(
        {{CScriptedDialogHost::TypeText(IDC_POINTS, std::to_string(nPoints)),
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

// One step at 10000 points that doubles the codebook to 2^range(0) entries, with the
// index (range(1) == 0) or with the searches as written (range(1) == 1). The document
// before the step is made once; each iteration steps a copy of it.
void BM_OneStep(benchmark::State& state) {
    AfxSetClock([] { return 5u; });
    CRecordingMessageHost messages;
    CMessageHostScope scope(&messages);
    const int nLog = static_cast<int>(state.range(0));
    const bool bExhaustive = state.range(1) != 0;
    CLobuDoc before;
    StartExperiment(before, 10000);
    for (int s = 0; s < nLog; ++s) // step s + 1 leaves 2^s entries
        before.OnNextStep();
    const std::uint32_t nRandom = GetRandomState();
    for (auto _ : state) {
        state.PauseTiming();
        auto pDoc = std::make_unique<CLobuDoc>();
        CLobuDoc& doc = *pDoc;
        doc.SetExhaustiveSearch(bExhaustive);
        doc.TakeState(before.State());
        SeedRandom(nRandom);
        state.ResumeTiming();
        doc.OnNextStep();
        benchmark::DoNotOptimize(doc.m_dTotalError);
        state.PauseTiming();
        pDoc.reset(); // released outside the timing
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(std::int64_t(1) << nLog);
}
BENCHMARK(BM_OneStep)
    ->ArgNames({"log2entries", "exhaustive"})
    ->Args({10, 0})
    ->Args({14, 0})
    ->Args({17, 0})
    ->Args({10, 1})
    ->Args({14, 1})
    ->Args({17, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One indexed step over range(0) uniform points that doubles the codebook to
// 2^range(1) entries, on range(2) threads: where threads start to pay
// (CStepThreads::kMinPoints) and what they bring.
void BM_OneStepThreads(benchmark::State& state) {
    AfxSetClock([] { return 5u; });
    CRecordingMessageHost messages;
    CMessageHostScope scope(&messages);
    const auto nPoints = static_cast<std::int32_t>(state.range(0));
    const int nLog = static_cast<int>(state.range(1));
    CLobuDoc before;
    before.m_nWidth = 1000;
    before.m_nHeight = 700;
    before.m_nMaxSteps = 1000;
    before.m_nPoints = nPoints;
    before.GeneratePoints(nPoints);
    before.ComputePixels();
    for (int s = 0; s < nLog; ++s)
        before.OnNextStep();
    const std::uint32_t nRandom = GetRandomState();
    CStepThreads::SetForcedThreads(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        auto pDoc = std::make_unique<CLobuDoc>();
        CLobuDoc& doc = *pDoc;
        doc.TakeState(before.State());
        SeedRandom(nRandom);
        state.ResumeTiming();
        doc.OnNextStep();
        benchmark::DoNotOptimize(doc.m_dTotalError);
        state.PauseTiming();
        pDoc.reset();
        state.ResumeTiming();
    }
    CStepThreads::SetForcedThreads(0);
}
BENCHMARK(BM_OneStepThreads)
    ->ArgNames({"points", "log2entries", "threads"})
    ->ArgsProduct({{1000, 2000, 4000, 8000, 16000, 64000}, {6, 12}, {1, 2}})
    ->Args({1000000, 12, 1})
    ->Args({1000000, 12, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The process's resident bytes, now or at their peak; -1 where the system does not say.
std::int64_t ResidentBytes(bool bPeak) {
    const std::optional<std::uint64_t> n = bPeak ? System().PeakResidentBytes() : System().ResidentBytes();
    return n ? static_cast<std::int64_t>(*n) : -1;
}

// What one step at range(1) points that doubles the codebook to 2^range(0) entries
// takes at its peak beyond what the process held when it started: per new entry at
// 10000 points, where the codebook's arrays are most of it, and per point at a
// million points over few entries, where the points' are: the two figures the
// codebook bound is made of. The peak is reset before the step. Run one size a
// process: what earlier runs left in the process changes it.
void BM_StepPeak(benchmark::State& state) {
    AfxSetClock([] { return 5u; });
    CRecordingMessageHost messages;
    CMessageHostScope scope(&messages);
    const int nLog = static_cast<int>(state.range(0));
    const auto nPoints = static_cast<int>(state.range(1));
    double peak = 0;
    std::int32_t nEntries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CLobuDoc doc;
        if (nPoints <= 10000) {
            StartExperiment(doc, nPoints);
        } else {
            // More than the dialog takes: points of one's own, as a file gives them.
            doc.m_nWidth = 1024;
            doc.m_nHeight = 768;
            doc.m_nMaxSteps = 100;
            std::vector<FPoint> points(static_cast<std::size_t>(nPoints));
            SeedRandom(5);
            for (FPoint& p : points)
                p = {1024.0f * static_cast<float>(NextRandom()) / 32767.0f,
                     768.0f * static_cast<float>(NextRandom()) / 32767.0f, 0};
            doc.TakePoints(std::move(points));
        }
        for (int s = 0; s < nLog; ++s)
            doc.OnNextStep();
        System().ResetPeakResident();
        const std::int64_t before = ResidentBytes(false);
        state.ResumeTiming();
        doc.OnNextStep();
        state.PauseTiming();
        peak = static_cast<double>(ResidentBytes(true) - before);
        nEntries = doc.m_nCentroids;
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(nEntries);
    state.counters["peak_bytes_per_entry"] = peak / nEntries;
    // What the points take beyond what the bound gives the entries.
    state.counters["peak_bytes_per_point_beyond_entries"] =
        (peak - static_cast<double>(nEntries) * CLobuDoc::kStepPeakBytesPerEntry) / nPoints;
}
BENCHMARK(BM_StepPeak)
    ->ArgNames({"log2entries", "points"})
    ->ArgsProduct({{14, 16, 18, 20, 22}, {10000}})
    ->Args({19, 10000})
    ->Args({11, 1000000})
    ->Args({14, 1000000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Undo at 10000 points from step range(0): the steps before it computed again from
// step 0. Each iteration takes the step again afterwards, untimed. Counters: the bytes
// Undo keeps, and what the undo takes at its peak beyond what the process held.
void BM_UndoStep(benchmark::State& state) {
    AfxSetClock([] { return 5u; });
    CRecordingMessageHost messages;
    CMessageHostScope scope(&messages);
    CLobuDoc doc;
    StartExperiment(doc, 10000);
    for (int s = 0; s < state.range(0); ++s)
        doc.OnNextStep();
    double peak = 0;
    for (auto _ : state) {
        System().ResetPeakResident();
        const std::int64_t before = ResidentBytes(false);
        doc.OnEditUndo();
        state.PauseTiming();
        peak = std::max(peak, static_cast<double>(ResidentBytes(true) - before));
        doc.OnNextStep();
        state.ResumeTiming();
    }
    state.counters["undo_kept_bytes"] = static_cast<double>(doc.UndoBytes());
    state.counters["undo_peak_bytes"] = peak;
}
BENCHMARK(BM_UndoStep)
    ->ArgName("step")
    ->Arg(12)
    ->Arg(16)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
