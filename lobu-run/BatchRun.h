// The run itself: the experiment started or continued, its steps and iterations,
// and the outputs written.
#pragma once

#include "framework/OutputFiles.h"
#include "lobu-run/Input.h"
#include "lobu-run/Options.h"

// The exit status: 0 done, 1 an output could not be written, 2 refused before the
// first step, 3 out of memory.
int RunExperiment(const Options& o, COutputFiles& outputs, Input& in);
