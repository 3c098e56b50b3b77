// The pictures of `putt run`, read back with libpng and giflib as a viewer
// reads them and checked against a putt replayed here step by step: the path
// lies on the pixels the ball centre had, coloured by time, over views that
// are otherwise the window's own; the film's frames are the views at their
// times with the right delays; the plots have their axes and contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/chart_image.h"
#include "pictures/colour_map.h"
#include "cli/commands.h"
#include "pictures/film.h"
#include "pictures/path_pictures.h"
#include "pictures/run_plot.h"
#include "picture_files.h"
#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "temp_dir.h"
#include "views/raster_canvas.h"
#include "views/views.h"

namespace putt {
namespace {

constexpr int kTopW = 433, kTopH = 185, kSideW = 745, kSideH = 353;  // px, the window's views
constexpr std::int64_t kDefaultPuttSteps = 1'264'000;  // the default putt comes to rest at 1.264 s

int ColourDistance(TColor a, TColor b) {
    return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

// ---- the colour scale -------------------------------------------------------

// CIE L* of an sRGB colour (D65), the lightness a perceptually uniform map
// must raise steadily.
double Lightness(TColor c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(c.R) + 0.7152 * linear(c.G) + 0.0722 * linear(c.B);
    return y > 216.0 / 24389 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27;
}

TEST(ColourMap, ViridisHasItsKnownColoursAndRisingLightness) {
    // viridis's published ends and middle: #440154, #21918c, #fde725.
    EXPECT_LE(ColourDistance(Viridis(0), {0x44, 0x01, 0x54}), 4);
    EXPECT_LE(ColourDistance(Viridis(0.5), {0x21, 0x91, 0x8c}), 4);
    EXPECT_LE(ColourDistance(Viridis(1), {0xfd, 0xe7, 0x25}), 4);
    double last = -1;
    for (int i = 0; i <= 64; ++i) {
        const double l = Lightness(Viridis(i / 64.0));
        EXPECT_GT(l, last + 0.8) << i;  // about 1.3 per step over the whole map
        last = l;
    }
    EXPECT_EQ(Viridis(-1), Viridis(0));
    EXPECT_EQ(Viridis(2), Viridis(1));
    EXPECT_EQ(Viridis(std::nan("")), Viridis(0));
}

// ---- the default putt, replayed ----------------------------------------------

// One putt replayed with SimulationStep on rasters of the window's sizes:
// where the centre's pixel was at every step, and the views at chosen steps.
struct TReplay {
    std::int64_t Steps = 0;
    double EndTime = 0;  // s
    std::map<std::int64_t, TBallState> States;                 // at the chosen steps and the end
    std::map<TSurfaceKind, TBallState> FirstContacts;          // rim, wall, bottom
    std::set<std::pair<int, int>> TopCourse, SideCourse;       // px of the centre at each step
    std::map<std::int64_t, std::vector<std::uint8_t>> TopViews, SideViews;  // RGB of the views
};

std::vector<std::uint8_t> BitsOf(const TRasterCanvas& c) {
    return {c.Bits(), c.Bits() + 3 * static_cast<std::size_t>(c.Width()) * c.Height()};
}

TReplay Replay(std::int64_t steps, const std::set<std::int64_t>& chosen) {
    TReplay r;
    TRasterCanvas top(kTopW, kTopH), side(kSideW, kSideH);
    TopCanvas = &top;
    SideCanvas = &side;
    const auto keep = [&](std::int64_t step) {
        r.TopCourse.insert({TopX(Ball.X), TopY(Ball.Y)});
        r.SideCourse.insert({SideX(Ball.X), SideY(Ball.Z)});
        if (chosen.count(step) || step == steps) {
            r.States[step] = Ball;
            DrawTopView();
            DrawSideView();
            r.TopViews[step] = BitsOf(top);
            r.SideViews[step] = BitsOf(side);
        }
    };
    SetInitialPosition("1.95", "0", '.');
    keep(0);
    for (std::int64_t step = 1; step <= steps; ++step) {
        SimulationStep();
        for (TSurfaceKind kind : {skRim, skWall, skBottom})
            if (Touched(LastStepContacts, kind) && !r.FirstContacts.count(kind)) r.FirstContacts[kind] = Ball;
        keep(step);
    }
    TopCanvas = SideCanvas = nullptr;
    r.Steps = steps;
    r.EndTime = Ball.Time;
    return r;
}

// Every pixel within `reach` (in both directions) of one in `points`.
std::set<std::pair<int, int>> Near(const std::set<std::pair<int, int>>& points, int reach) {
    std::set<std::pair<int, int>> near;
    for (auto [x, y] : points)
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) near.insert({x + dx, y + dy});
    return near;
}

// The default putt run once by the tool with every picture, and replayed.
class DefaultPuttPictures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TTempDir;
        cli::TRunArgs args;
        args.PathPrefix = *dir_ / "putt";
        args.FilmPath = *dir_ / "putt.gif";
        args.PlotPath = *dir_ / "plot.png";
        std::ostringstream report;
        cli::RunCommand(args, report);
        replay_ = new TReplay(Replay(kDefaultPuttSteps, {0, 2'000, 5'000, 10'000, 200'000}));
    }
    static void TearDownTestSuite() {
        delete replay_;
        delete dir_;
    }

