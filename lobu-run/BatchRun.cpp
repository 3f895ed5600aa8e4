#include "lobu-run/BatchRun.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "experiment/decoders/SoundDecoder.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/files/PointsFile.h"
#include "experiment/files/SignalRebuild.h"
#include "experiment/files/SignalSource.h"
#include "experiment/lobuDoc.h"
#include "experiment/search/StepThreads.h"
#include "framework/AfxIds.h"
#include "framework/Clock.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "framework/OutputFiles.h"
#include "framework/Progress.h"
#include "lobu-run/Console.h"
#include "lobu-run/CurveWriter.h"
#include "lobu-run/ParamsExchange.h"
#include "lobu-run/PictureWriter.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/System.h"
#include "resources/resource.h"
#include "view/lobuView.h"

namespace {

// One run of the experiment: the document and its view in the batch window, and
// what the outputs gather as the steps go.
class CBatchRun {
public:
    CBatchRun(const Options& o, COutputFiles& outputs)
        : m_o(o), m_outputs(outputs), m_window(m_doc, o.nWidth, o.nHeight, o.bDump, o.bDump && o.Iterates()) {
        m_doc.SetExhaustiveSearch(o.bExhaustive);
        m_doc.SetTitle("Lobu1");
        // The squared error is measured where it is printed, saved or ruled on; the
        // CSV curve carries every row's squared error and its SNR.
        m_doc.SetMeasureSquaredError(o.converge || (o.Iterates() && (o.bDump || !o.savePath.empty())) ||
                                     (!o.curvePath.empty() && !o.CurveIsPicture()));
        m_view.SetWindow(&m_window);
        m_doc.AddView(&m_view);
        SettleArea();
    }

    // The experiment started from the input or continued, and the animation begun;
    // false when refused.
    bool Start(Input& in) {
        if (!StartExperiment(in))
            return false;
        StartCurve(in.fit);
        m_messageScope.emplace(&m_stdoutMessages);
        if (m_o.Starts() && !StartCodebook())
            return false;
        if (in.fit && m_o.bDump)
            // Pixels back to the data's units: data = (pixel - offset) / scale; errors / scale.
            std::printf("fit scale %.17g offset %.17g %.17g\n", in.fit->dScale, in.fit->dOffsetX,
                        in.fit->dOffsetY);
        // A continued experiment runs on to its step limit.
        m_nSteps = m_o.nSteps ? *m_o.nSteps : std::max(m_doc.m_nMaxSteps - m_doc.m_nStep, 0);
        return BeginAnimation();
    }

    // The steps, each with its iterations; false when out of memory.
    bool Run() {
        if (m_o.Iterates() && !Iterate())
            return false;
        for (std::int64_t s = 0; s < m_nSteps; ++s) {
            if (!Command(&CLobuDoc::NextStep))
                return false;
            Record();
            if (m_o.Iterates() && !Iterate())
                return false;
        }
        std::fflush(stdout);
        m_window.SetInStep(false);
        return true;
    }

    // Each output whole: drawn into memory, then put in place. False when one
    // could not be written.
    bool WriteOutputs() {
        std::string contents;
        return WritePicture(m_o.svgPath, PictureFormat::Svg, contents) &&
               WritePicture(m_o.pngPath, PictureFormat::Png, contents) &&
               WritePicture(m_o.pdfPath, PictureFormat::Pdf, contents) && WriteAnimation(contents) &&
               WriteCurve(contents) && WriteRebuilt(contents) && Save();
    }

private:
    // The plotting area as the window's paint would settle it.
    void SettleArea() {
        CNullDC dc;
        m_view.SettleArea(&dc);
    }

    // The parameters go through the dialog's own exchange.
    bool StartExperiment(Input& in) {
        if (in.bContinue) {
            ExperimentFile::Apply(std::move(in.stored), m_doc);
            SettleArea(); // the area is the window's again, as after opening the file
            SetSplit();
            return true;
        }
        std::vector<std::string> dialogMessages;
        int nField = 0;
        if (!StartExperimentWith(m_doc, {m_o.points, m_o.maxSteps, m_o.threshold}, dialogMessages, &nField)) {
            // The field the dialog returned to names the option, as a command line should.
            const char* pszOption = nField == IDC_POINTS      ? "--points: "
                                    : nField == IDC_STEPS     ? "--max-steps: "
                                    : nField == IDC_THRESHOLD ? "--threshold: "
                                                              : "";
            for (const std::string& text : dialogMessages)
                PrintError(pszOption + text);
            if (dialogMessages.empty())
                PrintError("the parameters were not accepted");
            return false;
        }
        if (m_o.inputPath) {
            m_doc.TakePoints(std::move(in.points), in.signal, in.fit);
        }
        if (m_o.distribution) {
            m_doc.GenerateFrom(*m_o.distribution);
            m_doc.ComputePixels();
        }
        SetSplit();
        return true;
    }

