/*
 * Finds which target on a route takes a command, and runs it there. A dispatch first makes a query
 * pass that fills in the command's state, then walks the route again to run the handler, so update
 * handlers run before each dispatch. Whatever a handler throws ends up in one reporting function,
 * which rethrows it to sort it by type.
 */
#include "framework/CmdRouting.h"

#include <new>

#include "framework/AfxIds.h"
#include "framework/Exceptions.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"

CCmdUI AfxQueryCommand(const CCmdRoute& route, UINT nID) {
    CCmdUI ui(nID);
    for (CCmdTarget* pTarget : route) {
        if (pTarget && pTarget->OnCmdMsg(nID, &ui)) {
            // An update handler that set just a check mark leaves m_bEnableChanged false; taking
            // the command then counts as enabling it.
            if (!ui.m_bEnableChanged)
                ui.Enable(true);
            return ui;
        }
    }
    ui.m_bEnabled = false;
    return ui;
}

void AfxReportCommandException(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const CUserException&) {
        // The user has been told already.
    } catch (const std::bad_alloc&) {
        AfxMessageBox(AFX_IDS_MEMORY_EXCEPTION, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    } catch (...) {
        AfxMessageBox(AfxExceptionMessage(e, AFX_IDP_COMMAND_FAILURE), MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    }
}

bool AfxDispatchCommand(const CCmdRoute& route, UINT nID) {
    if (!AfxQueryCommand(route, nID).m_bEnabled)
        return false;
    for (CCmdTarget* pTarget : route) {
        if (!pTarget)
            continue;
        try {
            if (pTarget->OnCmdMsg(nID, nullptr))
                return true;
        } catch (...) {
            // The handler ran and failed part-way: the command counts as done.
            AfxReportCommandException(std::current_exception());
            return true;
        }
    }
    return false;
}
