// A test seam for the document file commands and a run's outputs: makes one of
// their file operations fail with a chosen error number, for the conditions a test
// cannot arrange without privileges (a full disk, a read-only file system).
#pragma once

#include <functional>
#include <string>

// write: each block the save writes.
enum class EFileStep { open, write, close };

// Returns the error number to fail the step with, or 0 to let it run.
using AfxFileFaultFn = std::function<int(EFileStep, const std::string& strPathName)>;

// Installs fn (an empty one removes it); returns the previous one.
AfxFileFaultFn AfxSetFileFault(AfxFileFaultFn fn);
int AfxFileFault(EFileStep step, const std::string& strPathName);
