/*
 * Hands out a view of the accelerator table built into the program, nothing to free.
 */
#include "framework/AccelResource.h"

#include "framework/AfxIds.h"
#include "resources/resource.h"

namespace {
#include "resources/Accelerators.inc"
} // namespace

std::span<const ACCEL> AfxFindAccelTable(UINT nIDResource) {
    if (nIDResource == IDR_MAINFRAME)
        return kMainAccel;
    return {};
}
