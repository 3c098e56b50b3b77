// Both views rendered on the raster canvas and saved as PNG files in the
// build tree: the colours at known places, the files read back with libpng,
// and the pictures in docs/images compared with a fresh render.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "views/raster_canvas.h"
#include "views/views.h"

namespace putt {
namespace {

namespace fs = std::filesystem;

const fs::path kOutputDir = PUTT_VIEWS_TEST_OUTPUT_DIR;
const fs::path kSourceDir = PUTT_SOURCE_DIR;

struct TPngFile {
    bool Ok = false;
    std::string Error;
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;  // tightly packed RGB888, top row first
};

TPngFile ReadPng(const fs::path& path) {
    TPngFile file;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        file.Error = image.message;
        return file;
    }
    image.format = PNG_FORMAT_RGB;
    file.Width = static_cast<int>(image.width);
    file.Height = static_cast<int>(image.height);
    file.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, file.Rgb.data(), 0, nullptr)) {
        file.Error = image.message;
        return file;
    }
    file.Ok = true;
    return file;
}

std::vector<std::uint8_t> BitsOf(const TRasterCanvas& c) {
    return {c.Bits(), c.Bits() + 3 * static_cast<std::size_t>(c.Width()) * c.Height()};
}

class RenderTest : public testing::Test {
protected:
    void SetUp() override {
        Params = TSimParams{};
        SetInitialPosition("1.95", "0");
        TopCanvas = &top_;
        SideCanvas = &side_;
    }
    void TearDown() override {
        TopCanvas = nullptr;
        SideCanvas = nullptr;
    }

    // Renders both views and saves them as <name>_top.png and <name>_side.png
    // in the build tree; checks that the files read back as the same pixels.
    void RenderAndSave(const std::string& name) {
        DrawTopView();
        DrawSideView();
        for (auto [canvas, suffix] : {std::pair{&top_, "_top.png"}, std::pair{&side_, "_side.png"}}) {
            const fs::path path = kOutputDir / (name + suffix);
            canvas->SavePng(path.string());
            const TPngFile png = ReadPng(path);
            ASSERT_TRUE(png.Ok) << path << ": " << png.Error;
            EXPECT_EQ(png.Width, canvas->Width());
            EXPECT_EQ(png.Height, canvas->Height());
            EXPECT_TRUE(png.Rgb == BitsOf(*canvas)) << path << " does not hold the picture";
        }
    }

    TRasterCanvas top_{433, 185};
    TRasterCanvas side_{745, 353};
};

TEST_F(RenderTest, StartPosition) {
    RenderAndSave("start");
    // Top view: ball box columns 151..185, rows 75..109; line (169..185, 92).
    EXPECT_EQ(top_.Pixel(0, 0), clGreen);
    EXPECT_EQ(top_.Pixel(432, 184), clGreen);
    EXPECT_EQ(top_.Pixel(216, 92), clBlack);   // the hole
    EXPECT_EQ(top_.Pixel(256, 92), clYellow);  // its rim, rightmost column
    EXPECT_EQ(top_.Pixel(216, 52), clYellow);  // its rim, top row
    EXPECT_EQ(top_.Pixel(160, 92), clWhite);   // the ball
    EXPECT_EQ(top_.Pixel(151, 92), clYellow);  // the ball's outline
    EXPECT_EQ(top_.Pixel(169, 92), clRed);     // the rotation line from the centre
    EXPECT_EQ(top_.Pixel(185, 92), clRed);     // to the ball's edge
    EXPECT_EQ(top_.Pixel(186, 92), clBlack);   // its end point is left out
    EXPECT_EQ(top_.Pixel(169, 93), clWhite);   // no marker dot
    // Side view: ball box columns 291..333, rows 200..242; dot 308..317 x 217..226.
    EXPECT_EQ(side_.Pixel(0, 0), clBlack);
    EXPECT_EQ(side_.Pixel(10, 243), clGreen);   // the ground's top row
    EXPECT_EQ(side_.Pixel(10, 352), clGreen);
    EXPECT_EQ(side_.Pixel(322, 300), clYellow); // the cup's left border
    EXPECT_EQ(side_.Pixel(372, 342), clYellow); // the cup's bottom border
    EXPECT_EQ(side_.Pixel(372, 300), clBlack);  // inside the cup
    EXPECT_EQ(side_.Pixel(372, 345), clGreen);  // ground below the cup
    EXPECT_EQ(side_.Pixel(300, 210), clWhite);  // the ball
    EXPECT_EQ(side_.Pixel(312, 242), clYellow); // the ball's lowest row, on the ground's top
    EXPECT_EQ(side_.Pixel(313, 222), clBlack);  // the marker dot on the centre
    EXPECT_EQ(side_.Pixel(325, 222), clRed);    // the rotation line
    EXPECT_EQ(side_.Pixel(334, 222), clBlack);  // its end point is left out
}

