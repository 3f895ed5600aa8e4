// The parsing and formatting rules of the dialog's data exchange.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "framework/DataExchangeRules.h"
#include "tests/unit/RowNames.h"

namespace {

// A row of the integer table. An empty expected means the text must be refused, which keeps a
// refusal apart from a parsed 0.
struct IntCase {
    const char* name;
    std::string text;
    std::optional<int> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of IntCase. Without it a failing row would be reported as the raw bytes of the struct.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << '"';
}

// The fixture holds no state. It exists to tie the row type to the test, and each row becomes a
// test of its own that can fail or be filtered alone.
class IntegerRuleTest : public testing::TestWithParam<IntCase> {};

TEST_P(IntegerRuleTest, ParsesOrRefuses) {
    const IntCase& c = GetParam();
    // Both sides are optionals, so a single comparison covers value and refusal. The quotes in the
    // message make leading and trailing blanks or tabs visible.
    EXPECT_EQ(AfxParseInteger(c.text), c.expected) << '"' << c.text << '"';
}

// Numbers out of range are clamped, not refused: "2147483648" gives INT_MAX and "-2147483649"
// gives INT_MIN, however many digits follow. Blanks and tabs are allowed around the number but not
// inside it. Zero is taken without a sign, even as "00", while "-0" and "+0" are refused although
// "+5" passes. The lambda turns the name field into the test name, so names must be unique here
// and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerRuleTest,
    testing::Values(IntCase{"Plain", "64", 64}, IntCase{"Negative", "-5", -5}, IntCase{"PlusSign", "+5", 5},
                    IntCase{"BlanksAround", "  64  ", 64}, IntCase{"TabsAround", "\t64\t", 64},
                    IntCase{"LeadingZeros", "007", 7}, IntCase{"Zero", "0", 0},
                    IntCase{"ZeroInBlanks", " 0\t", 0}, IntCase{"DoubleZero", "00", 0},
                    IntCase{"MinusZero", "-0", std::nullopt}, IntCase{"PlusZero", "+0", std::nullopt},
                    IntCase{"MinusDoubleZero", "-00", std::nullopt},
                    IntCase{"TrailingLetters", "12abc", std::nullopt},
                    IntCase{"Hexadecimal", "0x10", std::nullopt}, IntCase{"Fraction", "1.5", std::nullopt},
                    IntCase{"InnerBlank", "1 2", std::nullopt}, IntCase{"Empty", "", std::nullopt},
                    IntCase{"OnlyBlanks", " \t ", std::nullopt}, IntCase{"SignOnly", "-", std::nullopt},
                    IntCase{"TwoSigns", "--1", std::nullopt}, IntCase{"Largest", "2147483647", INT_MAX},
                    IntCase{"Smallest", "-2147483648", INT_MIN}, IntCase{"JustAbove", "2147483648", INT_MAX},
                    IntCase{"JustBelow", "-2147483649", INT_MIN}, IntCase{"TenNines", "9999999999", INT_MAX},
                    IntCase{"MinusTenNines", "-9999999999", INT_MIN},
                    IntCase{"ManyDigits", "123456789012345678901234567890", INT_MAX}),
    [](const testing::TestParamInfo<IntCase>& i) { return std::string(i.param.name); });

struct SeedCase {
    const char* name;
    std::string text;
    // The unsigned type lets a row hold 4294967295, which an int could not.
    std::optional<std::uint32_t> expected;
};

void PrintTo(const SeedCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << '"';
}

// Unlike the integer rule, this one does not clamp: 4294967296 is refused, not turned into
// 4294967295. A leading plus is accepted, and any minus refuses the text, even in "-0".
class SeedRuleTest : public testing::TestWithParam<SeedCase> {};

TEST_P(SeedRuleTest, ParsesOrRefuses) {
    const SeedCase& c = GetParam();
    EXPECT_EQ(AfxParseUnsigned32(c.text), c.expected) << '"' << c.text << '"';
}

// Every seed lobu-run --seed takes, and nothing it refuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeedRuleTest,
    testing::Values(SeedCase{"Plain", "2026", 2026u}, SeedCase{"Zero", "0", 0u},
                    SeedCase{"PlusSign", "+7", 7u}, SeedCase{"BlanksAround", " \t42\t ", 42u},
                    SeedCase{"LeadingZeros", "00042", 42u}, SeedCase{"Largest", "4294967295", 4294967295u},
                    SeedCase{"JustAbove", "4294967296", std::nullopt},
                    SeedCase{"ManyDigits", "123456789012345678901234567890", std::nullopt},
                    SeedCase{"Negative", "-1", std::nullopt}, SeedCase{"MinusZero", "-0", std::nullopt},
                    SeedCase{"Empty", "", std::nullopt}, SeedCase{"SignOnly", "+", std::nullopt},
                    SeedCase{"Fraction", "1.5", std::nullopt}, SeedCase{"InnerBlank", "1 2", std::nullopt},
                    SeedCase{"Hexadecimal", "0x10", std::nullopt}),
    [](const testing::TestParamInfo<SeedCase>& i) { return std::string(i.param.name); });

