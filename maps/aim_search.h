// The line that holes a putt: from a capture map over speed x aim, the aim
// and the speed in the middle of the region that holes, the region's width
// in aim and in speed, and how far the ball would have rolled past the hole.
#pragma once

#include <optional>
#include <vector>

#include "maps/map.h"

namespace putt {

// A grid over speed x aim for a putt of `set` (its StartDistance is the
// putt's length): speeds from the one that rolls the ball to the hole's near
// edge to the one that reaches its centre at 1.5 times the free-fall capture
// speed (2R - r) sqrt(g / 2r), and aims of +-`aim_half_width`
// degrees about the line at the hole, by the closed form of the rolling ball
// on the tilted plane (deceleration along the line a0 cos(theta) plus the
// slope's share g sin(theta) cos(uphill angle) / 1.4, a0 the flat green's).
// Each step is 1, 2 or 5 times a power of ten, the first at or above the
// range over `speed_count` - 1 (over `aim_count` - 1): at most `speed_count`
// + 1 speeds (the ends rounded outwards to whole steps) and at most
// `aim_count` aims (that many when `aim_count` - 1 divides 2 `aim_half_width`
// into such steps: 17 over +-4 degrees).
// On a real green (set.Surface) the putt is the set's, from its start to its
// hole, and a point rolled on the green's own surface gives the speeds and
// the aim.
TMapGrid DefaultAimGrid(const TUserParams& set, double aim_half_width, int speed_count, int aim_count,
                        double time_limit);

struct TAimResult {
    std::size_t Holed = 0;   // cells that hole
    double Aim = 0;          // degrees, the middle of the holing aims at Speed
    double AimFrom = 0;      // degrees, the first and last aim that holes at Speed
    double AimTo = 0;
    double Speed = 0;        // m/s, the middle of the holing speeds (of any aim)
    double SpeedFrom = 0;    // m/s, the first and last speed that holes at Aim
    double SpeedTo = 0;
    std::size_t SpeedIndex = 0, AimIndex = 0;  // the cell of (Speed, Aim)
    bool AtTheEdge = false;  // a holing cell lies on the map's border: the region may go on beyond it
};

// The middle of the holing region of an aim map (grid.OverAim): the speed
// halfway between the slowest and the fastest speed at which some aim holes
// (the grid's speed nearest to it that holes), then at that speed the aim
// halfway between the first and the last aim that holes (the nearest grid
// aim that holes), then at that aim the first and last speed that hole. The
// holing runs counted are those through the middle cell without a gap.
// nullopt if no cell holes.
std::optional<TAimResult> FindAim(const TMapGrid& grid, const std::vector<TMapRow>& rows);

// The putt of `speed_text` and `aim_text` on the green of `set` with the
// hole out of its way: the same putt moved sideways, perpendicular to its
// aim line, far enough never to meet the hole (the tilted green is the same
// everywhere else, so the course is the hole-free one, moved). Returns the
// result with its final position moved back: where the ball would have
// stopped had it not met the hole. On a real green, which differs from
// place to place, the same putt with the hole filled. With `approach`, as a map's putts roll.
TPuttResult PuttWithoutTheHole(const TUserParams& set, const std::string& speed_text, const std::string& aim_text,
                               double time_limit, TApproach approach = TApproach::Exact,
                               double handover = kDefaultHandover);

}  // namespace putt
