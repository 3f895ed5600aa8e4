#include "framework/CmdTarget.h"

const AFX_MSGMAP CCmdTarget::messageMap = {nullptr, {}};

// Each handler is a member of this object's class or a base (AfxMapEntry), called on
// this object as one of its class (AfxInvokeCommand): a window class derives from its
// toolkit class first and from CCmdTarget second.
bool CCmdTarget::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap; pMap = pMap->pBaseMap) {
        for (const AFX_MSGMAP_ENTRY& e : pMap->entries) {
            if (nID < e.nID || nID > e.nLastID)
                continue;
            if (pCmdUI) {
                if (e.pfnUpdate) {
                    e.pfnInvoke(*this, e, nID, pCmdUI);
                    return true;
                }
                // A handler without an update handler: the command is available.
                bool bHasUpdate = false;
                for (const AFX_MSGMAP* p2 = pMap; p2 && !bHasUpdate; p2 = p2->pBaseMap)
                    for (const AFX_MSGMAP_ENTRY& e2 : p2->entries)
                        if (e2.pfnUpdate && nID >= e2.nID && nID <= e2.nLastID) {
                            e2.pfnInvoke(*this, e2, nID, pCmdUI);
                            bHasUpdate = true;
                            break;
                        }
                if (!bHasUpdate)
                    pCmdUI->Enable(true);
                return true;
            }
            if (e.pfn) {
                e.pfnInvoke(*this, e, nID, nullptr);
                return true;
            }
            if (e.pfnRange) {
                e.pfnInvoke(*this, e, nID, nullptr);
                return true;
            }
        }
    }
    return false;
}
