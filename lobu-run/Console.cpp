#include "lobu-run/Console.h"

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
#include "lobu-run/CurveWriter.h"
#include "lobu-run/ParamsExchange.h"
#include "lobu-run/PictureWriter.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/System.h"
#include "resources/resource.h"
#include "view/lobuView.h"

namespace {

// Long work on a terminal: one line on standard error, written over as the work
// goes on and wiped at its end. Never where standard error is a file or a pipe,
// whose bytes stay as they always were.
class CTerminalProgress : public IProgressHost {
public:
    void Begin(const std::string& strText) override {
        m_strText = strText;
        m_started = Clock::now();
        m_last = {};
        m_bShown = false;
    }
    bool Update(CProgress&, double dDone) override {
        const auto now = Clock::now();
        if (now - m_started < std::chrono::milliseconds(500) || now - m_last < std::chrono::milliseconds(100))
            return true;
        m_last = now;
        m_bShown = true;
        if (dDone < 0)
            std::fprintf(stderr, "\r%s", m_strText.c_str());
        else
            std::fprintf(stderr, "\r%s %3d%%", m_strText.c_str(), static_cast<int>(dDone * 100));
        std::fflush(stderr);
        return true;
    }
    void End() override {
        if (m_bShown)
            std::fputs("\r\033[K", stderr);
        m_bShown = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::string m_strText;
    Clock::time_point m_started, m_last;
    bool m_bShown = false;
};

} // namespace

void ShowProgressOnATerminal() {
    static CTerminalProgress host;
    if (System().StandardErrorIsTerminal())
        AfxSetProgressHost(&host);
}

// The signal rebuilt from the document's codebook; false without one.
bool RebuildSignal(const CLobuDoc& doc, SignalRebuild::Rebuilt& rebuilt) {
    return SignalRebuild::Rebuild(doc.m_signal, doc.m_pPoints, doc.m_pCodebook.data(), doc.m_nCentroids,
                                  doc.m_fit, rebuilt);
}

const char* FigureName(SignalSource::Kind kind) {
    return kind == SignalSource::Kind::Image ? "psnr" : "snr";
}

// "lobu-run: " and the text, a line on standard error.
void PrintError(const std::string& text) {
    std::fprintf(stderr, "lobu-run: %s\n", text.c_str());
}

// An output refused, naming it and why.
void PrintCannotWrite(const std::string& path, const std::string& reason) {
    PrintError("cannot write " + path + ": " + reason);
}
