// The page's way into the simulation, the views and the parameter file:
// plain C functions that page.js calls through the WebAssembly module. As
// thin as the window's handlers: each does what a command of the window does
// and hands back 0, or 1 with the error's message in putt_text.
//
// Texts come in as bytes and a length (UTF-8, NULs allowed: an input may
// hold whatever was pasted) and go out the same way (putt_text and
// putt_text_size), so that a message quoting such a text is shown whole.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "params/params_file.h"
#include "sim/ball_state.h"
#include "sim/float_errors.h"
#include "sim/green_surface.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "sim/user_params.h"
#include "views/raster_canvas.h"
#include "views/readouts.h"
#include "views/views.h"

namespace {

using namespace putt;

static_assert(sizeof(TBallState) == 13 * sizeof(double), "the page reads the state as 13 doubles");

// A view's raster and its pixels as the browser's ImageData wants them:
// RGBA, 4 bytes per pixel, every alpha 255.
struct TView {
    std::unique_ptr<TRasterCanvas> Raster;
    std::vector<std::uint8_t> Rgba;

    void Copy() {
        const std::size_t pixels = static_cast<std::size_t>(Raster->Width()) * Raster->Height();
        Rgba.resize(4 * pixels);
        const std::uint8_t* rgb = Raster->Bits();
        for (std::size_t i = 0; i < pixels; ++i) {
            Rgba[4 * i] = rgb[3 * i];
            Rgba[4 * i + 1] = rgb[3 * i + 1];
            Rgba[4 * i + 2] = rgb[3 * i + 2];
            Rgba[4 * i + 3] = 255;
        }
    }
};

TView Top, Side;
std::string Text;  // the last message or caption, read by the page through putt_text

// Runs a command; an error ends it where it was raised (what it assigned
// stays) and leaves its message in Text.
template <class Command>
int Guarded(Command command) {
    try {
        command();
        return 0;
    } catch (const ESimError& error) {
        Text = error.Message();  // whole, past a NUL
    } catch (const std::exception& error) {
        Text = error.what();
    }
    return 1;
}

void DrawViews() {
    DrawTopView();
    Top.Copy();
    DrawSideView();
    Side.Copy();
}

std::string_view Bytes(const char* text, std::size_t size) { return {text, size}; }

}  // namespace

extern "C" {

// The two rasters, of the sizes of the page's two canvases, white; the views
// draw on them from now on (the window's FormCreate, first half).
EMSCRIPTEN_KEEPALIVE int putt_open(int top_width, int top_height, int side_width, int side_height) {
    return Guarded([&] {
        Top.Raster = std::make_unique<TRasterCanvas>(top_width, top_height);
        Side.Raster = std::make_unique<TRasterCanvas>(side_width, side_height);
        TopCanvas = Top.Raster.get();
        SideCanvas = Side.Raster.get();
        Top.Copy();
        Side.Copy();
    });
}

// "Initial position": the reset from the two input texts, then both views.
EMSCRIPTEN_KEEPALIVE int putt_initial_position(const char* velocity, std::size_t velocity_size, const char* y,
                                               std::size_t y_size, char decimal_separator) {
    return Guarded([&] {
        SetInitialPosition(Bytes(velocity, velocity_size), Bytes(y, y_size), decimal_separator);
        DrawViews();
    });
}

// "Draw": both views from the state as it is.
EMSCRIPTEN_KEEPALIVE int putt_draw() { return Guarded(DrawViews); }

// "One step": one step, then both views.
EMSCRIPTEN_KEEPALIVE int putt_one_step() {
    return Guarded([] {
        SimulationStep();
        DrawViews();
    });
}

// A tick of the run timer: StepsPerTick steps with one look at the status
// flags (after a fault the tick stops at the faulting step, before anything
// is drawn), then both views.
EMSCRIPTEN_KEEPALIVE int putt_tick() {
    return Guarded([] {
        SimulationSteps(StepsPerTick);
        DrawViews();
    });
}

// `count` steps as a batch, without drawing: for the tests and the benchmark.
EMSCRIPTEN_KEEPALIVE int putt_steps(int count) { return Guarded([&] { SimulationSteps(count); }); }

// The readouts' captions: "Time 0.002s" with `which` 1, "Position x -0.0561m"
// with 2, into Text.
EMSCRIPTEN_KEEPALIVE void putt_readout(int which, char decimal_separator) {
    Text = which == 1 ? TimeCaption(Ball.Time, decimal_separator) : PositionCaption(Ball.X, decimal_separator);
}

// The views' pixels (RGBA) and sizes, as last drawn (0 x 0 before putt_open).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* putt_pixels(int view) { return (view == 1 ? Top : Side).Rgba.data(); }
EMSCRIPTEN_KEEPALIVE int putt_width(int view) {
    const TView& v = view == 1 ? Top : Side;
    return v.Raster ? v.Raster->Width() : 0;
}
EMSCRIPTEN_KEEPALIVE int putt_height(int view) {
    const TView& v = view == 1 ? Top : Side;
    return v.Raster ? v.Raster->Height() : 0;
}

// The ball's state: 13 doubles, X to Time in the order of TBallState.
EMSCRIPTEN_KEEPALIVE double* putt_ball() { return &Ball.X; }

// The parameter file's text, read as `putt --params` and the window's
// --params read a file (`name` stands for the file's path in messages). On
// success the set is this page's from the next reset on, which follows at
// once, with the two input texts; on an error nothing changes.
EMSCRIPTEN_KEEPALIVE int putt_use_params(const char* text, std::size_t text_size, const char* name,
                                         std::size_t name_size) {
    return Guarded([&] {
        UseUserParams(ReadUserParamsText(Bytes(text, text_size), std::string(name, name_size)));
    });
}

// The program's own set again.
EMSCRIPTEN_KEEPALIVE void putt_use_default_params() { UseUserParams(TUserParams{}); }

// Into Text: the keys of the set in use that differ from the defaults
// ("hole.radius=0.054"), empty for the defaults.
EMSCRIPTEN_KEEPALIVE void putt_params_in_use() { Text = NonDefaultParams(UserParams); }

// Into Text: the parameter file of the defaults, every key with its unit, as
// `putt params` prints it.
EMSCRIPTEN_KEEPALIVE void putt_default_params_file() { Text = ParamsFileText(TUserParams{}, 5); }

// A file of the page's own (a shipped green's heights text, fetched by the
// page) written where the parameter file names it, in the module's memory.
EMSCRIPTEN_KEEPALIVE int putt_write_file(const char* path, std::size_t path_size, const char* bytes,
                                         std::size_t size) {
    return Guarded([&] {
        const std::filesystem::path file(std::string(path, path_size));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes, static_cast<std::streamsize>(size));
        if (!out) throw std::runtime_error(file.string() + ": cannot be written");
    });
}

// The ball's centre in the raster's coordinates (metres east, north, and
// the height) on a real green, into `xyz`; 0, or 1 without a real green.
EMSCRIPTEN_KEEPALIVE int putt_ball_on_raster(double* xyz) {
    const auto surface = GreenSurfaceOf(UserParams);
    if (!surface) return 1;
    const TRasterPoint p = surface->ToRaster(Ball.X, Ball.Y, Ball.Z);
    xyz[0] = p.X;
    xyz[1] = p.Y;
    xyz[2] = p.Z;
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* putt_text() { return Text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t putt_text_size() { return Text.size(); }

}  // extern "C"
