/*
 * Looks up texts by number in a table built into the program, translates them and fills in their
 * placeholders. A command's string holds prompt and tooltip in one text, split at the first
 * newline after translation, so a translation has to keep that newline.
 */
#include "framework/StringTable.h"

#include <algorithm>
#include <array>

#include "framework/Translate.h"

namespace {

struct StringRow {
    UINT nID;
    const char* pszText;
};

constexpr StringRow kStrings[] = {
#include "resources/StringTable.inc"
};

const StringRow* Find(UINT nID) {
    // A linear search: of two rows with the same number the first wins.
    const auto it = std::find_if(std::begin(kStrings), std::end(kStrings),
                                 [nID](const StringRow& r) { return r.nID == nID; });
    return it == std::end(kStrings) ? nullptr : it;
}

} // namespace

std::string AfxLoadString(UINT nID) {
    const StringRow* p = Find(nID);
    return p ? AfxTr("StringTable", p->pszText) : std::string();
}

bool AfxHasString(UINT nID) {
    return Find(nID) != nullptr;
}

std::string AfxFormatText(std::string_view format, std::string_view s1, std::string_view s2) {
    std::string out;
    out.reserve(format.size() + s1.size() + s2.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Inserted text is not scanned again: "%1-%2" with "%2" and "x" gives "%2-x". A lone or
        // final % and other digits are copied as they stand.
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '1' || format[i + 1] == '2')) {
            out += format[i + 1] == '1' ? s1 : s2;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string AfxFormatString1(UINT nIDS, std::string_view s1) {
    return AfxFormatText(AfxLoadString(nIDS), s1);
}

std::string AfxFormatString2(UINT nIDS, std::string_view s1, std::string_view s2) {
    return AfxFormatText(AfxLoadString(nIDS), s1, s2);
}

std::string AfxCommandPrompt(UINT nID) {
    const std::string s = AfxLoadString(nID);
    // Without a newline find gives npos, and substr then returns the whole text.
    return s.substr(0, s.find('\n'));
}

std::string AfxCommandTip(UINT nID) {
    const std::string s = AfxLoadString(nID);
    const auto pos = s.find('\n');
    return pos == std::string::npos ? std::string() : s.substr(pos + 1);
}
