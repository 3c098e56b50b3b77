// Renders the top view and the side view to PNG files, for the pictures in
// docs/ and for looking at a ball position without the window:
//
//   render_views TOP.png SIDE.png [STEPS [VELOCITY [Y]]]
//
// resets the ball with the inputs VELOCITY (default "1.95" m/s) and Y
// (default "0" m), runs STEPS simulation steps (default 0: the start
// position) and saves both views at the window's sizes, 433 x 185 and
// 745 x 353 pixels.
#include <cstdio>
#include <exception>
#include <string>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "views/raster_canvas.h"
#include "views/readouts.h"
#include "views/views.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: %s TOP.png SIDE.png [STEPS [VELOCITY [Y]]]\n", argv[0]);
        return 2;
    }
    try {
        const long steps = argc > 3 ? std::stol(argv[3]) : 0;
        putt::SetInitialPosition(argc > 4 ? argv[4] : "1.95", argc > 5 ? argv[5] : "0");
        putt::SimulationSteps(steps);

        putt::TRasterCanvas top(433, 185), side(745, 353);
        putt::TopCanvas = &top;
        putt::SideCanvas = &side;
        putt::DrawTopView();
        putt::DrawSideView();
        top.SavePng(argv[1]);
        side.SavePng(argv[2]);
        std::printf("%s, %s\n", putt::TimeCaption(putt::Ball.Time, '.').c_str(),
                    putt::PositionCaption(putt::Ball.X, '.').c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_views: %s\n", e.what());
        return 1;
    }
    return 0;
}
