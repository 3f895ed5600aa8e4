// The parsing and formatting rules of a dialog's data exchange, as plain functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A control's text as the exchange reads it: its first 31 characters.
constexpr std::size_t kExchangeTextLimit = 31;
std::string_view AfxExchangeText(std::string_view text);

// The integer rule: blanks and tabs around, an optional sign and decimal digits,
// saturating to the 32-bit range; a zero must be written with a leading 0.
std::optional<int> AfxParseInteger(std::string_view text);

// A whole number from 0 to 4294967295: blanks and tabs around, an optional '+' and
// decimal digits; a sign of minus, any other character or a larger value: none.
std::optional<std::uint32_t> AfxParseUnsigned32(std::string_view text);

// The significant digits a real field shows.
constexpr int kRealExchangePrecision = 15;

// The real rule: blanks and tabs around, an optional sign, digits with an optional
// '.' and fraction, an optional exponent; nothing else (no inf, nan or hexadecimal).
// A zero must start with the digit 0. A value that overflows to infinity is
// refused, and so is one so close to the largest double that the field would
// show it rounded beyond the range: what the field shows must read back.
std::optional<double> AfxParseReal(std::string_view text);

// "%d"
std::string AfxFormatInteger(int value);
// "%.*g" with the given precision, the exponent signed and at least three digits
// (1e-005), '.' as decimal point whatever the process locale.
std::string AfxFormatReal(double value, int nPrecision = kRealExchangePrecision);
