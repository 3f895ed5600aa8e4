// Toolbars as data: the button commands in order (ID_SEPARATOR for a gap) and the
// image strip, one cell per button. Pictures are rows of palette letters so that
// the core stays free of any image library.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "framework/AfxTypes.h"

struct CToolBarDef {
    UINT nIDResource;
    int cxButton;
    int cyButton;
    std::span<const UINT> items;
    // One picture per button that is not a separator, in button order.
    std::span<const char* const[15]> cells;
};

// The toolbar stored under nIDResource, or null.
const CToolBarDef* AfxFindToolBar(UINT nIDResource);

// The colour of a palette letter (red in the lowest byte); false for the
// transparent button face or an unknown letter.
bool AfxPaletteColor(char ch, COLORREF* pColor);
