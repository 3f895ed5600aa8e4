// The state of Caps Lock, Num Lock and Scroll Lock, where the platform tells it.
#pragma once

#include <functional>
#include <optional>

#include "framework/AfxTypes.h"

// The three locks, read together: on X11 one question to the server, not three.
// Nothing for a lock this platform cannot tell.
struct CLockStates {
    std::optional<bool> bCaps;
    std::optional<bool> bNum;
    std::optional<bool> bScroll;
    // The lock of an indicator pane (59137 CAP, 59138 NUM, 59139 SCRL).
    std::optional<bool> Get(UINT nIndicatorID) const;
};
CLockStates AfxGetLockStates();

// Where the states come from: the platform by default; a test puts its own reader in
// (an empty one restores the platform's). Returns the previous reader.
using LockStateReader = std::function<std::optional<bool>(UINT nIndicatorID)>;
LockStateReader AfxSetLockStateReader(LockStateReader reader);
