// What a fuzz target holds a reader to beyond not crashing: a property that
// fails aborts, and libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace putt::fuzz {

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: property failed: %s\n", what);
    std::abort();
}

// The input as text.
inline std::string_view Text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace putt::fuzz
