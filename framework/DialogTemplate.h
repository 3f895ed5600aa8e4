// Dialog templates as data: the dialog's frame and its controls in template
// order, positions and sizes in dialog units of the template's font. A host
// turns a template into real windows; the core only describes it.
#pragma once

#include <span>

#include "framework/AfxTypes.h"

// Window and control styles, with the platform's numeric values.
constexpr UINT WS_POPUP = 0x80000000;
constexpr UINT WS_DISABLED = 0x08000000;
constexpr UINT WS_CAPTION = 0x00C00000;
constexpr UINT WS_BORDER = 0x00800000;
constexpr UINT WS_SYSMENU = 0x00080000;
constexpr UINT WS_GROUP = 0x00020000;
constexpr UINT WS_TABSTOP = 0x00010000;
constexpr UINT DS_SETFONT = 0x0040;
constexpr UINT DS_MODALFRAME = 0x0080;
constexpr UINT DS_CENTER = 0x0800;
constexpr UINT ES_AUTOHSCROLL = 0x0080;
constexpr UINT SS_NOPREFIX = 0x0080;

enum class DialogControlKind {
    Edit,          // single-line edit
    DefPushButton, // the default push button
    PushButton,
    LText, // left-aligned static text
};

struct DialogItemTemplate {
    int nID; // -1 for controls without an id
    DialogControlKind kind;
    UINT style;
    int x, y, cx, cy; // dialog units
    const char* pszText;
};

struct DialogTemplate {
    UINT nID;
    const char* pszCaption;
    UINT style;
    int x, y, cx, cy; // dialog units; cx and cy are the client area
    const char* pszFontName;
    int nPointSize;
    std::span<const DialogItemTemplate> items;
};

// The template stored under nIDTemplate, or null when there is none.
const DialogTemplate* AfxFindDialogTemplate(UINT nIDTemplate);

// Dialog units to pixels for a font whose average character is nBaseX pixels
// wide and nBaseY pixels high: a horizontal unit is a quarter of the width, a
// vertical unit an eighth of the height, rounded to the nearest pixel.
int AfxDialogUnitsToPixelsX(int nUnits, int nBaseX);
int AfxDialogUnitsToPixelsY(int nUnits, int nBaseY);
// The average character width of a font from the width of the 52 letters A-Z a-z.
int AfxAverageCharWidth(int nWidthOfAlphabet);
