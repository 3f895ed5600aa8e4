// The user-interface tables as data: menus 128 and 129, accelerator table 128,
// toolbar 128 with its pictures, and the strings their commands show.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "framework/AccelResource.h"
#include "framework/AfxIds.h"
#include "framework/MenuResource.h"
#include "framework/StringTable.h"
#include "framework/ToolBarResource.h"

namespace {

// Compares the interface tables, entry by entry, with lists written out by hand, so a changed
// text, number or order fails here until the list is changed too. Menus are first flattened into
// rows of popup, item and command number; keys and toolbar items are compared in their stored
// order. The commands of all three tables are then gathered into one set, and each must have a
// prompt and a tip. The last test looks up single prompts, one named test for each row.
struct ExpectedItem {
    std::string popup;
    std::string item;
    UINT nID;
};

// Keeps the order of popups and of items within them, so comparing the rows also checks the order.
// A popup without items leaves no row. The texts become std::string here, which makes the
// comparison go by content and not by address.
std::vector<ExpectedItem> Flatten(const CMenuDef& menu) {
    std::vector<ExpectedItem> out;
    for (const CMenuPopupDef& p : menu.popups)
        for (const CMenuItemDef& i : p.items)
            out.push_back({p.pszText, i.pszText, i.nID});
    return out;
}

// Comparing the vectors needs this for their elements, and finds it because it stands in the same
// namespace as the type.
bool operator==(const ExpectedItem& a, const ExpectedItem& b) {
    return a.popup == b.popup && a.item == b.item && a.nID == b.nID;
}

TEST(MenusTest, MainMenuHasNoEditAndNoWindow) {
    const CMenuDef* pMenu = AfxFindMenu(128);
    // A missing menu has to end the test here, before the pointer is used.
    ASSERT_NE(pMenu, nullptr);
    const std::vector<ExpectedItem> expected = {
        {"&File", "&New\tCtrl+N", 57600},     {"&File", "E&xit", 57665},
        {"&File", "&Open...\tCtrl+O", 57601}, {"&View", "&Toolbar", 59392},
        {"&View", "&Status Bar", 59393},      {"&Help", "&About lobu...", 57664},
    };
    // The whole list has to match, so a popup or item that was added fails as surely as one that
    // was lost; that is how the absence of Edit and Window is checked.
    EXPECT_EQ(Flatten(*pMenu), expected);
}

TEST(MenusTest, DocumentMenu) {
    const CMenuDef* pMenu = AfxFindMenu(129);
    ASSERT_NE(pMenu, nullptr);
    // The part after \t is only text shown beside the item; the key works through the accelerator
    // table tested below. "Next step" shows Ctrl+C, for example, and the table has 'C' with
    // FCONTROL for the same 57634. Changing a shortcut therefore means changing both lists.
    const std::vector<ExpectedItem> expected = {
        {"&File", "&New\tCtrl+N", 57600},
        {"&File", "&Close\tCtrl+F4", 57602},
        {"&File", "E&xit\tAlt+F4", 57665},
        {"&File", "&Export Picture...\tCtrl+E", 32772},
        {"&File", "&Open...\tCtrl+O", 57601},
        {"&File", "&Save\tCtrl+S", 57603},
        {"&File", "Sa&ve As...\tCtrl+Shift+S", 57604},
        {"&File", "&Print...\tCtrl+P", 57607},
        {"&File", "Print Previe&w", 57609},
        {"&Edit", "Experiment nou\tCtrl+X", 57635},
        {"&Edit", "Next step\tCtrl+C", 57634},
        {"&Edit", "&Paste\tCtrl+V", 57637},
        {"&Edit", "Undo step\tCtrl+Z", 57643},
        {"&Edit", "Run / Pause\tF5", 32773},
        {"&Edit", "Lloyd iteration\tCtrl+I", 32780},
        {"&Edit", "Run LBG\tShift+F5", 32781},
        {"&Edit", "Experiment with seed...", 32800},
        {"&Edit", "Start codebook...", 32810},
        {"&Edit", "Experiment from distribution...", 32811},
        {"&Edit", "Points by &hand", 32812},
        {"&Edit", "Entries by han&d", 32813},
        {"&View", "&Toolbar", 59392},
        {"&View", "&Status Bar", 59393},
        {"&View", "&Cells\tCtrl+L", 32771},
        {"&View", "Distortion &curve\tCtrl+G", 32774},
        {"&View", "&Fit to window", 32790},
        {"&View", "Large &markers", 32791},
        {"&View", "&Reconstruction", 32792},
        {"&View", "Step in &phases", 32795},
        {"&View", "Pr&esentation\tF11", 32796},
        {"&View", "&Wide links", 32797},
        {"&View", "Large te&xt", 32798},
        {"&View", "Thin r&ings", 32799},
        {"&Window", "&New Window", 57648},
        {"&Window", "&Cascade", 57650},
        {"&Window", "&Tile", 57651},
        {"&Window", "&Arrange Icons", 57649},
        {"&Help", "&Autor", 57664},
    };
    EXPECT_EQ(Flatten(*pMenu), expected);
    // A number without a menu gives a null pointer, not an empty menu.
    EXPECT_EQ(AfxFindMenu(130), nullptr);
}

// The fourteen keys the program always had, then the window's own.
TEST(AcceleratorsTest, VirtualKeyEntries) {
    const auto table = AfxFindAccelTable(128);
    struct Row {
        std::uint8_t fVirt;
        std::uint16_t key;
        UINT cmd;
    };
    // FVIRTKEY is left out of the rows and added in the comparison. A command may have several
    // keys, as 57643 has, so numbers may repeat while pairs of flags and key do not.
    const Row expected[] = {
        {FCONTROL, 'N', 57600}, {FCONTROL, 'O', 57601},  {FCONTROL, 'S', 57603},
        {FCONTROL, 'P', 57607}, {FCONTROL, 'Z', 57643},  {FCONTROL, 'X', 57635},
        {FCONTROL, 'C', 57634}, {FCONTROL, 'V', 57637},  {FALT, 0x08, 57643},
        {FSHIFT, 0x2E, 57635},  {FCONTROL, 0x2D, 57634}, {FSHIFT, 0x2D, 57637},
        {0, 0x75, 57680},       {FSHIFT, 0x75, 57681},   {FCONTROL, 'L', 32771},
        {FCONTROL, 'E', 32772}, {FCONTROL, 'G', 32774},  {0, 0x74, 32773},
        {FCONTROL, 'I', 32780}, {FSHIFT, 0x74, 32781},   {FCONTROL | FSHIFT, 'S', 57604},
        {0, 0x7A, 32796},
    };
    // Checked before the loop, which uses the table's length to index both arrays.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // The flags must be equal as a whole, not merely contain the expected ones: 'S' with
        // FCONTROL is 57603, and with FSHIFT added it is 57604.
        EXPECT_EQ(table[i].fVirt, FVIRTKEY | expected[i].fVirt);
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].cmd, expected[i].cmd);
    }
    // Unlike a menu or a toolbar, an unknown accelerator table comes back empty rather than as a
    // null pointer.
    EXPECT_TRUE(AfxFindAccelTable(129).empty());
}

