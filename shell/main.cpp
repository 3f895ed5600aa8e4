// The program's entry: the framework runs the one application object.
#include <cstdio>
#include <cstring>

#include "framework/qt/WinMain.h"
#include "platform/Files.h"
#include "shell/lobu.h"

namespace {

// Every switch, as the manual page lists them.
constexpr const char* kUsage =
    "usage: lobu [file]\n"
    "       lobu /p | -p file\n"
    "       lobu /pt | -pt file printer driver port\n"
    "       lobu /dde\n"
    "       lobu /Unregister | /Unregserver [/Embedding]\n"
    "       lobu --help | --version\n"
    "\n"
    "Watch vector quantization by codebook splitting, one step at a time.\n"
    "Arguments that begin with / or - are switches; the first other argument is the file.\n"
    "Other switches are named in a message and ignored.\n"
    "\n"
    "  file                        open file as a fresh experiment instead of Lobu1\n"
    "  /p file                     print file on the default printer without showing the\n"
    "                              main window, then end\n"
    "  /pt file printer driver port\n"
    "                              print file on printer, then end\n"
    "  /dde                        start with the main window hidden and no document\n"
    "  /Unregister, /Unregserver   remove the program's settings and end without writing them\n"
    "  /Embedding, /Automation     accepted and not acted on\n"
    "  --help                      show this help and exit\n"
    "  --version                   show the version and exit\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before any window or display is needed, as lobu-run answers them.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("lobu " LOBU_VERSION);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    // A file size limit is a failed write like a full disk: the save says so and keeps the
    // old file, instead of the kernel ending the program with every open experiment.
    FailWritesPastSizeLimit();
    return AfxWinMain(theApp, argc, argv);
}
