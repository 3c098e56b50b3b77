// Rows that no map can produce are refused by the map-file reader, each
// check at its boundary: the last value accepted next to the first refused.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "maps/map_file.h"

namespace putt {
namespace {

// 3 speeds x 3 offsets; no putt is run, the rows are made up.
TMapGrid Grid(bool to_rest) {
    TMapGrid grid;
    grid.Speed = {0.6, 1.8, 0.6};
    grid.Offset = {-0.02, 0.06, 0.04};
    grid.TimeLimit = 0.3;
    grid.ToRest = to_rest;
    return grid;
}

// A well-formed file of one row, cell 4 (1.2 m/s, 0.02 m): holed at rest.
std::string OneRowFile(bool to_rest) {
    TPuttResult r;
    r.Outcome = TOutcome::Holed;
    r.Ended = TEnded::AtRest;
    r.AtRest = true;
    r.Final.Time = 1.5;
    r.Final.X = 0.01;
    r.Final.Y = -0.002;
    r.Final.Z = -0.07865;
    r.ContactSteps = {100, 2000, 30000, 4};
    std::ostringstream out;
    WriteMapCsv(out, MakeMapFile(Grid(to_rest), TShard{}, {TMapRow{4, r}}));
    return out.str();
}

// The file with field `field` of its row (0 the cell, 3 the outcome, 4 the
// ending, 5-8 time, x, y, z, 9-12 the step counts) set to `value`.
std::string WithField(std::string text, int field, const std::string& value) {
    std::size_t at = text.find("\n4,") + 1;
    for (int comma = 0; comma < field; ++comma) at = text.find(',', at) + 1;
    const std::size_t end = std::min(text.find(',', at), text.find('\n', at));
    return text.replace(at, end - at, value);
}

struct TRowCase {
    const char* Name;
    bool ToRest;
    std::vector<std::pair<int, std::string>> Fields;  // field number, value
    const char* Refusal;                              // nullptr: accepted
    friend void PrintTo(const TRowCase& c, std::ostream* os) { *os << c.Name; }
};

class RowCheckTest : public testing::TestWithParam<TRowCase> {};

TEST_P(RowCheckTest, AcceptsWhatAMapWritesOnly) {
    const TRowCase& c = GetParam();
    std::string text = OneRowFile(c.ToRest);
    for (const auto& [field, value] : c.Fields) text = WithField(text, field, value);
    std::istringstream in(text);
    if (!c.Refusal) {
        const TMapFile file = ReadMapCsv(in, "map.csv");
        ASSERT_EQ(file.Lines.size(), 1u);
        std::ostringstream again;
        WriteMapCsv(again, file);
        EXPECT_EQ(again.str(), text);  // copied as it is
        return;
    }
    try {
        ReadMapCsv(in, "map.csv");
        ADD_FAILURE() << "accepted:\n" << text;
    } catch (const TMapError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("map.csv: line 3: ") + c.Refusal);
    }
}

constexpr const char* kOk = nullptr;

const TRowCase kRowCases[] = {
    // At rest: any outcome of a ball that stopped, never "moving".
    {"AtRestHoled", false, {}, kOk},
    {"AtRestLippedOut", false, {{3, "lipped out"}}, kOk},
    {"AtRestMissed", true, {{3, "missed"}}, kOk},
    {"AtRestMoving", false, {{3, "moving"}}, "ended 'at rest' does not fit the outcome 'moving'"},
    {"AtRestMovingToRest", true, {{3, "moving"}}, "ended 'at rest' does not fit the outcome 'moving' in a map run to rest"},
    // Decided early: only in a map that stops putts when decided.
    {"DecidedInTheDefaultMode", false, {{4, "decided"}}, kOk},
    {"DecidedInAMapRunToRest", true, {{4, "decided"}}, "ended 'decided' does not fit the outcome 'holed' in a map run to rest"},
    {"MovingAtTheLimitToRest", true, {{3, "moving"}, {4, "time limit"}}, kOk},
    // Step counts: up to the largest signed 64-bit integer.
    {"StepsAtInt64Max", false, {{9, "9223372036854775807"}}, kOk},
    {"StepsAboveInt64Max", false, {{9, "9223372036854775808"}}, "green_steps '9223372036854775808' is not a step count"},
    {"RimStepsAboveInt64Max", false, {{12, "9223372036854775808"}}, "rim_steps '9223372036854775808' is not a step count"},
    {"StepsZero", false, {{10, "0"}}, kOk},
    // Time, x, y, z: any finite double, nothing beyond.
    {"LargestDouble", false, {{5, "1.7976931348623157e+308"}, {7, "-1.7976931348623157e+308"}}, kOk},
    {"SmallestSubnormal", false, {{6, "5e-324"}, {8, "-5e-324"}}, kOk},
    {"TimeInfinite", false, {{5, "inf"}}, "time 'inf' is not a finite number"},
    {"TimeNan", false, {{5, "nan"}}, "time 'nan' is not a finite number"},
    {"XMinusInfinity", false, {{6, "-inf"}}, "x '-inf' is not a finite number"},
    {"XInfinitySpelledOut", false, {{6, "infinity"}}, "x 'infinity' is not a finite number"},
    {"YNan", false, {{7, "-nan"}}, "y '-nan' is not a finite number"},
    {"ZNan", false, {{8, "nan"}}, "z 'nan' is not a finite number"},
    {"ZBeyondTheLargestDouble", false, {{8, "1.8e308"}}, "z '1.8e308' is not a number"},
    {"ErrorRowWithInfiniteX", false, {{3, "error"}, {4, "error"}, {13, "Floating point overflow"}, {6, "inf"}},
     "x 'inf' is not a finite number"},
    {"ErrorRowFinite", false, {{3, "error"}, {4, "error"}, {13, "Floating point overflow"}}, kOk},
};

INSTANTIATE_TEST_SUITE_P(Map, RowCheckTest, testing::ValuesIn(kRowCases),
                         [](const testing::TestParamInfo<TRowCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace putt