    // The split's offset and direction, where given (a continued experiment keeps its own else).
    void SetSplit() {
        if (m_o.splitOffset || m_o.bSplitFixed)
            m_doc.SetSplit(m_o.splitOffset.value_or(m_doc.m_fSplitOffset),
                           m_o.bSplitFixed.value_or(m_doc.m_bSplitFixed));
    }

    // The codebook started as asked, printed as a step is; false when refused.
    bool StartCodebook() {
        if (static_cast<std::int64_t>(*m_o.nCodebook) > m_doc.m_nPoints) {
            PrintError("--codebook: " + std::to_string(*m_o.nCodebook) +
                       " entries need as many points; the " + "experiment has " +
                       std::to_string(m_doc.m_nPoints));
            return false;
        }
        m_window.SetInStep(true);
        try {
            m_doc.StartCodebook(*m_o.init, *m_o.nCodebook);
        } catch (const std::bad_alloc&) {
            std::fflush(stdout);
            std::fputs("Out of memory.\n", stderr);
            std::exit(3);
        }
        m_window.SetInStep(false);
        m_curve.dVariance = m_doc.GetCurve().dVariance;
        Record();
        return true;
    }

    void StartCurve(const std::optional<DataFit::Mapping>& fit) {
        m_curve = {m_o.bSeed ? std::optional(m_o.nSeed) : std::nullopt,
                   m_doc.m_nPoints,
                   m_doc.m_nWidth,
                   m_doc.m_nHeight,
                   {},
                   fit ? std::optional(fit->dScale) : std::nullopt};
        // Only points the random source spread are uniform.
        m_curve.bUniform =
            !m_o.inputPath && (!m_o.distribution || m_o.distribution->kind == Distributions::Kind::Uniform);
        const bool bSignal = m_doc.m_signal.kind != SignalSource::Kind::None;
        if (bSignal)
            m_curve.signalFigure = FigureName(m_doc.m_signal.kind);
        // The figure of every step, where it is shown.
        m_bStepFigures = bSignal && (m_o.bDump || !m_o.curvePath.empty());
    }

    // One frame a step run: without steps there is nothing to animate.
    bool BeginAnimation() {
        if (m_o.gifPath.empty())
            return true;
        if (m_nSteps == 0) {
            PrintCannotWrite(m_o.gifPath, "the animation would have no frames (no steps run)");
            return false;
        }
        m_animation = StartAnimation(m_o.gifPath, m_o.bCells, m_o.nFrameMs);
        return m_animation != nullptr;
    }

    // One step or iteration, printed as the window would show it; false when out of memory.
    bool Command(void (CLobuDoc::*operation)()) {
        m_window.SetInStep(true);
        try {
            (m_doc.*operation)();
        } catch (const std::bad_alloc&) {
            std::fflush(stdout);
            std::fputs("Out of memory.\n", stderr);
            return false;
        }
        m_window.SetInStep(false);
        // A frame that cannot be made ends the animation; the run goes on.
        if (m_animation && !m_bAnimationFailed)
            m_bAnimationFailed = !m_animation->AddStep(m_view);
        return true;
    }

    // The curve's row of a step or an iteration, and the signal's figure after it
    // where it is shown; the figure goes on the row too.
    void Record() {
        m_curve.AddStep(m_doc.CurveRow());
        if (!m_bStepFigures)
            return;
        SignalRebuild::Rebuilt rebuilt;
        if (RebuildSignal(m_doc, rebuilt)) {
            m_curve.steps.back().dDecibels = rebuilt.dDecibels;
            if (m_o.bDump)
                std::printf("%s %.17g\n", FigureName(m_doc.m_signal.kind), rebuilt.dDecibels);
        }
    }

    // The iterations of the current codebook size: N of them, or with --converge
    // until they settle. A continued experiment part-way through them finishes them.
    bool Iterate() {
        const std::int32_t nCap = m_o.nLloyd.value_or(CSessionSettings::kDefaultLbgCap);
        for (;;) {
            const bool bMore =
                m_o.converge ? m_doc.WantsIteration(*m_o.converge, nCap)
                             : m_doc.m_bExperiment && m_doc.m_nCentroids > 0 && m_doc.m_nIteration < nCap;
            if (!bMore)
                return true;
            std::printf("Lloyd iteration %d\n", m_doc.m_nIteration + 1);
            if (!Command(&CLobuDoc::LloydIteration))
                return false;
            Record();
        }
    }

