// Routing a command along the targets of the active window, and running it with
// the framework's failure handling.
#pragma once

#include <exception>
#include <vector>

#include "framework/CmdTarget.h"

// The targets a command visits, in order; null entries are skipped.
using CCmdRoute = std::vector<CCmdTarget*>;

// The state of nID's user-interface items: enabled exactly when some target on the
// route takes it, unless that target's update handler says otherwise.
CCmdUI AfxQueryCommand(const CCmdRoute& route, UINT nID);

// Runs nID's first handler on the route. A disabled command is dropped (false).
// Exceptions end the handler where it stands and are reported here: a memory
// failure as "Out of memory.", others by their message or "Command failed.".
bool AfxDispatchCommand(const CCmdRoute& route, UINT nID);

// Runs fn, reporting exceptions as a command's failure does. Returns false when it threw.
template <class Fn> bool AfxRunCommandGuarded(Fn&& fn);

// Implementation detail of AfxRunCommandGuarded.
void AfxReportCommandException(const std::exception_ptr& e);

template <class Fn> bool AfxRunCommandGuarded(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        AfxReportCommandException(std::current_exception());
        return false;
    }
}