TEST_F(RenderTest, BallOnTheCupBottom) {
    Ball.X = 0;
    Ball.Z = Params.BallRadius - Params.HoleDepth;
    RenderAndSave("in_cup");
    // Top view: ball box columns 199..233 inside the hole's 176..256.
    EXPECT_EQ(top_.Pixel(180, 92), clBlack);
    EXPECT_EQ(top_.Pixel(199, 92), clYellow);
    EXPECT_EQ(top_.Pixel(205, 92), clWhite);
    EXPECT_EQ(top_.Pixel(216, 92), clRed);
    EXPECT_EQ(top_.Pixel(233, 92), clRed);
    EXPECT_EQ(top_.Pixel(234, 92), clBlack);
    // Side view: ball box columns 351..393, rows 300..342, in the cup.
    EXPECT_EQ(side_.Pixel(330, 320), clBlack);
    EXPECT_EQ(side_.Pixel(360, 310), clWhite);
    EXPECT_EQ(side_.Pixel(372, 342), clYellow);
    EXPECT_EQ(side_.Pixel(372, 322), clBlack);  // the dot
    EXPECT_EQ(side_.Pixel(380, 322), clRed);
    EXPECT_EQ(side_.Pixel(372, 299), clBlack);  // above the ball, inside the cup
}

TEST_F(RenderTest, EveryCallRepaintsTheWholePicture) {
    Ball.X = 0.1;
    DrawTopView();
    DrawSideView();
    SetInitialPosition("1.95", "0");
    DrawTopView();
    DrawSideView();
    TRasterCanvas fresh_top(433, 185), fresh_side(745, 353);
    TopCanvas = &fresh_top;
    SideCanvas = &fresh_side;
    DrawTopView();
    DrawSideView();
    EXPECT_TRUE(BitsOf(top_) == BitsOf(fresh_top));
    EXPECT_TRUE(BitsOf(side_) == BitsOf(fresh_side));
}

TEST_F(RenderTest, DocsImagesShowTheStartPosition) {
    DrawTopView();
    DrawSideView();
    const char* regenerate =
        "regenerate them with: build/views/render_views docs/images/top_view.png docs/images/side_view.png";
    for (auto [canvas, name] : {std::pair{&top_, "top_view.png"}, std::pair{&side_, "side_view.png"}}) {
        const fs::path path = kSourceDir / "docs" / "images" / name;
        const TPngFile png = ReadPng(path);
        ASSERT_TRUE(png.Ok) << path << ": " << png.Error << "; " << regenerate;
        EXPECT_EQ(png.Width, canvas->Width());
        EXPECT_EQ(png.Height, canvas->Height());
        EXPECT_TRUE(png.Rgb == BitsOf(*canvas)) << path << " is out of date; " << regenerate;
    }
}

// ---- SavePng failures -------------------------------------------------------

std::vector<fs::path> TemporariesBeside(const fs::path& path) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().starts_with(path.filename().string() + ".tmp"))
            found.push_back(entry.path());
    return found;
}

TEST(SavePng, MissingDirectoryThrowsWithThePath) {
    const TRasterCanvas c(4, 4);
    const fs::path path = kOutputDir / "no_such_directory" / "picture.png";
    try {
        c.SavePng(path.string());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(SavePng, FailedRenameLeavesNoTemporary) {
    const fs::path path = kOutputDir / "a_directory.png";  // a directory in the way
    fs::create_directories(path);
    const TRasterCanvas c(4, 4);
    EXPECT_THROW(c.SavePng(path.string()), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(TemporariesBeside(path).empty());
}

TEST(SavePng, ReplacesAnExistingFileWhole) {
    const fs::path path = kOutputDir / "replaced.png";
    TRasterCanvas first(30, 20);
    first.SavePng(path.string());
    TRasterCanvas second(7, 5);
    second.Brush.Color = clRed;
    second.Pen.Color = clRed;
    second.Rectangle(0, 0, 7, 5);
    second.SavePng(path.string());
    const TPngFile png = ReadPng(path);
    ASSERT_TRUE(png.Ok) << png.Error;
    EXPECT_EQ(png.Width, 7);
    EXPECT_EQ(png.Height, 5);
    EXPECT_TRUE(png.Rgb == BitsOf(second));
    EXPECT_TRUE(TemporariesBeside(path).empty());
}

TEST(SavePng, EmptyPictureThrows) {
    const TRasterCanvas c(0, 3);
    const fs::path path = kOutputDir / "empty.png";
    EXPECT_THROW(c.SavePng(path.string()), std::runtime_error);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace putt
