// Ball states compared bit for bit, for the tests of the step and the
// contact: the fields that differ, and a state written out in full.
#pragma once

#include <cstring>
#include <sstream>
#include <string>

#include "sim/ball_state.h"

namespace putt {

// The names of the 13 fields, in the order of the record.
inline constexpr const char* kFieldNames[] = {"X",  "Y",  "Z",    "VX",   "VY",   "VZ",  "WX",
                                              "WY", "WZ", "PhiX", "PhiY", "PhiZ", "Time"};
static_assert(sizeof(TBallState) == sizeof kFieldNames / sizeof kFieldNames[0] * sizeof(double));

inline const double* Fields(const TBallState& b) { return &b.X; }

// Empty when both states hold the same bits in every field (NaN included);
// otherwise the differing fields with both values.
inline std::string BitDifferences(const TBallState& got, const TBallState& want) {
    std::ostringstream out;
    out.precision(17);
    for (int i = 0; i < 13; ++i) {
        if (std::memcmp(&Fields(got)[i], &Fields(want)[i], sizeof(double)) != 0)
            out << kFieldNames[i] << ": " << Fields(got)[i] << " instead of " << Fields(want)[i] << "; ";
    }
    return out.str();
}

// Every field with 17 digits, as an initialiser of the record.
inline std::string Describe(const TBallState& b) {
    std::ostringstream out;
    out.precision(17);
    out << "{";
    for (int i = 0; i < 13; ++i) out << (i ? ", " : "") << Fields(b)[i];
    out << "}";
    return out.str();
}

}  // namespace putt
