/*
 * Prints doubles and reads floats and doubles by way of the C library's snprintf, strtof and
 * strtod, with results in the form of std::to_chars and std::from_chars. Reading settles by its
 * own scan how far a number reaches and hands only that span on, so the blanks, '+' and hex that
 * strtod would take never get there. Printing builds the text in a buffer of its own and copies it
 * only when it fits, so a range that is too small is left untouched. Both rely on the numeric
 * locale being "C", since the scan knows only '.' as the decimal point.
 */
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace Numbers::Own {

namespace {

// A plain range, unlike isdigit, is the same in every locale and defined for negative chars.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The word must be given in lower case, as only the text is lowered. Text that ends inside the
// word does not match; text that goes on after it does.
bool StartsNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p)
        if (p == last || Lower(*p) != *word)
            return false;
    return true;
}

// The end of the longest number at first, nullptr when there is none; bNonZero
// when one of its digits is not 0.
const char* ScanDecimal(const char* first, const char* last, std::chars_format fmt, bool& bNonZero) {
    const char* p = first;
    std::size_t nDigits = 0;
    bNonZero = false;
    for (; p != last && IsDigit(*p); ++p, ++nDigits)
        bNonZero |= *p != '0';
    if (p != last && *p == '.')
        for (++p; p != last && IsDigit(*p); ++p, ++nDigits)
            bNonZero |= *p != '0';
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (nDigits == 0)
        return nullptr;
    // The general format has both bits set, so there an exponent is allowed but not required.
    const bool bExponent = (fmt & std::chars_format::scientific) == std::chars_format::scientific;
    const bool bFixed = (fmt & std::chars_format::fixed) == std::chars_format::fixed;
    if (bExponent && p != last && Lower(*p) == 'e') {
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-'))
            ++e;
        // An exponent counts only with a digit in it: in general format "1e+" ends after the "1",
        // and the "e+" is left to the caller.
        if (e != last && IsDigit(*e)) {
            while (e != last && IsDigit(*e))
                ++e;
            return e;
        }
    }
    // Scientific alone wants its exponent.
    return bFixed ? p : nullptr;
}

template <class F>
std::from_chars_result Read(const char* first, const char* last, F& value, std::chars_format fmt) {
    const char* p = first;
    const bool bNegative = p != last && *p == '-';
    if (bNegative)
        ++p;
    if (StartsNoCase(p, last, "inf")) {
        p += 3;
        if (StartsNoCase(p, last, "inity"))
            p += 5;
        value = bNegative ? -HUGE_VAL : HUGE_VAL;
        return {p, std::errc()};
    }
    if (StartsNoCase(p, last, "nan")) {
        p += 3;
        // The bracketed part is taken only when it is closed: "nan(a1)" is consumed whole, but of
        // "nan(a1" just "nan".
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (IsDigit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_'))
                ++q;
            if (q != last && *q == ')')
                p = q + 1;
        }
        const F nan = std::numeric_limits<F>::quiet_NaN();
        value = bNegative ? -nan : nan;
        return {p, std::errc()};
    }
    bool bNonZero = false;
    const char* end = ScanDecimal(p, last, fmt, bNonZero);
    if (!end)
        return {first, std::errc::invalid_argument};
    // The C library's reader rounds correctly; it only wants the text ended.
    const std::string text(first, end);
    // A float goes through strtof, since rounding to double first and then to float could round
    // twice.
    F v;
    if constexpr (std::is_same_v<F, float>)
        v = std::strtof(text.c_str(), nullptr);
    else
        v = std::strtod(text.c_str(), nullptr);
    // As doubles, "1e400" becomes an infinity and "1e-400" a zero with a nonzero digit: both are
    // out of range, while "0e-400" is a true zero. Tiny values that do not vanish pass, which is
    // why errno, which may be set for them, is not asked.
    if (std::isinf(v) || (v == 0 && bNonZero))
        return {end, std::errc::result_out_of_range};
    value = v;
    return {end, std::errc()};
}

} // namespace

