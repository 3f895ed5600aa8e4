/*
 * Holds the main toolbar as constant data and finds it by resource number, and turns the palette
 * letters of its pictures into colours. Callers get a pointer to static data, which they must not
 * free.
 */
#include "framework/ToolBarResource.h"

#include "framework/AfxIds.h"
#include "resources/resource.h"

namespace {
#include "resources/ToolBarImages.inc"

// Separators take no picture: ID_NEXT_STEP is item 5 but uses cell 4, counting from 0. A button
// added here needs its cell at the matching place.
constexpr UINT kMainToolBarItems[] = {
    ID_FILE_NEW,  ID_FILE_OPEN,  ID_FILE_SAVE, ID_SEPARATOR,  ID_NEW_EXPERIMENT,
    ID_NEXT_STEP, ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT,
};

constexpr CToolBarDef kMainToolBar = {IDR_MAINFRAME, 16, 15, kMainToolBarItems, kToolBarCells};

struct PaletteEntry {
    char ch;
    COLORREF color;
};

// The sixteen standard colours.
constexpr PaletteEntry kPalette[] = {
    {'#', RGB(0, 0, 0)},     {'.', RGB(255, 255, 255)}, {'s', RGB(128, 128, 128)}, {'l', RGB(192, 192, 192)},
    {'r', RGB(128, 0, 0)},   {'R', RGB(255, 0, 0)},     {'o', RGB(128, 128, 0)},   {'y', RGB(255, 255, 0)},
    {'g', RGB(0, 128, 0)},   {'G', RGB(0, 255, 0)},     {'b', RGB(0, 0, 128)},     {'B', RGB(0, 0, 255)},
    {'c', RGB(0, 128, 128)}, {'C', RGB(0, 255, 255)},   {'m', RGB(128, 0, 128)},   {'M', RGB(255, 0, 255)},
};

} // namespace

const CToolBarDef* AfxFindToolBar(UINT nIDResource) {
    return nIDResource == IDR_MAINFRAME ? &kMainToolBar : nullptr;
}

bool AfxPaletteColor(char ch, COLORREF* pColor) {
    for (const PaletteEntry& e : kPalette)
        if (e.ch == ch) {
            *pColor = e.color;
            // Letters are case-sensitive; for an unknown one *pColor stays untouched.
            return true;
        }
    return false;
}