struct RealCase {
    const char* name;
    std::string text;
    // Empty for refused text, as in the other tables, so that 0.0 remains an ordinary result.
    std::optional<double> expected;
};

void PrintTo(const RealCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << '"';
}

class RealRuleTest : public testing::TestWithParam<RealCase> {};

TEST_P(RealRuleTest, ParsesOrRefuses) {
    const RealCase& c = GetParam();
    // The doubles are compared exactly, with no tolerance. A parser that is off by one unit in the
    // last place fails here.
    EXPECT_EQ(AfxParseReal(c.text), c.expected) << '"' << c.text << '"';
}

// A point may lack digits on one side, as in ".5" and "5.", but not on both. Zero is stricter:
// "0", "0.0" and "0e5" pass, while ".0" and signed zeros are refused. Text that overflows, or that
// underflows to zero like "1e-400", is refused, yet the smallest denormal is kept. At the top the
// limit is the fifteen-digit form: 1.797693134862314e308 shows as 1.79769313486231e+308, which is
// still a double, so it passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealRuleTest,
    testing::Values(
        RealCase{"Half", "0.5", 0.5}, RealCase{"HalfWithExponent", "5e-1", 0.5},
        RealCase{"CapitalExponent", "1E2", 100.0}, RealCase{"PlusExponent", "2.5e+3", 2500.0},
        RealCase{"MinusOne", "-1", -1.0}, RealCase{"Zero", "0", 0.0}, RealCase{"ZeroPointZero", "0.0", 0.0},
        RealCase{"ZeroWithExponent", "0e5", 0.0}, RealCase{"BareFraction", ".5", 0.5},
        RealCase{"NegativeBareFraction", "-.5", -0.5}, RealCase{"TrailingPoint", "5.", 5.0},
        RealCase{"BlanksAndTabs", " \t0.25\t ", 0.25}, RealCase{"Comma", "0,5", std::nullopt},
        RealCase{"ZeroAsBareFraction", ".0", std::nullopt}, RealCase{"MinusZero", "-0", std::nullopt},
        RealCase{"PlusZeroPointZero", "+0.0", std::nullopt}, RealCase{"PointOnly", ".", std::nullopt},
        RealCase{"Empty", "", std::nullopt}, RealCase{"ExponentWithoutDigits", "1e", std::nullopt},
        RealCase{"ExponentSignWithoutDigits", "1e+", std::nullopt},
        RealCase{"TrailingLetters", "1.5x", std::nullopt}, RealCase{"Overflow", "1e999", std::nullopt},
        RealCase{"NegativeOverflow", "-1e999", std::nullopt},
        RealCase{"UnderflowToZero", "1e-400", std::nullopt}, RealCase{"Inf", "inf", std::nullopt},
        RealCase{"Infinity", "-Infinity", std::nullopt}, RealCase{"Nan", "nan", std::nullopt},
        RealCase{"HexFloat", "0x1p3", std::nullopt},
        RealCase{"SmallestDenormal", "4.9406564584124654e-324", 4.9406564584124654e-324},
        // The largest double shows as 1.79769313486232e+308, which does not read back.
        RealCase{"LargestDouble", "1.7976931348623157e308", std::nullopt},
        RealCase{"LargestThatReadsBack", "1.797693134862314e308", 1.797693134862314e308},
        RealCase{"LargestShown", "-1.79769313486231e+308", -1.79769313486231e308}),
    [](const testing::TestParamInfo<RealCase>& i) { return std::string(i.param.name); });

// Text is cut to 31 characters before it is parsed, so what lies beyond can neither change a value
// nor cause a refusal. The cases put the interesting character just inside or just outside that
// limit.
TEST(ExchangeTextTest, SeesOnlyTheFirst31Characters) {
    const std::string blanks30(30, ' ');
    EXPECT_EQ(AfxExchangeText(blanks30 + "5"), blanks30 + "5");
    // Thirty blanks and two digits make 32 characters. The 6 is lost and the field reads as 5, not
    // 56.
    EXPECT_EQ(AfxExchangeText(blanks30 + "56"), blanks30 + "5");
    EXPECT_EQ(AfxParseInteger(AfxExchangeText(blanks30 + "5")), 5);
    // The digit is now character 32. What remains is 31 blanks, which the integer rule refuses.
    EXPECT_EQ(AfxParseInteger(AfxExchangeText(blanks30 + " 5")), std::nullopt);
    // "64" and 29 blanks fill the 31 characters exactly, so the letters that would have refused
    // the number are cut off first.
    EXPECT_EQ(AfxParseInteger(AfxExchangeText("64" + std::string(29, ' ') + "junk")), 64);
    // The leading "0." leaves room for 29 digits, the ones written in the expected value. The last
    // two digits and the x are dropped.
    EXPECT_EQ(AfxParseReal(AfxExchangeText("0.1234567890123456789012345678901x")),
              0.12345678901234567890123456789);
    EXPECT_EQ(AfxExchangeText("short"), "short");
}

