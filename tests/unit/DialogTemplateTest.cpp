// The dialog templates as data, and the dialog-unit conversion the hosts use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/AfxTypes.h"
#include "framework/DialogTemplate.h"
#include "resources/resource.h"

namespace {

// Looks templates up by id and compares their captions, sizes and controls with fixed values, then
// checks the arithmetic that turns dialog units into pixels. Texts flattens the captions of a
// template's items in order, so that one comparison covers their number, order and wording; it
// needs a non-null pszText in every item. The order matters because the other checks address items
// by index.
std::vector<std::string> Texts(const DialogTemplate& t) {
    std::vector<std::string> out;
    for (const DialogItemTemplate& item : t.items)
        out.emplace_back(item.pszText);
    return out;
}

TEST(DialogTemplateTest, ParameterDialog) {
    const DialogTemplate* p = AfxFindDialogTemplate(IDD_GETPARAMS);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pszCaption, "Dialog");
    EXPECT_EQ(p->cx, 187);
    EXPECT_EQ(p->cy, 98);
    EXPECT_STREQ(p->pszFontName, "MS Sans Serif");
    EXPECT_EQ(p->nPointSize, 8);
    EXPECT_EQ(Texts(*p), (std::vector<std::string>{"", "", "", "OK", "Numarul de puncte in plan",
                                                   "Numarul de pasi ", "Pragul de eroare medie", "Cancel"}));
    // Same order as the texts above; the three labels share the id -1 and are no tab stops.
    const int ids[] = {IDC_POINTS, IDC_STEPS, IDC_THRESHOLD, IDOK, -1, -1, -1, IDCANCEL};
    const bool tabStops[] = {true, true, true, true, false, false, false, true};
    // Stops the test before the loop and the fixed indices below could run past the end.
    ASSERT_EQ(p->items.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(p->items[i].nID, ids[i]) << i;
        EXPECT_EQ((p->items[i].style & WS_TABSTOP) != 0, tabStops[i]) << i;
    }
    EXPECT_EQ(p->items[3].kind, DialogControlKind::DefPushButton);
    EXPECT_EQ(p->items[7].kind, DialogControlKind::PushButton);
    EXPECT_EQ(p->items[0].kind, DialogControlKind::Edit);
    // Masking first lets other style bits be set, while both of these must be.
    EXPECT_EQ(p->items[0].style & (WS_BORDER | ES_AUTOHSCROLL), WS_BORDER | ES_AUTOHSCROLL);
    EXPECT_EQ(p->items[5].x, 50);
    EXPECT_EQ(p->items[5].cy, 9);
}

TEST(DialogTemplateTest, AboutBox) {
    const DialogTemplate* p = AfxFindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pszCaption, "About lobu");
    EXPECT_EQ(p->cx, 196);
    EXPECT_EQ(p->cy, 43);
    ASSERT_EQ(p->items.size(), 4u);
    EXPECT_STREQ(p->items[0].pszText, "Lobu");
    EXPECT_EQ(p->items[2].nID, IDOK);
    EXPECT_EQ(p->items[2].kind, DialogControlKind::DefPushButton);
    EXPECT_NE(p->items[3].style & WS_DISABLED, 0u);
    // The box has no cancel button; its only button checked here is OK.
    for (const DialogItemTemplate& item : p->items)
        EXPECT_NE(item.nID, IDCANCEL);
}

TEST(DialogTemplateTest, UnknownIdHasNone) {
    EXPECT_EQ(AfxFindDialogTemplate(999), nullptr);
}

TEST(DialogUnitsTest, QuarterAndEighthOfTheAverageCharacterRounded) {
    // A font 6 by 13 pixels on average, as the classic dialog font at 96 dpi.
    EXPECT_EQ(AfxDialogUnitsToPixelsX(187, 6), 281); // 280.5 rounds up
    EXPECT_EQ(AfxDialogUnitsToPixelsX(4, 6), 6);
    // Vertical units are eighths of the height: 98 * 13 / 8 = 159.25. Horizontal ones are quarters
    // of the width: 4 * 6 / 4 = 6.
    EXPECT_EQ(AfxDialogUnitsToPixelsY(98, 13), 159); // 159.25
    EXPECT_EQ(AfxDialogUnitsToPixelsY(8, 13), 13);
    EXPECT_EQ(AfxDialogUnitsToPixelsY(14, 13), 23); // 22.75
    EXPECT_EQ(AfxDialogUnitsToPixelsX(0, 7), 0);
    // Average width of the 52 letters, rounded to the nearest pixel.
    EXPECT_EQ(AfxAverageCharWidth(312), 6); // 6.0
    // 338 / 52 is exactly 6.5, the tie that must go up; one less must go down.
    EXPECT_EQ(AfxAverageCharWidth(338), 7); // 6.5 rounds up
    EXPECT_EQ(AfxAverageCharWidth(337), 6); // 6.48
}

} // namespace
