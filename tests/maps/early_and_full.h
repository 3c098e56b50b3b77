// A map decided early against the same map run to rest: what the early
// decisions promise, cell for cell.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "maps/map.h"
#include "putts/putt_run.h"

namespace putt {

// Computes `grid` as given and with every putt run to rest (or to the
// limit), on two threads; checks each cell's outcome is the same, that a putt
// run to rest is never "decided", and that until it stops the early putt is
// the very same putt (fewer steps if decided, the same otherwise); then calls
// each(i, early, full) for cell i.
template <class Each>
void CompareWithRunningToRest(const TMapGrid& grid, Each each) {
    TMapGrid to_rest = grid;
    to_rest.ToRest = true;
    const std::vector<TMapRow> early = ComputeMap(grid, TShard{}, 2);
    const std::vector<TMapRow> full = ComputeMap(to_rest, TShard{}, 2);
    ASSERT_EQ(early.size(), full.size());
    for (std::size_t i = 0; i < early.size(); ++i) {
        const TPuttResult& e = early[i].Result;
        const TPuttResult& f = full[i].Result;
        EXPECT_EQ(e.Outcome, f.Outcome) << grid.GridLine() << ": speed " << grid.Speed.ValueText(grid.SpeedIndex(i))
                                        << ", " << grid.LineName() << " " << grid.Offset.ValueText(grid.OffsetIndex(i));
        EXPECT_NE(f.Ended, TEnded::Decided) << i;
        if (e.Ended == TEnded::Decided)
            EXPECT_LT(e.Steps, f.Steps) << i;
        else
            EXPECT_EQ(e.Steps, f.Steps) << i;
        each(i, e, f);
    }
}

}  // namespace putt
