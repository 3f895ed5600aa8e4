/*
 * Finds menus by scanning a built-in table and picks the prompt string for a command.
 */
#include "framework/MenuResource.h"

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "resources/resource.h"

namespace {
#include "resources/Menus.inc"
} // namespace

const CMenuDef* AfxFindMenu(UINT nIDResource) {
    for (const CMenuDef& m : kMenus)
        if (m.nIDResource == nIDResource)
            return &m;
    return nullptr;
}

std::string AfxMenuItemPrompt(UINT nID) {
    // Integer division gives offsets 0 to 15 the string AFX_IDS_SCSIZE and 16 to 31 the next one.
    if (nID >= AFX_IDS_SC_FIRST && nID <= AFX_IDS_SC_LAST)
        return AfxLoadString(AFX_IDS_SCSIZE + (nID - AFX_IDS_SC_FIRST) / 16);
    return AfxCommandPrompt(nID);
}