// The expected text also serves as the source of the test name, so a row needs no name field.
struct FormatCase {
    double value;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// Characters such as '.', '+' and '-' are not allowed in a GoogleTest name, so the text goes
// through RowName instead of being used directly.
std::string FormatCaseName(const testing::TestParamInfo<FormatCase>& i) {
    return RowName(i.param.text);
}

class RealFormatTest : public testing::TestWithParam<FormatCase> {};

// Covers the opposite direction to the parsing tests: from a double to the text shown for it.
TEST_P(RealFormatTest, WritesFifteenDigitsAndThreeDigitExponents) {
    EXPECT_EQ(AfxFormatReal(GetParam().value), GetParam().text);
}

// Walks through both switches of notation. Plain decimals run from 1e-4 to 1e14; 1e-5 and 1e15 are
// the first to take an exponent, padded to three digits as in "1e-005". Trailing zeros after the
// point are not written.
INSTANTIATE_TEST_SUITE_P(
    PowersOfTen, RealFormatTest,
    testing::Values(FormatCase{1e-5, "1e-005"}, FormatCase{1e-4, "0.0001"}, FormatCase{1e-3, "0.001"},
                    FormatCase{1e-2, "0.01"}, FormatCase{1e-1, "0.1"}, FormatCase{1e0, "1"},
                    FormatCase{1e1, "10"}, FormatCase{1e2, "100"}, FormatCase{1e3, "1000"},
                    FormatCase{1e4, "10000"}, FormatCase{1e5, "100000"}, FormatCase{1e6, "1000000"},
                    FormatCase{1e7, "10000000"}, FormatCase{1e8, "100000000"}, FormatCase{1e9, "1000000000"},
                    FormatCase{1e10, "10000000000"}, FormatCase{1e11, "100000000000"},
                    FormatCase{1e12, "1000000000000"}, FormatCase{1e13, "10000000000000"},
                    FormatCase{1e14, "100000000000000"}, FormatCase{1e15, "1e+015"},
                    FormatCase{1e16, "1e+016"}, FormatCase{1e17, "1e+017"}, FormatCase{1e18, "1e+018"},
                    FormatCase{1e19, "1e+019"}, FormatCase{1e20, "1e+020"}),
    FormatCaseName);

// Rounding to fifteen significant digits hides binary noise, so 0.1 + 0.2 gives "0.3".
// 999999999999999 has exactly fifteen digits and stays plain, while the sixteen digits of
// 1234567890123456 round to 1.23456789012346e+015. The last row rounds upward past the largest
// double, which is why the parser refuses that value.
INSTANTIATE_TEST_SUITE_P(
    Others, RealFormatTest,
    testing::Values(FormatCase{-1.0, "-1"}, FormatCase{0.0, "0"}, FormatCase{0.25, "0.25"},
                    FormatCase{1.5e-5, "1.5e-005"}, FormatCase{-2.5e-7, "-2.5e-007"},
                    FormatCase{0.00012345, "0.00012345"}, FormatCase{1.0 / 3.0, "0.333333333333333"},
                    FormatCase{2.0 / 3.0, "0.666666666666667"}, FormatCase{0.1 + 0.2, "0.3"},
                    FormatCase{999999999999999.0, "999999999999999"},
                    FormatCase{1234567890123456.0, "1.23456789012346e+015"},
                    FormatCase{123456789012345678.0, "1.23456789012346e+017"}, FormatCase{1e-300, "1e-300"},
                    FormatCase{1.5e100, "1.5e+100"}, FormatCase{1e300, "1e+300"},
                    FormatCase{4.9406564584124654e-324, "4.94065645841247e-324"},
                    FormatCase{1.7976931348623157e308, "1.79769313486232e+308"}),
    FormatCaseName);

TEST(IntegerFormatTest, WritesPlainDecimal) {
    EXPECT_EQ(AfxFormatInteger(64), "64");
    EXPECT_EQ(AfxFormatInteger(-1), "-1");
    // INT_MIN has no positive counterpart in an int, so a formatter that negated first would
    // overflow here.
    EXPECT_EQ(AfxFormatInteger(INT_MIN), "-2147483648");
}

} // namespace