TEST(ToolBarTest, TenItemsAndEightPictures) {
    const CToolBarDef* pBar = AfxFindToolBar(128);
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->cxButton, 16);
    EXPECT_EQ(pBar->cyButton, 15);
    // The zeros are separators and have no picture: ten items less two separators leave the eight
    // cells counted below.
    const std::vector<UINT> expected = {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664};
    EXPECT_EQ(std::vector<UINT>(pBar->items.begin(), pBar->items.end()), expected);
    ASSERT_EQ(pBar->cells.size(), 8u);
    for (std::size_t c = 0; c < pBar->cells.size(); ++c) {
        int nPainted = 0;
        for (int y = 0; y < 15; ++y) {
            const std::string row = pBar->cells[c][y];
            // One letter for each pixel across, so a row must be exactly as long as the button
            // picture is wide; a lost blank would shift the rest of the row.
            ASSERT_EQ(row.size(), 16u) << "cell " << c << " row " << y;
            for (char ch : row) {
                COLORREF color = 0;
                // A blank is an unpainted pixel and is not looked up in the palette; each other
                // letter must have a color there.
                if (ch != ' ') {
                    EXPECT_TRUE(AfxPaletteColor(ch, &color)) << "cell " << c << " letter " << ch;
                    ++nPainted;
                }
            }
        }
        // Of the 240 pixels more than 20 must be painted, which catches a picture left blank or
        // nearly so.
        EXPECT_GT(nPainted, 20) << "cell " << c;
    }
    // The question mark is yellow; the letter D and the arrow black.
    COLORREF yellow = 0, black = 1;
    ASSERT_TRUE(AfxPaletteColor('y', &yellow));
    ASSERT_TRUE(AfxPaletteColor('#', &black));
    EXPECT_EQ(yellow, RGB(255, 255, 0));
    // The variable began as 1, so a look-up that reported success without writing the color would
    // fail here.
    EXPECT_EQ(black, RGB(0, 0, 0));
}

