// The dialog's integer and real rules against strtol and strtod in the classic
// locale: every text the rules accept must be what the C library reads, every
// text they refuse must break one of the rules' written conditions, and every
// accepted real must show (as printf's %.15g) a text the rule reads back.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>

#include "framework/DataExchangeRules.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

locale_t Classic() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char FirstAfterBlanks(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return i < s.size() ? s[i] : '\0';
}

bool OnlyBlanksFrom(const std::string& s, std::size_t i) {
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(), IsBlank);
}

[[noreturn]] void Fail(const char* what, const std::string& s) {
    std::fprintf(stderr, "%s for ", what);
    PrintQuoted(s);
    std::fputc('\n', stderr);
    std::abort();
}

std::optional<int> ExpectedInteger(const std::string& s) {
    char* end = nullptr;
    const long v = strtol_l(s.c_str(), &end, 10, Classic());
    const long clamped = std::clamp<long>(v, INT_MIN, INT_MAX);
    if (clamped == 0 && FirstAfterBlanks(s) != '0')
        return std::nullopt;
    if (!OnlyBlanksFrom(s, static_cast<std::size_t>(end - s.c_str())))
        return std::nullopt;
    return static_cast<int>(clamped);
}

std::string PrintfShown(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string out(buf);
    // printf writes at least two exponent digits; the field shows three.
    const auto e = out.find('e');
    if (e != std::string::npos && out.size() - (e + 2) < 3)
        out.insert(e + 2, 3 - (out.size() - (e + 2)), '0');
    return out;
}

std::optional<double> ExpectedReal(const std::string& s) {
    char* end = nullptr;
    errno = 0;
    const double v = strtod_l(s.c_str(), &end, Classic());
    const std::string consumed(s.c_str(), static_cast<std::size_t>(end - s.c_str()));
    // Decimal numbers only: strtod's hexadecimal, infinity and NaN forms are refused.
    if (consumed.find_first_of("xXiInN") != std::string::npos)
        return std::nullopt;
    if (std::isinf(v))
        return std::nullopt;
    // A value whose 15-digit display overflows could not be shown and read back.
    if (std::isinf(strtod_l(PrintfShown(v).c_str(), nullptr, Classic())))
        return std::nullopt;
    if (v == 0.0 && FirstAfterBlanks(s) != '0')
        return std::nullopt;
    if (!OnlyBlanksFrom(s, consumed.size()))
        return std::nullopt;
    return v;
}

void CheckInteger(const std::string& s) {
    const auto got = AfxParseInteger(s);
    const auto expected = ExpectedInteger(s);
    if (got != expected)
        Fail("integer rule differs from strtol", s);
    if (got && AfxParseInteger(AfxFormatInteger(*got)) != got)
        Fail("integer does not read back", s);
}

void CheckReal(const std::string& s) {
    const auto got = AfxParseReal(s);
    const auto expected = ExpectedReal(s);
    if (got.has_value() != expected.has_value())
        Fail("real rule accepts differently from strtod", s);
    if (!got)
        return;
    if (std::memcmp(&*got, &*expected, sizeof(double)) != 0)
        Fail("real rule reads a different value from strtod", s);
    const std::string shown = AfxFormatReal(*got);
    if (shown != PrintfShown(*got))
        Fail("real shown differently from printf %.15g", s);
    const auto back = AfxParseReal(shown);
    if (!back || *back != strtod_l(shown.c_str(), nullptr, Classic()))
        Fail("shown real does not read back", s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string s;
    if (data[0] & 1) {
        // Mapped onto the numbers' own alphabet, so most inputs come near the grammar.
        static const char kAlphabet[] = " \t+-.0123456789eE";
        for (std::size_t i = 1; i < size; ++i)
            s += kAlphabet[data[i] % (sizeof kAlphabet - 1)];
    } else {
        s.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    CheckInteger(s);
    CheckReal(s);
    return 0;
}
