/*
 * Tells whether a lock is on by asking the installed reader if there is one, otherwise the X11
 * keyboard indicators, and gives no value where the source cannot say.
 */
#include "framework/qt/KeyboardLocks.h"

#include <QGuiApplication>

#include "framework/AfxIds.h"

#if defined(LOBU_HAVE_X11) && QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#endif

namespace {

LockStateReader g_reader;

std::optional<bool> PlatformLockState(UINT nIndicatorID) {
    unsigned nMask = 0;
    switch (nIndicatorID) {
    case ID_INDICATOR_CAPS:
        nMask = 0x1;
        break;
    case ID_INDICATOR_NUM:
        nMask = 0x2;
        break;
    case ID_INDICATOR_SCRL:
        nMask = 0x4;
        break;
    default:
        return std::nullopt;
    }
#if defined(LOBU_HAVE_X11) && QT_CONFIG(xcb)
    // qGuiApp is null before the application object exists, and the interface is null when Qt runs
    // on another platform than X11: both end in no answer.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display* pDisplay = x11->display()) {
            unsigned nLeds = 0;
            if (XkbGetIndicatorState(pDisplay, XkbUseCoreKbd, &nLeds) == Success)
                return (nLeds & nMask) != 0;
        }
    }
#endif
    (void)nMask;
    return std::nullopt;
}

} // namespace

LockStateReader AfxSetLockStateReader(LockStateReader reader) {
    LockStateReader prev = std::move(g_reader);
    g_reader = std::move(reader);
    return prev;
}

std::optional<bool> AfxGetLockState(UINT nIndicatorID) {
    // A reader replaces the platform entirely: when it returns nothing, the platform is not asked.
    return g_reader ? g_reader(nIndicatorID) : PlatformLockState(nIndicatorID);
}
