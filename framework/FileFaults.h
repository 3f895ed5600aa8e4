// A test seam for the document file commands and a run's outputs: makes one of
// their file operations fail with a chosen error number, for the conditions a test
// cannot arrange without privileges (a full disk, a read-only file system).
#pragma once

#include <functional>
#include <string>

#include "platform/WholeFile.h"

// write: each block written; EINTR there is retried as a real one is. close:
// just before the finished file is closed and takes its target's place.
enum class EFileStep { open, write, close };

// Returns the error number to fail the step with, or 0 to let it run.
using AfxFileFaultFn = std::function<int(EFileStep, const std::string& strPathName)>;

// Installs fn (an empty one removes it); returns the previous one.
AfxFileFaultFn AfxSetFileFault(AfxFileFaultFn fn);
int AfxFileFault(EFileStep step, const std::string& strPathName);
// The seam for a file written whole to strPathName (the name faults are asked for).
CWholeFile::FaultFn AfxWholeFileFault(std::string strPathName);
