// Menus as data: pop-ups in order, each with its items (text with the key name
// after a tab, and the command the item issues).
#pragma once

#include <span>
#include <string>

#include "framework/AfxTypes.h"

struct CMenuItemDef {
    const char* pszText;
    UINT nID;
};

struct CMenuPopupDef {
    const char* pszText;
    std::span<const CMenuItemDef> items;
};

struct CMenuDef {
    UINT nIDResource;
    std::span<const CMenuPopupDef> popups;
};

// The menu stored under nIDResource, or null.
const CMenuDef* AfxFindMenu(UINT nIDResource);

// The prompt a highlighted menu entry shows: a window-menu command (61440 to 61935)
// takes string 61184 plus its offset in steps of 16; any other its command string.
std::string AfxMenuItemPrompt(UINT nID);
