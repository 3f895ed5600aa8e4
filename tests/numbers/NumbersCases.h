// Hard cases for numbers to and from text, as one report: a line a case. The
// native unit test holds our own forms against the standard library's on it, and
// the report printed by the native build and by the WebAssembly build (under
// node) must be the same bytes.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace NumbersCases {

// One input for the printing forms. Cases meant for single precision are held here as doubles too:
// widening a float is exact, so 0.1f keeps its own value and does not turn into 0.1.
struct PrintCase {
    double value;
    std::chars_format fmt;
    int nPrecision;
};

// Report walks this list twice, first for the shortest form, which uses the value alone, then with
// format and precision. The order here is the order of the report's lines, so moving an entry
// changes the report's bytes.
inline std::vector<PrintCase> Prints() {
    constexpr auto g = std::chars_format::general, f = std::chars_format::fixed,
                   e = std::chars_format::scientific;
    const double fltTrue = std::numeric_limits<float>::denorm_min(); // 2^-149
    const double fltMax = std::numeric_limits<float>::max();
    const double fltMin = std::numeric_limits<float>::min();
    const double dblMax = std::numeric_limits<double>::max();
    const double dblTrue = std::numeric_limits<double>::denorm_min();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<PrintCase> v = {
        {fltTrue, g, 9},
        {fltTrue, g, 17},
        {fltTrue, f, 6},
        {fltTrue, e, 3},
        {fltMax, g, 9},
        {fltMax, g, 17},
        {fltMax, f, 6},
        {fltMin, g, 9},
        {dblMax, g, 17},
        {dblMax, f, 6},
        {dblTrue, g, 17},
        {0.1f, g, 9},
        {0.1f, g, 17},
        {0.1, g, 17},
        {1.0 / 3, g, 17},
        {2.0 / 3, f, 6},
        {-0.0, g, 9},
        {-0.0, f, 6},
        {0.0, g, 17},
        {inf, g, 9},
        {-inf, f, 6},
        {nan, g, 9},
        {-nan, g, 17},
        {0.5, g, 0},
        {2.5, f, 0},
        {3.5, f, 0},
        {0.125, f, 2},
        {0.375, f, 2},
        {1e21, g, 17},
        {1e-5, g, 6},
        {1e-4, g, 6},
        {123456789, g, 6},
        {999999.5, g, 6},
        {9.5, g, 1},
        {1e16, g, 17},
        {4503599627370497.5, f, 1},
        {1.17549421e-38f, g, 9},
        {5e-324, g, 9},
    };
    return v;
}

// Each text is read both as a float and as a double, so a case made for one width also exercises
// the other. For example 1.000000059604644775390625 is 1 + 2^-24: halfway between two floats,
// where ties to even gives 1 (bits 3f800000), yet exact as a double (bits 3ff0000010000000).
inline std::vector<std::string> Reads() {
    return {
        // 2^-149, the least single, and what is about it: half of it rounds to even (zero).
        "1.40129846e-45",
        "1e-45",
        "7.0064923216240854e-46",
        "7.00649232e-46",
        "7.006492321624085354618647916449580656401309709382578858785341419448955413429303e-46",
        // The largest single, and the halfway to 2^128 past it.
        "3.4028235e38",
        "3.40282347e+38",
        "3.4028235677973366e38",
        "3.40282357e38",
        "340282356779733661637539395458142568448",
        "340282356779733661637539395458142568447.999",
        // Halfway between neighbours: ties to even, a last digit past the tie rounds up.
        "1.000000059604644775390625",
        "1.000000059604644775390626",
        "1.000000059604644775390624",
        "1.000000178813934326171875",
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203126",
        "9007199254740993",
        "9007199254740995",
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "4.9406564584124654e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        // Subnormals and beyond the range.
        "1e-40",
        "1e-46",
        "-1e-50",
        "1e39",
        "1e400",
        "1e-400",
        "0e999999",
        "1e-999999",
        "-0",
        "-0.0e-5",
        // Names and signs.
        "inf",
        "-Infinity",
        "INFx",
        "infinit",
        "nan",
        "-nan",
        "NaN(123)",
        "nan(",
        "nan(a_b)",
        "nan(a-b)",
        // What is no number, or only its start.
        "",
        "-",
        "+1",
        ".5",
        "5.",
        ".",
        " 1",
        "1e",
        "1e+",
        "1E-3x",
        "0x10",
        "1.5.5",
        "--1",
        "-.e1",
        "1,5",
        "00000000000000000000000000000000000000001.5",
        "0.000000000000000000000000000000000000000000001",
        "123456789012345678901234567890e-20",
        "0.1",
        "0.2",
        "0.3",
        "1e23",
        "8.589973e9",
    };
}

// Lower-case digits without prefix or leading zeros, so 0 gives "0". A 64-bit value needs at most
// 16 digits, which leaves room in the buffer. to_chars writes no terminator, hence the string is
// cut at res.ptr.
inline std::string Hex(std::uint64_t v) {
    char buf[20];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
    return std::string(buf, res.ptr);
}

// Bits rather than values are reported and compared, since -0.0 == 0.0 and a NaN equals nothing. A
// float's 32 bits are widened with zeros, so 1.0f gives 3f800000. Any T that is not four bytes is
// copied as eight, so T must be float or double.
template <class T> std::uint64_t Bits(T v) {
    if constexpr (sizeof(T) == 4) {
        std::uint32_t b = 0;
        std::memcpy(&b, &v, 4);
        return b;
    } else {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, 8);
        return b;
    }
}

