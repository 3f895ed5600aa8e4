// The phases before the run: the threads the environment forces, the outputs
// claimed, the input read, and the plotting area settled and checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "experiment/FPoint.h"
#include "experiment/files/DataFit.h"
#include "experiment/files/ExperimentFile.h"
#include "experiment/files/SignalSource.h"
#include "framework/OutputFiles.h"
#include "lobu-run/Options.h"

// What --input gave: points of one's own or a signal's pairs, or a saved
// experiment to continue.
struct Input {
    std::vector<FPoint> points;
    ExperimentFile::Stored stored;
    bool bContinue = false;
    std::optional<DataFit::Mapping> fit;
    SignalSource::Signal signal;
};

// How many threads share the reading and the steps, at every size: for tests
// and measurements; unset, threads work on large data only. False for a bad count.
bool ForceThreadsFromEnvironment();
// The outputs that only a build that draws can make, in the order of the claims.
std::vector<std::string> PictureOutputs(const Options& o);
// Every output is claimed before anything runs: a run can take long.
bool ClaimOutputs(const Options& o, COutputFiles& outputs);
// Points of one's own, or a saved experiment, are read before anything runs; a
// bad file runs nothing.
bool ReadInput(const Options& o, Input& in);
// A signal is rebuilt as what it was, and only a signal is.
bool CheckReconstruct(const Options& o, const SignalSource::Signal& signal);
// The plotting area the input asks for, and the fit onto it.
bool SettleArea(Options& o, Input& in);
// A picture that cannot be made is refused before the run, not found out after it.
bool CheckPictureSizes(const Options& o);
