#include "framework/CmdTarget.h"

const AFX_MSGMAP CCmdTarget::messageMap = {nullptr, {}};

// A window class derives from its toolkit class first and from CCmdTarget second,
// so a handler's member pointer moves 'this' off the CCmdTarget part before the
// call. That is defined (the object's type has the member), but the sanitizer's
// dynamic-type check on member calls would take it for a wrong type.
__attribute__((no_sanitize("vptr"))) bool CCmdTarget::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap; pMap = pMap->pBaseMap) {
        for (const AFX_MSGMAP_ENTRY& e : pMap->entries) {
            if (nID < e.nID || nID > e.nLastID)
                continue;
            if (pCmdUI) {
                if (e.pfnUpdate) {
                    (this->*e.pfnUpdate)(pCmdUI);
                    return true;
                }
                // A handler without an update handler: the command is available.
                bool bHasUpdate = false;
                for (const AFX_MSGMAP* p2 = pMap; p2 && !bHasUpdate; p2 = p2->pBaseMap)
                    for (const AFX_MSGMAP_ENTRY& e2 : p2->entries)
                        if (e2.pfnUpdate && nID >= e2.nID && nID <= e2.nLastID) {
                            (this->*e2.pfnUpdate)(pCmdUI);
                            bHasUpdate = true;
                            break;
                        }
                if (!bHasUpdate)
                    pCmdUI->Enable(true);
                return true;
            }
            if (e.pfn) {
                (this->*e.pfn)();
                return true;
            }
            if (e.pfnRange) {
                (this->*e.pfnRange)(nID);
                return true;
            }
        }
    }
    return false;
}
