// The state of Caps Lock, Num Lock and Scroll Lock, where the platform tells it.
#pragma once

#include <functional>
#include <optional>

#include "framework/AfxTypes.h"

// Whether the lock of an indicator pane (59137 CAP, 59138 NUM, 59139 SCRL) is on;
// nothing when this platform cannot tell.
std::optional<bool> AfxGetLockState(UINT nIndicatorID);

// Where the states come from: the platform by default; a test puts its own reader in
// (an empty one restores the platform's). Returns the previous reader.
using LockStateReader = std::function<std::optional<bool>(UINT nIndicatorID)>;
LockStateReader AfxSetLockStateReader(LockStateReader reader);
