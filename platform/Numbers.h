// Numbers to and from text, and a value's bits as another type: the standard
// library's calls where the library has them, and our own where it does not
// (the WebAssembly build's library has neither std::bit_cast nor the floating
// point to_chars and from_chars). Both give the same bytes and the same values:
// tests/numbers/ holds a table of hard cases that both builds must print and read alike.
#pragma once

#include <bit>
#include <charconv>
#include <cstring>
#include <type_traits>

namespace Numbers {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline constexpr bool kStandardFloatText = true;
#else
inline constexpr bool kStandardFloatText = false;
#endif

template <class To, class From> constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

// Our own forms, built everywhere so that the native tests hold them against the
// standard library's. Printing (general, fixed or scientific) with a precision is printf's "%.*g" or "%.*f"
// in the "C" locale; reading is from_chars's: no blanks, no '+', no hex, the longest number there is, out of
// range when it rounds to an infinity or to a zero from a number that is not one (the value then left as it
// was).
namespace Own {
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format fmt, int nPrecision);
// The shortest text that reads back to value, fixed or scientific, whichever is
// shorter (fixed on a tie).
std::to_chars_result ToChars(char* first, char* last, double value);
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format fmt = std::chars_format::general);
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format fmt = std::chars_format::general);
} // namespace Own

inline std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format fmt,
                                    int nPrecision) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(first, last, value, fmt, nPrecision);
#else
    return Own::ToChars(first, last, value, fmt, nPrecision);
#endif
}

inline std::to_chars_result ToChars(char* first, char* last, double value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::to_chars(first, last, value);
#else
    return Own::ToChars(first, last, value);
#endif
}

template <class F>
requires std::is_floating_point_v<F> std::from_chars_result
FromChars(const char* first, const char* last, F& value, std::chars_format fmt = std::chars_format::general) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value, fmt);
#else
    return Own::FromChars(first, last, value, fmt);
#endif
}

} // namespace Numbers