std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format fmt, int nPrecision) {
    const char* format = "%.*g";
    if (fmt == std::chars_format::fixed)
        format = "%.*f";
    else if (fmt == std::chars_format::scientific)
        format = "%.*e";
    if (nPrecision < 0)
        nPrecision = 6;
    // The widest double in fixed notation is 309 digits before the point.
    std::string buf(static_cast<std::size_t>(nPrecision) + 330, '\0');
    const int n = std::snprintf(buf.data(), buf.size(), format, nPrecision, value);
    // n leaves out the terminating zero, so text that fills the range exactly still fits.
    if (n < 0 || static_cast<std::size_t>(n) > static_cast<std::size_t>(last - first))
        return {last, std::errc::value_too_large};
    std::memcpy(first, buf.data(), static_cast<std::size_t>(n));
    return {first + n, std::errc()};
}

std::to_chars_result ToChars(char* first, char* last, double value) {
    std::string text;
    if (!std::isfinite(value) || value == 0) {
        // "inf", "-inf", "nan", "-nan", "0", "-0": printf's own.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%g", value);
        text = buf;
    } else {
        // The fewest significant digits that read back; printf rounds them correctly.
        char buf[40];
        int nDigits = 1;
        // Seventeen significant digits read back to any double, so the loop needs no test at 17.
        // 0.1 stops at one digit; 0.30000000000000004 needs all 17.
        for (; nDigits < 17; ++nDigits) {
            std::snprintf(buf, sizeof buf, "%.*e", nDigits - 1, value);
            if (std::strtod(buf, nullptr) == value)
                break;
        }
        std::snprintf(buf, sizeof buf, "%.*e", nDigits - 1, value);
        // buf: [-]d[.ddd]e(+|-)xx
        const std::string sci = buf;
        const bool bNegative = sci[0] == '-';
        const std::size_t nE = sci.find('e');
        std::string digits;
        for (std::size_t i = bNegative ? 1 : 0; i < nE; ++i)
            if (sci[i] != '.')
                digits += sci[i];
        const int nExp = std::atoi(sci.c_str() + nE + 1);
        const auto nCount = static_cast<int>(digits.size());
        std::string fixed;
        if (nExp >= 0) {
            // No digit falls after the point here. 2^60 has the shortest digits 1152921504606847
            // and exponent 18; padding with zeros would end in 7000, whereas "%.0f" gives the
            // exact 1152921504606846976.
            if (nCount <= nExp + 1) {
                // A whole number in fixed notation is all its digits, as "%.0f" prints them.
                std::string whole(static_cast<std::size_t>(nExp) + 8, '\0');
                const int n = std::snprintf(whole.data(), whole.size(), "%.0f", value < 0 ? -value : value);
                fixed = whole.substr(0, static_cast<std::size_t>(n));
            } else {
                // 12.5 is "1.25e+01": digits "125", exponent 1, so two digits stand before the
                // point.
                const auto nWhole = static_cast<std::size_t>(nExp) + 1;
                fixed = digits.substr(0, nWhole) + "." + digits.substr(nWhole);
            }
        } else {
            // 0.00123 is "1.23e-03": exponent -3 puts two zeros between the point and "123".
            fixed = "0." + std::string(static_cast<std::size_t>(-nExp - 1), '0') + digits;
        }
        if (bNegative)
            fixed = "-" + fixed;
        // Both texts carry their sign by now, so the lengths compare fairly: 10000 ties with
        // "1e+04" and stays fixed, 100000 loses to "1e+05".
        text = fixed.size() <= sci.size() ? fixed : sci;
    }
    if (text.size() > static_cast<std::size_t>(last - first))
        return {last, std::errc::value_too_large};
    // No terminating zero: to_chars writes none.
    std::copy(text.begin(), text.end(), first);
    return {first + text.size(), std::errc()};
}

std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format fmt) {
    return Read(first, last, value, fmt);
}

std::from_chars_result FromChars(const char* first, const char* last, double& value, std::chars_format fmt) {
    return Read(first, last, value, fmt);
}

} // namespace Numbers::Own