// Words stand in for the error's number because errc values follow the platform's errno, which may
// differ between a native and a WebAssembly build.
inline std::string Outcome(std::errc ec) {
    return ec == std::errc()                      ? "ok"
           : ec == std::errc::invalid_argument    ? "invalid"
           : ec == std::errc::result_out_of_range ? "range"
                                                  : "other";
}

// Advances the caller's state by a fixed step and returns a scrambled copy of it. Unsigned
// arithmetic wraps by definition, so the same seed gives the same sequence on every build.
inline std::uint64_t Next(std::uint64_t& state) {
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Printed as the report's first line; a new seed changes all the random cases at the end.
inline constexpr std::uint64_t kSeed = 20270105;
inline constexpr int kRandom = 2000;

// toChars(first, last, double, fmt, precision), shortest(first, last, double),
// fromFloat(first, last, float&), fromDouble(first, last, double&): the forms under test.
template <class ToChars, class Shortest, class FromFloat, class FromDouble>
std::string Report(ToChars toChars, Shortest shortest, FromFloat fromFloat, FromDouble fromDouble) {
    std::string out = "seed " + std::to_string(kSeed) + "\n";
    // Shared by both printing helpers, which copy their result into a string before the next call
    // overwrites it. The longest fixed case, the largest double with six decimals, takes 309 + 1 +
    // 6 = 316 characters.
    char buf[512];
    auto print = [&](double v, std::chars_format fmt, int nPrecision) {
        const auto res = toChars(buf, buf + sizeof buf, v, fmt, nPrecision);
        return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("(too large)");
    };
    auto printShortest = [&](double v) {
        const auto res = shortest(buf, buf + sizeof buf, v);
        return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("(too large)");
    };
    for (const PrintCase& c : Prints())
        out += "shortest " + Hex(Bits(c.value)) + ' ' + printShortest(c.value) + '\n';
    // Values around the edges of shortest printing: 1e22 is exact as a double while 1e23 is not,
    // and 9007199254740993.0 is 2^53 + 1, which the compiler already rounds to 9007199254740992.
    for (double v : {100.0, 1e22, 1e23, 123456789.0, 1234567890123456789.0, 0.001, 1e-7, 12.5, 1.5e300, -2.0,
                     5e-324, 0.3, 2.0 / 3, 1e15, 1e16, 1e17, 9007199254740993.0, 0.000123, 1234.5e-10})
        out += "shortest " + Hex(Bits(v)) + ' ' + printShortest(v) + '\n';
    for (const PrintCase& c : Prints())
        out += "print " + Hex(Bits(c.value)) + ' ' + std::to_string(static_cast<int>(c.fmt)) + ' ' +
               std::to_string(c.nPrecision) + ' ' + print(c.value, c.fmt, c.nPrecision) + '\n';
    for (const std::string& s : Reads()) {
        // A starting value that shows whether a failed read wrote anything: an untouched float is
        // reported as 42280000, an untouched double as 4045000000000000.
        float f = 42;
        const auto rf = fromFloat(s.data(), s.data() + s.size(), f);
        double d = 42;
        const auto rd = fromDouble(s.data(), s.data() + s.size(), d);
        // The number after each outcome is how many characters were taken, which tells a text read
        // whole from one read only at its start.
        out += "read '" + s + "' float " + Outcome(rf.ec) + ' ' + std::to_string(rf.ptr - s.data()) + ' ' +
               Hex(Bits(f)) + " double " + Outcome(rd.ec) + ' ' + std::to_string(rd.ptr - s.data()) + ' ' +
               Hex(Bits(d)) + '\n';
    }
    // Shortest round trips: nine digits bring any finite single back, seventeen any double.
    std::uint64_t state = kSeed;
    for (int i = 0; i < kRandom; ++i) {
        // The low 32 bits become a float as they are, so subnormals, infinities and NaNs can turn
        // up as well as ordinary numbers. Each round draws twice, float first; another draw in
        // between would shift every later case.
        const auto nf = static_cast<std::uint32_t>(Next(state));
        float fv = 0;
        std::memcpy(&fv, &nf, 4);
        std::uint64_t nd = Next(state);
        double dv = 0;
        std::memcpy(&dv, &nd, 8);
        const std::string tf = print(fv, std::chars_format::general, 9);
        const std::string td = print(dv, std::chars_format::general, 17);
        const std::string ts = printShortest(dv);
        double bs = 0;
        fromDouble(ts.data(), ts.data() + ts.size(), bs);
        // Equal bits are required, so -0.0 must come back with its sign. NaN is the exception, as
        // its text need not carry the payload: there any NaN will do. The two checks below follow
        // the same rule.
        const bool bSameS = Bits(bs) == nd || (dv != dv && bs != bs);
        float bf = 0;
        fromFloat(tf.data(), tf.data() + tf.size(), bf);
        double bd = 0;
        fromDouble(td.data(), td.data() + td.size(), bd);
        const bool bSameF = Bits(bf) == nf || (fv != fv && bf != bf);
        const bool bSameD = Bits(bd) == nd || (dv != dv && bd != bd);
        // A failed trip is only marked LOST and the loop goes on, so the report keeps its number
        // of lines. The three texts are printed as well, which lets a comparison of two builds
        // catch differing digits even where both read back correctly.
        out += "trip " + tf + (bSameF ? " back " : " LOST ") + td + (bSameD ? " back " : " LOST ") + ts +
               (bSameS ? " back\n" : " LOST\n");
    }
    return out;
}

} // namespace NumbersCases
