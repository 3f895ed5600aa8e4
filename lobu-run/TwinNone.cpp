#include "lobu-run/Twin.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <system_error>

#include "experiment/files/SignalSource.h"
#include "platform/System.h"

namespace {

// The twin that draws: beside this program in a build tree, in the library folder
// of an installation. Found from this program's own path, never from the caller's.
void HandToTheDrawingTwin(char** argv) {
    const CSystem& system = System();
    const std::string strSelf = system.OwnPath();
    if (strSelf.empty())
        return;
    const std::filesystem::path self = strSelf;
    for (const std::filesystem::path& twin :
         {self.parent_path() / "lobu-run-qt",
          self.parent_path().parent_path() / "libexec" / "lobu" / "lobu-run-qt"}) {
        if (system.IsExecutable(twin)) {
            std::fflush(nullptr);
            system.RunInstead(twin, argv);
        }
    }
    // No twin: the run goes on, and the picture writer says it cannot draw.
}

char** g_argv = nullptr;

// The twin reads standard input where it was to read a named pipe, whose bytes
// this run has taken.
void ReadStandardInputInstead(const std::string& path) {
    static char szStdin[] = "-";
    static std::string strJoined;
    strJoined = "--input=-";
    for (int i = 1; g_argv[i]; ++i) {
        const std::string_view arg = g_argv[i];
        if (arg == "--input" && g_argv[i + 1] && g_argv[i + 1] == path) {
            g_argv[i + 1] = szStdin;
            return;
        }
        if (arg == "--input=" + path) {
            g_argv[i] = strJoined.data();
            return;
        }
    }
}

// Images are read by the twin's Qt readers: the run is handed over as it reads its
// input. Standard input and a named pipe, already read whole, are handed on in
// memory as standard input.
bool HandImageToTheTwin(const std::string& path, std::istream& in, std::uint64_t, SignalSource::GreyImage&,
                        std::string& error) {
    std::error_code ec;
    const bool bRegular = path != "-" && std::filesystem::is_regular_file(path, ec);
    if (!bRegular) {
        std::string why;
        if (!System().StandardInputFrom(in, why)) {
            error = "the image cannot be handed on: " + why;
            return false;
        }
        if (path != "-")
            ReadStandardInputInstead(path);
    }
    HandToTheDrawingTwin(g_argv);
    error = "this build reads no images (its Qt helper lobu-run-qt is missing)";
    return false;
}

} // namespace

void PrepareImageReading(char** argv) {
    g_argv = argv;
    SignalSource::SetImageDecoder(&HandImageToTheTwin);
}

void HandPicturesToTheTwin(char** argv) {
    HandToTheDrawingTwin(argv);
}
