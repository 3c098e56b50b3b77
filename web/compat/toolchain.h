// What the sources take from C++20 and C that the libraries of Debian's
// emscripten (3.1.6) lack; force-included into the page's build only
// (CMakeLists.txt), so that the sources stay as every other build has them.
//
// - std::bit_cast (<bit>): this libc++ (13) predates it. clang's builtin is
//   what later libc++ implements it with.
// - std::to_chars of a double (<charconv>), shortest and shortest fixed:
//   not in libc++ 13. Written here from the C library's exact conversions
//   (below), to the standard's rules, so that the parameter file's texts and
//   messages are those of the native programs.
// - The floating-point exception flags (<fenv.h>): WebAssembly has no status
//   flags, so its C library names none and FE_ALL_EXCEPT is 0. The software
//   extended type keeps its flags in a word of its own, under the flags'
//   names: they get the bit values of x86's <fenv.h>. The C library's flag
//   functions take any mask and report nothing raised, which is so: no
//   WebAssembly operation raises a flag.
#pragma once

#include <fenv.h>

#ifndef FE_INVALID
#undef FE_ALL_EXCEPT
#define FE_INVALID 0x01
#define FE_DIVBYZERO 0x04
#define FE_OVERFLOW 0x08
#define FE_UNDERFLOW 0x10
#define FE_INEXACT 0x20
#define FE_ALL_EXCEPT 0x3d
#endif

#ifdef __cplusplus
#include <bit>
#include <type_traits>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <charconv>

#include "web/compat/shortest_double.h"

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
    const auto [end, ok] = putt::compat::ShortestText(first, last, value, false);
    return {end, ok ? errc{} : errc::value_too_large};
}

// Only the fixed format is needed (params/params_file.cpp).
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    if (format != chars_format::fixed) return {first, errc::not_supported};
    const auto [end, ok] = putt::compat::ShortestText(first, last, value, true);
    return {end, ok ? errc{} : errc::value_too_large};
}

}  // namespace std
#endif
#endif
