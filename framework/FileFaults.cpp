/*
 * Keeps one program-wide fault function and answers 0 while none is installed.
 */
#include "framework/FileFaults.h"

#include <utility>

namespace {
AfxFileFaultFn g_fileFault;
}

AfxFileFaultFn AfxSetFileFault(AfxFileFaultFn fn) {
    return std::exchange(g_fileFault, std::move(fn));
}

int AfxFileFault(EFileStep step, const std::string& strPathName) {
    return g_fileFault ? g_fileFault(step, strPathName) : 0;
}

CWholeFile::FaultFn AfxWholeFileFault(std::string strPathName) {
    // The closure owns its copy of the name and asks whichever function is installed when a step
    // runs, not when the closure was made.
    return [strPathName = std::move(strPathName)](EWholeFileStep step) {
        switch (step) {
        case EWholeFileStep::write:
            return AfxFileFault(EFileStep::write, strPathName);
        case EWholeFileStep::close:
            return AfxFileFault(EFileStep::close, strPathName);
        }
        return 0;
    };
}
