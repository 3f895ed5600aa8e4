/*
 * Turns the text of an edit field into numbers and numbers back into text. Each parser scans the
 * text itself, converts the part it recognised, and refuses the whole text when anything but
 * blanks follows. A refusal is an empty optional, so a zero result always means that zero was
 * typed. Reals are also formatted and read again near the top of their range, to keep values out
 * that the field could not show.
 */
#include "framework/DataExchangeRules.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "platform/Numbers.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// What strtol/strtod skip before the number, in the classic locale.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return i;
}

bool OnlyBlanksFrom(std::string_view s, std::size_t i) {
    return SkipBlanks(s, i) == s.size();
}

// strtod_l in the classic locale, so a user's locale never changes what is read.
double ClassicStrtod(const std::string& s, bool* pbOverflow) {
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod leaves errno alone on success, so an old ERANGE would pass for an overflow. Underflow
    // sets ERANGE too, which is why the result must also be infinite.
    errno = 0;
    const double d = strtod_l(s.c_str(), nullptr, cLocale);
    *pbOverflow = errno == ERANGE && std::isinf(d);
    return d;
}

// Near the top of the double range, rounding to the field's digits can carry
// past the largest double (1.79769313486232e+308): such a text would not read back.
bool ShownValueReadsBack(double value) {
    if (std::fabs(value) < 1e308)
        return true;
    bool bOverflow = false;
    ClassicStrtod(AfxFormatReal(value, kRealExchangePrecision), &bOverflow);
    return !bOverflow;
}

} // namespace

std::string_view AfxExchangeText(std::string_view text) {
    // The result is a view into the caller's text, which must outlive it.
    return text.substr(0, kExchangeTextLimit);
}

std::optional<int> AfxParseInteger(std::string_view s) {
    std::size_t i = SkipBlanks(s, 0);
    // Taken after blanks but before the wider white space, for the zero test below: a line feed
    // followed by 5 reads as 5, while one followed by 0 is refused.
    const char first = i < s.size() ? s[i] : '\0';
    // The conversion itself skips any white space, as strtol does.
    while (i < s.size() && IsCSpace(s[i]))
        ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        bNegative = s[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    std::int64_t magnitude = 0;
    constexpr std::int64_t kCap = std::int64_t(1) << 40; // beyond the 32-bit range: saturates below
    while (i < s.size() && IsDigit(s[i])) {
        // The cap keeps the product within 64 bits however many digits follow, and the loop still
        // consumes them all. 99999999999 therefore comes out as 2147483647 instead of being
        // refused.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (s[i] - '0'), kCap);
        ++i;
    }
    if (i == digitsStart) // no digits: nothing converted, the value is 0
        return std::nullopt;
    const std::int64_t value = bNegative ? -magnitude : magnitude;
    const int result = static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // A zero must start with the digit itself: "0" and "00" pass, "-0" and "+0" do not.
    if (result == 0 && first != '0')
        return std::nullopt;
    if (!OnlyBlanksFrom(s, i))
        return std::nullopt;
    return result;
}

std::optional<std::uint32_t> AfxParseUnsigned32(std::string_view s) {
    std::size_t i = SkipBlanks(s, 0);
    if (i < s.size() && s[i] == '+')
        ++i;
    const std::size_t digitsStart = i;
    std::uint64_t value = 0;
    while (i < s.size() && IsDigit(s[i])) {
        value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
        // Tested at each digit, so value is below 2^32 before every multiplication and cannot
        // wrap. 4294967295 passes and 4294967296 is refused, not clamped as in AfxParseInteger.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        ++i;
    }
    if (i == digitsStart || !OnlyBlanksFrom(s, i))
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<double> AfxParseReal(std::string_view s) {
    std::size_t i = SkipBlanks(s, 0);
    const char first = i < s.size() ? s[i] : '\0';
    while (i < s.size() && IsCSpace(s[i]))
        ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers and "." alone is not.
    std::size_t nDigits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++nDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++nDigits;
    }
    if (nDigits == 0) // nothing converted
        return std::nullopt;
    // An exponent counts only when digits follow it.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // Looks ahead with j and moves i only once a digit is found. In "1e+" i stays on the "e",
        // and the check for trailing text then refuses it.
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    bool bOverflow = false;
    // Just the scanned part is converted, so forms that strtod would accept by itself, such as
    // hexadecimal or "inf", never reach it.
    const double value = ClassicStrtod(std::string(s.substr(start, i - start)), &bOverflow);
    if (bOverflow || !ShownValueReadsBack(value))
        return std::nullopt;
    // Also catches underflow: "1e-400" converts to 0 but starts with 1. "0.0" passes, while ".0"
    // and "-0.0" are refused.
    if (value == 0.0 && first != '0')
        return std::nullopt;
    if (!OnlyBlanksFrom(s, i))
        return std::nullopt;
    return value;
}

std::string AfxFormatInteger(int value) {
    return std::to_string(value);
}

std::string AfxFormatReal(double value, int nPrecision) {
    char buf[64];
    const auto res = Numbers::ToChars(buf, buf + sizeof buf, value, std::chars_format::general, nPrecision);
    std::string s(buf, res.ptr);
    // Exponents are written signed with at least three digits.
    const auto e = s.find('e');
    // For example, "1e+20" becomes "1e+020"; an exponent that already has three digits is
    // unchanged.
    if (e != std::string::npos) {
        std::size_t digits = e + 1;
        if (digits < s.size() && (s[digits] == '+' || s[digits] == '-'))
            ++digits;
        else
            s.insert(digits++, 1, '+');
        while (s.size() - digits < 3)
            s.insert(digits, 1, '0');
    }
    return s;
}