    // Contents made (false when they could not be) put in place.
    bool Put(const std::string& path, bool bMade, const std::string& contents) {
        return bMade && m_outputs.Write(path, contents);
    }

    bool WritePicture(const std::string& path, PictureFormat format, std::string& contents) {
        return path.empty() || Put(path, DrawPicture(m_view, format, path, m_o.bCells, contents), contents);
    }

    bool WriteAnimation(std::string& contents) {
        return !m_animation ||
               (!m_bAnimationFailed && Put(m_o.gifPath, m_animation->Finish(contents), contents));
    }

    bool WriteCurve(std::string& contents) {
        return m_o.curvePath.empty() ||
               Put(m_o.curvePath, DrawCurve(m_curve, *CurveFormatOf(m_o.curvePath), m_o.curvePath, contents),
                   contents);
    }

    // The signal rebuilt from the final codebook, and a line that says what it is.
    bool WriteRebuilt(std::string& contents) {
        if (m_o.reconstructPath.empty())
            return true;
        SignalRebuild::Rebuilt rebuilt;
        if (!RebuildSignal(m_doc, rebuilt)) {
            PrintCannotWrite(m_o.reconstructPath, "there is no codebook to rebuild from (no step run)");
            return false;
        }
        const bool bWritten = m_doc.m_signal.kind == SignalSource::Kind::Image
                                  ? WriteRebuiltImage(rebuilt, contents)
                                  : WriteRebuiltSound(rebuilt, contents);
        if (bWritten)
            std::fflush(stdout);
        return bWritten;
    }

    double BitsPerSample() const { return std::log2(static_cast<double>(m_doc.m_nCentroids)) / 2; }

    bool WriteRebuiltImage(const SignalRebuild::Rebuilt& rebuilt, std::string& contents) {
        const std::string& path = m_o.reconstructPath;
        if (!Put(path, EncodeGreyPng(rebuilt.rebuilt.data(), rebuilt.nWidth, rebuilt.nHeight, path, contents),
                 contents))
            return false;
        std::printf("rebuilt %s: %d x %d pixels, %d entries, %.9g bits per pixel, PSNR %.9g dB\n",
                    path.c_str(), rebuilt.nWidth, rebuilt.nHeight, m_doc.m_nCentroids, BitsPerSample(),
                    rebuilt.dDecibels);
        return true;
    }

    bool WriteRebuiltSound(const SignalRebuild::Rebuilt& rebuilt, std::string& contents) {
        const std::string& path = m_o.reconstructPath;
        std::vector<std::int16_t> samples(rebuilt.rebuilt.begin(), rebuilt.rebuilt.end());
        std::string why;
        if (!SoundDecoder::WriteSound(samples, m_doc.m_signal.nRate, contents, why)) {
            PrintCannotWrite(path, why);
            return false;
        }
        if (!m_outputs.Write(path, contents))
            return false;
        std::printf("rebuilt %s: %zu samples at %d a second, %d entries, %.9g bits per sample, SNR %.9g dB\n",
                    path.c_str(), samples.size(), m_doc.m_signal.nRate, m_doc.m_nCentroids, BitsPerSample(),
                    rebuilt.dDecibels);
        return true;
    }

    // The window's own Save: a new file beside the target, renamed over it when whole.
    bool Save() {
        if (m_o.savePath.empty())
            return true;
        CStderrMessageHost stderrMessages;
        CMessageHostScope saveScope(&stderrMessages);
        return m_doc.OnSaveDocument(m_o.savePath);
    }

    const Options& m_o;
    COutputFiles& m_outputs;
    CLobuDoc m_doc;
    CLobuView m_view;
    CBatchWindow m_window;
    CurveData m_curve;
    bool m_bStepFigures = false;
    CStdoutMessageHost m_stdoutMessages;
    std::optional<CMessageHostScope> m_messageScope;
    std::int64_t m_nSteps = 0;
    std::unique_ptr<CStepAnimation> m_animation;
    bool m_bAnimationFailed = false;
};

} // namespace

int RunExperiment(const Options& o, COutputFiles& outputs, Input& in) {
    CBatchRun run(o, outputs);
    if (!run.Start(in))
        return 2;
    if (!run.Run())
        return 3;
    if (!run.WriteOutputs())
        return 1;
    return std::ferror(stdout) ? 1 : 0;
}
