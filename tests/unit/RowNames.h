// Names for the rows of value tables, so a row reads as its value in test names.
#pragma once

#include <cctype>
#include <charconv>
#include <string>
#include <string_view>

// A text spelled with only the characters a test name may hold: "-2.5e+3" gives
// "Minus2Point5ePlus3"; anything else but letters and digits becomes '_'.
inline std::string RowName(std::string_view text) {
    std::string name;
    for (const char c : text) {
        if (c == '-')
            name += "Minus";
        else if (c == '+')
            name += "Plus";
        else if (c == '.')
            name += "Point";
        else if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else
            name += '_';
    }
    return name.empty() ? "Empty" : name;
}

// A number's row name from its shortest exact text: 0.1 + 0.2 gives "0Point30000000000000004".
inline std::string RowName(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return RowName(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}
