/*
 * Reads the lock keys through an installed reader if there is one, otherwise from the X server
 * where X11 support is built in. A state that cannot be told stays an empty optional, which is
 * different from a lock that is off.
 */
#include "framework/qt/KeyboardLocks.h"

#include <QGuiApplication>

#include "framework/AfxIds.h"

#if defined(LOBU_HAVE_X11) && QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#endif

namespace {

LockStateReader g_reader;

// The keyboard's lights on the display Qt talks to: the windowing system's answer,
// so it is asked on Qt's own connection.
CLockStates PlatformLockStates() {
#if defined(LOBU_HAVE_X11) && QT_CONFIG(xcb)
    // Null before the application object exists or when Qt runs on another platform than X11.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display* pDisplay = x11->display()) {
            unsigned nLeds = 0;
            // One call fetches all the lights as bits: a mask of 0x3 gives Caps and Num on, Scroll
            // off.
            if (XkbGetIndicatorState(pDisplay, XkbUseCoreKbd, &nLeds) == Success)
                return {(nLeds & 0x1) != 0, (nLeds & 0x2) != 0, (nLeds & 0x4) != 0};
        }
    }
#endif
    return {};
}

} // namespace

std::optional<bool> CLockStates::Get(UINT nIndicatorID) const {
    switch (nIndicatorID) {
    case ID_INDICATOR_CAPS:
        return bCaps;
    case ID_INDICATOR_NUM:
        return bNum;
    case ID_INDICATOR_SCRL:
        return bScroll;
    default:
        return std::nullopt;
    }
}

LockStateReader AfxSetLockStateReader(LockStateReader reader) {
    LockStateReader prev = std::move(g_reader);
    g_reader = std::move(reader);
    return prev;
}

CLockStates AfxGetLockStates() {
    // An installed reader replaces the platform entirely; its empty answers are not filled in from
    // there.
    if (g_reader)
        return {g_reader(ID_INDICATOR_CAPS), g_reader(ID_INDICATOR_NUM), g_reader(ID_INDICATOR_SCRL)};
    return PlatformLockStates();
}