TEST(StringsTest, EveryCommandOfTheTablesHasAPromptAndATip) {
    // A set, because the same command often stands in a menu, on a key and on the toolbar, and one
    // check of its strings is enough.
    std::set<UINT> ids;
    for (UINT nMenu : {128u, 129u})
        for (const CMenuPopupDef& p : AfxFindMenu(nMenu)->popups)
            for (const CMenuItemDef& i : p.items)
                ids.insert(i.nID);
    // Not covered by the menus alone: 57680 and 57681 are reached only by keys.
    for (const ACCEL& a : AfxFindAccelTable(128))
        ids.insert(a.cmd);
    for (UINT nID : AfxFindToolBar(128)->items)
        if (nID != ID_SEPARATOR)
            ids.insert(nID);
    for (UINT nID : ids) {
        SCOPED_TRACE(nID);
        EXPECT_TRUE(AfxHasString(nID));
        EXPECT_FALSE(AfxCommandPrompt(nID).empty());
        EXPECT_FALSE(AfxCommandTip(nID).empty());
        EXPECT_LE(AfxCommandPrompt(nID).size(), 255u);
        EXPECT_LE(AfxCommandTip(nID).size(), 79u);
    }
}

struct PromptCase {
    UINT nID;
    const char* prompt;
};

// GoogleTest finds this by the type's namespace and uses it when it shows a parameter; without it
// a failing row would appear as raw bytes.
void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << c.nID << " \"" << c.prompt << '"';
}

// Empty because it only ties the parameter type to the tests.
class MenuItemPromptTest : public testing::TestWithParam<PromptCase> {};

TEST_P(MenuItemPromptTest, IsTheCommandsOrTheWindowMenusString) {
    EXPECT_EQ(AfxMenuItemPrompt(GetParam().nID), GetParam().prompt);
}

// Each row becomes a test named after its number, such as Command57634, so the numbers must not
// repeat: GoogleTest wants unique names. The first two are commands of the menus above, the other
// six are in none of these tables. The blank and dash at the end of the first prompt belong to the
// expected text.
INSTANTIATE_TEST_SUITE_P(
    Rows, MenuItemPromptTest,
    testing::Values(PromptCase{57634, "Pasul urmator - "}, PromptCase{57665, "Iesire"},
                    PromptCase{61440, "Change the window size"},
                    PromptCase{61456, "Change the window position"},
                    PromptCase{61472, "Reduce the window to an icon"},
                    PromptCase{61536, "Close the active window and prompts to save the documents"},
                    PromptCase{61728, "Restore the window to normal size"},
                    PromptCase{61744, "Activate Task List"}),
    [](const testing::TestParamInfo<PromptCase>& i) { return "Command" + std::to_string(i.param.nID); });

} // namespace
