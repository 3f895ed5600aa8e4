// The state of Caps Lock, Num Lock and Scroll Lock, where the platform tells it.
#pragma once

#include <optional>

#include "framework/AfxTypes.h"

// Whether the lock of an indicator pane (59137 CAP, 59138 NUM, 59139 SCRL) is on;
// nothing when this platform cannot tell.
std::optional<bool> AfxGetLockState(UINT nIndicatorID);