    static TTempDir* dir_;
    static TReplay* replay_;
};
TTempDir* DefaultPuttPictures::dir_ = nullptr;
TReplay* DefaultPuttPictures::replay_ = nullptr;

TEST_F(DefaultPuttPictures, ReplayIsTheDefaultPutt) {
    // The tool's putt came to rest at 1.264 s (see the report in the README).
    EXPECT_EQ(replay_->EndTime, replay_->States.at(kDefaultPuttSteps).Time);
    EXPECT_NEAR(replay_->EndTime, 1.264, 1e-9);
    EXPECT_EQ(replay_->FirstContacts.size(), 3u);
}

// The views of the final state, unchanged except near the course and the
// marks; the course where the replay had the centre, in its time's colour.
struct TViewCase {
    const char* Name;
    const char* File;
    int Width, Height;
    bool Top;
};

TEST_F(DefaultPuttPictures, PathLiesOnTheCourseOverTheUnchangedViews) {
    const TReplay& r = *replay_;
    for (const TViewCase& c : {TViewCase{"top", "putt-path-top.png", kTopW, kTopH, true},
                               TViewCase{"side", "putt-path-side.png", kSideW, kSideH, false}}) {
        std::string error;
        const TPicture picture = ReadPng(*dir_ / c.File, &error);
        ASSERT_EQ(picture.Width, c.Width) << c.Name << ": " << error;
        ASSERT_EQ(picture.Height, c.Height + kPathLegendHeight) << c.Name;
        const std::vector<std::uint8_t>& view = (c.Top ? r.TopViews : r.SideViews).at(r.Steps);
        const auto pixel_of = [&](const TBallState& b) {
            return c.Top ? std::pair{TopX(b.X), TopY(b.Y)} : std::pair{SideX(b.X), SideY(b.Z)};
        };
        TRasterCanvas size_only_top(kTopW, kTopH), size_only_side(kSideW, kSideH);  // for the mappings
        TopCanvas = &size_only_top;
        SideCanvas = &size_only_side;

        // The path with its casing reaches 2 px from the centre's pixels; a
        // straight piece between two samples may pass 1 px beside them.
        const std::set<std::pair<int, int>> path_area = Near(c.Top ? r.TopCourse : r.SideCourse, 3);
        std::set<std::pair<int, int>> marks;
        for (const auto& [kind, state] : r.FirstContacts) marks.insert(pixel_of(state));
        const std::set<std::pair<int, int>> mark_area = Near(marks, 6);
        int changed = 0;
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) {
                const std::uint8_t* v = view.data() + 3 * (static_cast<std::size_t>(y) * c.Width + x);
                if (picture.Pixel(x, y) == TColor{v[0], v[1], v[2]}) continue;
                ++changed;
                EXPECT_TRUE(path_area.count({x, y}) || mark_area.count({x, y}))
                    << c.Name << ": pixel " << x << "," << y << " changed far from the course";
            }
        EXPECT_GT(changed, 1000) << c.Name;

        // On the way to the hole, and at the top of the flight out of the
        // cup: pixels the course passes once.
        std::vector<std::int64_t> steps = {2'000, 5'000, 10'000};
        if (!c.Top) steps.push_back(200'000);
        for (std::int64_t step : steps) {
            const TBallState& b = r.States.at(step);
            const auto [x, y] = pixel_of(b);
            EXPECT_LE(ColourDistance(picture.Pixel(x, y), TimeColor(b.Time, r.EndTime)), 3)
                << c.Name << " at step " << step;
        }
        // The marks of the first contacts: discs in their colours (on the
        // top view the wall's and the bottom's overlap, the rim's is alone).
        for (const auto& [kind, state] : r.FirstContacts) {
            if (c.Top && kind != skRim) continue;
            const auto [x, y] = pixel_of(state);
            EXPECT_EQ(picture.Pixel(x, y), ContactColor(kind)) << c.Name << " " << kind;
        }
        TopCanvas = SideCanvas = nullptr;

        // The legend: the colour bar from the first time to the last, and type.
        std::set<std::tuple<int, int, int>> colours;
        std::set<int> greys;
        for (int y = c.Height; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x) {
                const TColor p = picture.Pixel(x, y);
                colours.insert({p.R, p.G, p.B});
                if (p.R == p.G && p.G == p.B) greys.insert(p.R);
            }
        for (double t : {0.0, 1.0}) {
            const TColor end = Viridis(t);
            bool found = false;
            for (const auto& [cr, cg, cb] : colours) found |= ColourDistance({std::uint8_t(cr), std::uint8_t(cg), std::uint8_t(cb)}, end) <= 3;
            EXPECT_TRUE(found) << c.Name << ": no colour of time " << t;
        }
        EXPECT_GT(greys.size(), 10u) << c.Name;
    }
}

// ---- the film ----------------------------------------------------------------

TEST_F(DefaultPuttPictures, FilmShowsTheViewsAtTheirTimes) {
    const TReplay& r = *replay_;
    const TFilm film = ReadGif(*dir_ / "putt.gif");
    ASSERT_EQ(film.Error, "");
    EXPECT_EQ(film.Width, kSideW);
    EXPECT_EQ(film.Height, kTopH + kFilmCaptionHeight + kSideH);
    EXPECT_TRUE(film.Loops);
    EXPECT_EQ(film.PaletteSize, 16);
    // A frame every 10 ms from 0 to 1.26 s, and the final state at 1.264 s.
    ASSERT_EQ(film.Frames.size(), 127u + 1);
    for (std::size_t i = 0; i + 1 < film.Frames.size(); ++i) EXPECT_EQ(film.Frames[i].Delay, 1) << i;
    EXPECT_EQ(film.Frames.back().Delay, kFilmEndHold);
    // After the first, each frame holds only the box of what changed.
    for (std::size_t i = 1; i < film.Frames.size(); ++i) {
        EXPECT_EQ(film.Frames[i].Disposal, DISPOSE_DO_NOT);
        EXPECT_LT(film.Frames[i].Width * film.Frames[i].Height, film.Width * film.Height / 4) << i;
    }

    // Frames 0, 1 and 20 (0 s, 10 ms, 0.2 s: in the air over the hole) are
    // the window's views of those moments, pixel for pixel.
    for (std::int64_t frame : {0, 1, 20}) {
        const std::int64_t step = frame * 10'000;
        const TPicture& shown = film.Frames[static_cast<std::size_t>(frame)].Picture;
        const std::vector<std::uint8_t>& top = r.TopViews.at(step);
        const std::vector<std::uint8_t>& side = r.SideViews.at(step);
        int top_diff = 0, side_diff = 0;
        for (int y = 0; y < kTopH; ++y)
            for (int x = 0; x < kTopW; ++x) {
                const std::uint8_t* v = top.data() + 3 * (static_cast<std::size_t>(y) * kTopW + x);
                top_diff += shown.Pixel(kFilmTopLeft + x, y) != TColor{v[0], v[1], v[2]};
            }
        for (int y = 0; y < kSideH; ++y)
            for (int x = 0; x < kSideW; ++x) {
                const std::uint8_t* v = side.data() + 3 * (static_cast<std::size_t>(y) * kSideW + x);
                side_diff += shown.Pixel(x, kFilmSideTop + y) != TColor{v[0], v[1], v[2]};
            }
        EXPECT_EQ(top_diff, 0) << "frame " << frame;
        EXPECT_EQ(side_diff, 0) << "frame " << frame;
    }
    // The ball in frame 20, found from its state by the views' scales alone:
    // 800 px/m from the top view's centre (216.5, 92.5), 1000 px/m from the
    // side view's (372.5, 243.5 at green level); 10 px left of the centre is
    // inside the ball (radius 17 and 21 px) and clear of its marks.
    const TBallState& b = r.States.at(200'000);
    const TPicture& shown = film.Frames[20].Picture;
    const int top_x = kFilmTopLeft + static_cast<int>(std::lround(216.5 + 800 * b.X)) - 10;
    const int top_y = static_cast<int>(std::lround(92.5 - 800 * b.Y));
    const int side_x = static_cast<int>(std::lround(372.5 + 1000 * b.X)) - 10;
    const int side_y = kFilmSideTop + static_cast<int>(std::lround(243.0 - 1000 * b.Z));
    EXPECT_EQ(shown.Pixel(top_x, top_y), clWhite);
    EXPECT_EQ(shown.Pixel(side_x, side_y), clWhite);
    EXPECT_GT(b.Z, 0.1);  // high in the air: the side view's ball is in the black sky
    EXPECT_EQ(film.Frames[0].Picture.Pixel(side_x, side_y), clBlack);

    // The caption: type in several greys, changing from frame to frame.
    const auto caption = [&](std::size_t frame) {
        std::vector<TColor> pixels;
        for (int y = kFilmCaptionTop; y < kFilmSideTop; ++y)
            for (int x = 0; x < kSideW; ++x) pixels.push_back(film.Frames[frame].Picture.Pixel(x, y));
        return pixels;
    };
    std::set<int> greys;
    for (TColor p : caption(20)) greys.insert(p.G);
    EXPECT_GT(greys.size(), 4u);
    EXPECT_NE(caption(20), caption(21));
}

// Delays in hundredths of a second: each frame lasts from its own rounded
// film time to the next one's, so the film keeps to its clock.
struct TFilmTimingCase {
    const char* Name;
    const char* Every;  // ms
    const char* Speed;
    std::vector<int> Delays;  // all but the last frame's
};

class FilmTimingTest : public testing::TestWithParam<TFilmTimingCase> {};

TEST_P(FilmTimingTest, Delays) {
    const TFilmTimingCase& c = GetParam();
    TTempDir dir;
    cli::TRunArgs args;
    args.TimeLimit = "0.1";  // 100 000 steps, still rolling
    args.FilmPath = dir / "f.gif";
    args.FilmEvery = c.Every;
    args.FilmSpeed = c.Speed;
    std::ostringstream report;
    cli::RunCommand(args, report);
    const TFilm film = ReadGif(dir / "f.gif");
    ASSERT_EQ(film.Error, "");
    std::vector<int> delays;
    for (const TFilmFrame& f : film.Frames) delays.push_back(f.Delay);
    ASSERT_FALSE(delays.empty());
    EXPECT_EQ(delays.back(), kFilmEndHold);
    delays.pop_back();
    EXPECT_EQ(delays, c.Delays);
}

INSTANTIATE_TEST_SUITE_P(
    Film, FilmTimingTest,
    testing::Values(
        // 11 frames at 0, 10, ..., 100 ms; real time.
        TFilmTimingCase{"Default", "10", "1", std::vector<int>(10, 1)},
        // 6 frames at 0, 20, ..., 100 ms, ten times slower: 0.2 s each.
        TFilmTimingCase{"TenTimesSlower", "20", "0.1", std::vector<int>(5, 20)},
        // Frames at 0, 15, ..., 90 ms and the final state at 100 ms: film
        // times 0, 1.5, 3, 4.5, 6, 7.5, 9, 10 cs round to 0, 2, 3, 5, 6, 8, 9, 10.
        TFilmTimingCase{"UnevenHundredths", "15", "1", {2, 1, 2, 1, 2, 1, 1}},
        // 4 ms frames at a quarter of real time: film times 0, 1.6, 3.2,
        // 4.8, 6.4, 8 cs round to 0, 2, 3, 5, 6, 8, and so on every 8 cs.
        TFilmTimingCase{"QuarterSpeed", "4", "0.25",
                        {2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Film, TwoSecondsOfARollingPuttStaySmall) {
    TTempDir dir;
    cli::TRunArgs args;
    args.Speed = "3";
    args.Offset = "0.1";  // past the hole, rolling for more than 2 s
    args.TimeLimit = "2";
    args.FilmPath = dir / "f.gif";
    std::ostringstream report;
    cli::RunCommand(args, report);
    const TFilm film = ReadGif(dir / "f.gif");
    ASSERT_EQ(film.Error, "");
    EXPECT_EQ(film.Frames.size(), 201u);
    EXPECT_LT(std::filesystem::file_size(dir / "f.gif"), 1'000'000u);
}

// ---- the plots ---------------------------------------------------------------

TEST_F(DefaultPuttPictures, PlotHasItsPanelsAxesAndContacts) {
    const TReplay& r = *replay_;
    std::string error;
    const TPicture plot = ReadPng(*dir_ / "plot.png", &error);
    const TPlotLayout l;
    ASSERT_EQ(plot.Width, l.Width) << error;
    ASSERT_EQ(plot.Height, l.Height);
    const auto dark = [&](int x, int y) {
        const TColor c = plot.Pixel(x, y);
        return c.R < 90 && c.G < 90 && c.B < 90;
    };
    // The frames of both panels: left and bottom edges, one pixel outside.
    for (const TRect& p : {l.ZPanel, l.SpeedPanel}) {
        for (int y = p.Top - 1; y <= p.Bottom; ++y) EXPECT_TRUE(dark(p.Left - 1, y)) << y;
        for (int x = p.Left - 1; x <= p.Right; ++x) EXPECT_TRUE(dark(x, p.Bottom)) << x;
    }
    // The shared time axis runs from 0 at the left edge to the end at the
    // right; ticks every 0.5 s below the lower panel.
    const auto column = [&](double t) {
        return static_cast<int>(std::floor(l.SpeedPanel.Left + t / r.EndTime * (l.SpeedPanel.Right - l.SpeedPanel.Left)));
    };
    for (double t : {0.5, 1.0})
        for (int y = l.SpeedPanel.Bottom + 1; y < l.SpeedPanel.Bottom + 5; ++y) EXPECT_TRUE(dark(column(t), y)) << t;
    // The first contact with the rim: an orange line across both panels.
    const int x = column(r.FirstContacts.at(skRim).Time);
    for (const TRect& p : {l.ZPanel, l.SpeedPanel}) {
        int orange = 0;
        for (int y = p.Top; y < p.Bottom; ++y) {
            const TColor c = plot.Pixel(x, y);
            orange += c.R > 200 && c.G > 60 && c.G < 170 && c.B < 110;
        }
        EXPECT_GT(orange, (p.Bottom - p.Top) * 3 / 4);
    }
    // Real type: many grey levels in the labels left of the panels.
    std::set<int> greys;
    for (int y = 0; y < l.Height; ++y)
        for (int gx = 0; gx < l.ZPanel.Left - 8; ++gx) {
            const TColor c = plot.Pixel(gx, y);
            if (c.R == c.G && c.G == c.B) greys.insert(c.R);
        }
    EXPECT_GT(greys.size(), 10u);
}

}  // namespace
}  // namespace putt
