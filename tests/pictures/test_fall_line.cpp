// The fall-line arrow of the pictures' top view: only on a sloped green, and
// pointing the way the green falls.
#include <gtest/gtest.h>

#include "pictures/fall_line.h"
#include "pictures/view_frames.h"
#include "sim/initial_position.h"
#include "sim/user_params.h"

namespace putt {
namespace {

// White pixels of the corner box around the arrow, counted per half: right,
// left, top (upper rows), bottom.
struct TCounts {
    int Right = 0, Left = 0, Top = 0, Bottom = 0;
};

TCounts CornerWhite(const TRasterCanvas& top) {
    const int mx = top.Width() - kFallArrowInset, my = top.Height() - kFallArrowInset;
    const int half = kFallArrowLength / 2 + 2;
    TCounts c;
    for (int y = my - half; y <= my + half; ++y)
        for (int x = mx - half; x <= mx + half; ++x)
            if (top.Pixel(x, y) == kFallArrowColour) {
                (x > mx ? c.Right : c.Left) += x != mx;
                (y < my ? c.Top : c.Bottom) += y != my;
            }
    return c;
}

TEST(FallLine, OnlyOnASlopeAndPointingDownhill) {
    TUserParams set;
    UseUserParams(set);
    SetInitialPosition("1", "0");
    {
        TViewRasters flat;
        flat.Paint();
        const TCounts c = CornerWhite(flat.Top);
        EXPECT_EQ(c.Left + c.Right + c.Top + c.Bottom, 0) << "no arrow on the flat green";
    }
    struct Row {
        double direction;
        bool right, left, up, down;  // where the head's extra pixels lie
    } rows[] = {{0, true, false, false, false},
                {180, false, true, false, false},
                {90, false, false, true, false},
                {-90, false, false, false, true}};
    for (const Row& row : rows) {
        set.Slope = 2;
        set.SlopeDirection = row.direction;
        UseUserParams(set);
        SetInitialPosition("1", "0");
        TViewRasters views;
        views.Paint();
        const TCounts c = CornerWhite(views.Top);
        // The head's two strokes lie on the side the green falls to (+y is up).
        if (row.right) {
            EXPECT_GT(c.Right, c.Left + 10) << row.direction;
        }
        if (row.left) {
            EXPECT_GT(c.Left, c.Right + 10) << row.direction;
        }
        if (row.up) {
            EXPECT_GT(c.Top, c.Bottom + 10) << row.direction;
        }
        if (row.down) {
            EXPECT_GT(c.Bottom, c.Top + 10) << row.direction;
        }
    }
    UseUserParams(TUserParams{});
}

}  // namespace
}  // namespace putt
