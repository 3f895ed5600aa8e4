// Our own numbers to and from text against the standard library's, on the hard
// cases and on seeded random values: what the WebAssembly build uses must give
// the native build's bytes and values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Numbers.h"
#include "tests/numbers/NumbersCases.h"

namespace {

// Holds the project's own number conversions to the results of std::to_chars and std::from_chars.
// Two wrappers hand the same four operations, printing with a precision, printing the shortest
// form, reading a float and reading a double, to NumbersCases::Report, once from Numbers::Own and
// once from the standard library, and the two texts must agree line by line. Further tests use
// fixed inputs with known answers, so they do not depend on the library's own conversions:
// rounding ties, range errors, a short buffer and bit patterns.
std::string OwnReport() {
    return NumbersCases::Report(
        [](char* first, char* last, double v, std::chars_format fmt, int nPrecision) {
            return Numbers::Own::ToChars(first, last, v, fmt, nPrecision);
        },
        [](char* first, char* last, double v) { return Numbers::Own::ToChars(first, last, v); },
        [](const char* first, const char* last, float& v) { return Numbers::Own::FromChars(first, last, v); },
        [](const char* first, const char* last, double& v) {
            return Numbers::Own::FromChars(first, last, v);
        });
}

// The lambdas must keep the same order and meaning as in OwnReport, or the reports would compare
// different operations. They also pick one signature each out of the overloaded standard
// functions.
std::string StandardReport() {
    return NumbersCases::Report(
        [](char* first, char* last, double v, std::chars_format fmt, int nPrecision) {
            return std::to_chars(first, last, v, fmt, nPrecision);
        },
        [](char* first, char* last, double v) { return std::to_chars(first, last, v); },
        [](const char* first, const char* last, float& v) {
            return std::from_chars(first, last, v, std::chars_format::general);
        },
        [](const char* first, const char* last, double& v) {
            return std::from_chars(first, last, v, std::chars_format::general);
        });
}

// The 42 set beforehand is a marker: a failed read must leave the variable untouched, so callers
// that expect an error also expect 42 back.
template <class F> F Read(const std::string& s, std::errc want = std::errc()) {
    F v = 42;
    const auto res = Numbers::Own::FromChars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(static_cast<int>(res.ec), static_cast<int>(want)) << s;
    return v;
}

} // namespace

TEST(Numbers, OwnFormsGiveTheStandardLibrarysReport) {
    std::printf("numbers' random cases: seed %llu\n", static_cast<unsigned long long>(NumbersCases::kSeed));
    const std::string own = OwnReport(), standard = StandardReport();
    // Two empty or cut-off reports would also be equal; the minimum size rules that out.
    ASSERT_GT(standard.size(), 10000u);
    // Line by line, so that a difference names its case.
    std::size_t a = 0, b = 0;
    // Runs until both texts are used up. If one ends early, its substr at the end yields an empty
    // string, which then differs from the other's next line.
    while (a < own.size() || b < standard.size()) {
        const std::size_t ea = own.find('\n', a), eb = standard.find('\n', b);
        ASSERT_EQ(own.substr(a, ea - a), standard.substr(b, eb - b));
        // Without the test for npos, adding 1 would wrap to 0 and the loop would start over from
        // the first line.
        a = ea == std::string::npos ? own.size() : ea + 1;
        b = eb == std::string::npos ? standard.size() : eb + 1;
    }
    // Searching one report is enough, since the loop has just shown both to be equal.
    EXPECT_EQ(standard.find("LOST"), std::string::npos);
}

TEST(Numbers, HardCasesReadToTheirKnownBits) {
    struct Row {
        const char* text;
        std::uint32_t bits;
    };
    // The ties lie halfway between two floats: 1 + 2^-24 goes down to 1.0, whose last bit is 0,
    // while 1 + 3 * 2^-24 goes up to the pattern ending in 2. One more in the last digit turns the
    // first tie into a round up, so no digit may be dropped while reading.
    const Row rows[] = {
        {"1.40129846e-45", 0x00000001u},             // 2^-149
        {"7.0064923216240854e-46", 0x00000001u},     // just past half of it
        {"3.4028235e38", 0x7F7FFFFFu},               // the largest single
        {"1.000000059604644775390625", 0x3F800000u}, // the tie goes to the even neighbour
        {"1.000000059604644775390626", 0x3F800001u},
        {"1.000000178813934326171875", 0x3F800002u},
        {"-0", 0x80000000u},
        {"1e-40", 0x000116C2u}, // a subnormal
    };
    for (const Row& r : rows)
        EXPECT_EQ(Numbers::BitCast<std::uint32_t>(Read<float>(r.text)), r.bits) << r.text;
    // Rounding to zero or past the largest value is out of range, the value kept.
    EXPECT_EQ(Read<float>("7.00649232e-46", std::errc::result_out_of_range), 42.0f);
    // This is the largest float plus half a step, 2^128 - 2^103. The tie goes to the even
    // neighbour, 2^128, which is out of range.
    EXPECT_EQ(Read<float>("340282356779733661637539395458142568448", std::errc::result_out_of_range), 42.0f);
    EXPECT_EQ(Read<double>("1e-400", std::errc::result_out_of_range), 42.0);
    // 2^53 + 1 has no double of its own and ties to the even 2^53.
    EXPECT_EQ(Read<double>("9007199254740993"), 9007199254740992.0);
    EXPECT_TRUE(std::isnan(Read<float>("nan")));
    EXPECT_TRUE(std::signbit(Read<double>("-nan")));
    EXPECT_EQ(Read<double>("-Infinity"), -std::numeric_limits<double>::infinity());
    // As with std::from_chars, a leading plus sign is no part of a number.
    EXPECT_EQ(Read<float>("+1", std::errc::invalid_argument), 42.0f);
}

TEST(Numbers, PrintingRefusesTooSmallABuffer) {
    char buf[8];
    // In fixed form 1e300 takes 301 digits, a point and 6 decimals, 308 characters for a buffer of
    // 8. The end pointer is then the buffer's end and the contents are not to be used.
    const auto res = Numbers::Own::ToChars(buf, buf + sizeof buf, 1e300, std::chars_format::fixed, 6);
    EXPECT_EQ(res.ec, std::errc::value_too_large);
    EXPECT_EQ(res.ptr, buf + sizeof buf);
    const auto fits = Numbers::Own::ToChars(buf, buf + sizeof buf, -0.5, std::chars_format::general, 3);
    // The result carries no terminating zero, so the string is built from the returned end.
    EXPECT_EQ(std::string(buf, fits.ptr), "-0.5");
}

TEST(Numbers, BitCastIsTheValuesBits) {
    // Checked at compile time, which also requires BitCast to stay constexpr.
    static_assert(Numbers::BitCast<std::uint32_t>(1.0f) == 0x3F800000u);
    EXPECT_EQ(Numbers::BitCast<std::uint64_t>(-0.0), 0x8000000000000000ull);
    EXPECT_EQ(Numbers::BitCast<float>(0x00000001u), std::numeric_limits<float>::denorm_min());
}
