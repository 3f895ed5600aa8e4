// lobu-run: runs an experiment without a window, for scripts, teaching material
// and benchmarks. It drives the same document and view code as the window: the
// command line (Options), the phases before the run (Input), the run and its
// outputs (BatchRun), what it shows (Console), and the twin that draws (Twin).
#include <cstdio>
#include <string>
#include <vector>

#include "experiment/files/DataFit.h"
#include "framework/Clock.h"
#include "framework/OutputFiles.h"
#include "lobu-run/BatchRun.h"
#include "lobu-run/Console.h"
#include "lobu-run/CurveWriter.h"
#include "lobu-run/Input.h"
#include "lobu-run/Options.h"
#include "lobu-run/PictureWriter.h"
#include "lobu-run/Twin.h"
#include "platform/Files.h"
#include "view/lobuView.h"

// Data is fitted when the area that holds it could not be drawn.
static_assert(DataFit::kMaxPictureSide == kMaxPictureSide &&
              DataFit::kStatusStrip == CLobuView::kStatusHeight);

int main(int argc, char** argv) {
    Options o = ParseArguments(argc, argv);
    ShowProgressOnATerminal();
    PrepareImageReading(argv);
    // lobu-run itself draws nothing: only its twin loads the pictures' language.
    if (!UsePictureLanguage(o.lang)) {
        std::fprintf(stderr, "lobu-run: the %s translation cannot be loaded\n", o.lang.c_str());
        return 2;
    }
    COutputFiles outputs("lobu-run");
    // A file size limit is a failed write like a full disk: said, naming the file,
    // and the file left as it was, not a kill that leaves the temporary file behind.
    FailWritesPastSizeLimit();
    if (!ForceThreadsFromEnvironment())
        return 2;
    const std::vector<std::string> pictures = PictureOutputs(o);
    // Before anything is read: the twin reads the points itself, standard input too.
    if (!pictures.empty())
        HandPicturesToTheTwin(argv);
    if (!pictures.empty() && !CanWritePictures()) {
        PrintCannotWrite(pictures.front(), "this build has no picture output");
        return 2;
    }
    if (!ClaimOutputs(o, outputs))
        return 2;
    Input in;
    if (!ReadInput(o, in) || !CheckReconstruct(o, in.signal) || !SettleArea(o, in) || !CheckPictureSizes(o))
        return 2;
    if (o.bSeed)
        AfxSetClock([seed = o.nSeed] { return seed; });

    return RunExperiment(o, outputs, in);
}
