/*
 * Turns a height grid into lines of integers sharing one power-of-two scale, and parses such text
 * back into a grid. The writer first searches for an exponent that makes every number integral,
 * then emits header, heights and, if there are zones, the outline. The reader moves a single
 * cursor forward through the same sequence, so the two sides must keep the same order, with the
 * scale ahead of the values it divides.
 */
#include "inputs/heights_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/input_file.h"

namespace putt {
namespace {

constexpr std::string_view kMagic = "puttsim heights 1";
constexpr int kMaxScaleExponent = 60;
constexpr double kTwo53 = 0x1p53;
// The most cells read: 4096 x 4096, as the raster reader.
constexpr std::int64_t kMaxCells = std::int64_t{4096} * 4096;

// Whether v * 2^s is an integer below 2^53 in magnitude.
bool IntegralAt(double v, int s) {
    // ldexp changes only the exponent, so no digits are lost: 0.75 fails at s = 1 (1.5) and passes
    // at s = 2 (3). NaN and infinity fail the comparison with 2^53.
    const double k = std::ldexp(v, s);
    return std::fabs(k) < kTwo53 && k == std::trunc(k);
}

// Needs an s that IntegralAt accepted for v; the cast then drops no fraction and stays in range.
std::string Integer(double v, int s) { return std::to_string(static_cast<std::int64_t>(std::ldexp(v, s))); }

class TReader {
public:
    // Both arguments are borrowed, not copied, and must outlive the reader.
    TReader(std::string_view text, const std::string& name) : text_(text), name_(name) {}

    THeightGrid Read() {
        if (NextLine() != kMagic) Fail("not a heights text: its first line must be \"" + std::string(kMagic) + "\"");
        THeightGrid grid;
        grid.Columns = static_cast<int>(Count("columns"));
        grid.Rows = static_cast<int>(Count("rows"));
        // Widened before multiplying, since the product of two ints may not fit an int.
        if (std::int64_t{grid.Columns} * grid.Rows > kMaxCells)
            Fail("too large: " + std::to_string(grid.Columns) + " x " + std::to_string(grid.Rows) +
                 " cells, at most " + std::to_string(kMaxCells) + " are read");
        const std::int64_t scale = Count("scale");
        // Recovers the exponent from the scale: 16384 gives s = 14. Without a match s ends one
        // past the maximum.
        int s = 0;
        while (s <= kMaxScaleExponent && (std::int64_t{1} << s) != scale) ++s;
        if (s > kMaxScaleExponent) Fail("scale: " + std::to_string(scale) + " is no power of two up to 2^60");
        // Dividing by the scale is exact here: a cell of 4096 with s = 14 becomes 0.25.
        grid.West = std::ldexp(static_cast<double>(Value("west")), -s);
        grid.North = std::ldexp(static_cast<double>(Value("north")), -s);
        grid.Cell = std::ldexp(static_cast<double>(Count("cell")), -s);
        if (NextLine() != "heights") Fail("\"heights\" expected");
        grid.Heights.reserve(static_cast<std::size_t>(grid.Columns) * grid.Rows);
        for (int row = 0; row < grid.Rows; ++row)
            Row(grid.Columns, [&](std::string_view field) {
                grid.Heights.push_back(field == "-" ? NAN
                                                    : std::ldexp(static_cast<double>(Number(field, kTwo53)), -s));
            });
        grid.Source = name_;
        std::string_view line = NextLine();
        if (line == "outline") {
            grid.PinZones.reserve(grid.Heights.size());
            for (int row = 0; row < grid.Rows; ++row)
                Row(grid.Columns, [&](std::string_view field) {
                    // The limit alone still lets -255 to 255 through; the next test removes
                    // negatives and 4 to 254, so the cast to a byte loses nothing.
                    const std::int64_t c = Number(field, 256);
                    if (c < 0 || (c > 3 && c != 255)) Fail("the outline class " + std::string(field) + " is none of 0 to 3, 255");
                    grid.PinZones.push_back(static_cast<std::uint8_t>(c));
                });
            grid.Outline.reserve(grid.PinZones.size());
            // The outline is derived from the classes: true for 0 to 3, false for 255.
            for (const std::uint8_t c : grid.PinZones) grid.Outline.push_back(c != 255);
            line = NextLine();
        }
        // Trailing blank lines and comments pass, because NextLine has already skipped them.
        if (!line.empty() || pos_ < text_.size()) Fail("more than the grid");
        return grid;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        // line_ counts the line last taken, so call this before reading another.
        throw THeightsTextError(name_ + ":" + std::to_string(line_) + ": " + what);
    }

    // The next line that is no comment, without its end; empty at the end.
    std::string_view NextLine() {
        while (pos_ < text_.size()) {
            // A last line without a newline ends at the text's size; pos_ then lands one past it,
            // which the loop test allows.
            const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
            std::string_view line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            ++line_;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Blank lines are skipped too, so an empty result can only mean the end.
            if (!line.empty() && line.front() != '#') return line;
        }
        return {};
    }

    std::int64_t Number(std::string_view field, double limit) const {
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
        // The whole field must be used: "12x" stops early, and an empty or overflowing one sets
        // ec.
        if (ec != std::errc() || end != field.data() + field.size() || !(std::fabs(static_cast<double>(v)) < limit)) {
            // Appended piece by piece: GCC 12 warns (-Wrestrict) of nothing
            // on "\"" + std::string(...).
            std::string what(1, '"');
            what += field;
            what += limit == kTwo53 ? "\" is no integer below 2^53" : "\" is no integer below 256";
            Fail(what);
        }
        return v;
    }

    // `key value` on a line of its own.
    std::int64_t Value(std::string_view key) {
        const std::string_view line = NextLine();
        // Exactly one space follows the key, as Number rejects a leading one. The matched prefix
        // also keeps the substr below in range.
        if (line.substr(0, key.size() + 1) != std::string(key) + " ") Fail("\"" + std::string(key) + " N\" expected");
        return Number(line.substr(key.size() + 1), kTwo53);
    }
    // The same, a positive one.
    std::int64_t Count(std::string_view key) {
        const std::int64_t v = Value(key);
        if (v <= 0) Fail(std::string(key) + " must be positive");
        return v;
    }

    // Passes the fields to `each` from left to right, so callbacks can simply append. Repeated
    // spaces count as one separator.
    template <class Each>
    void Row(int columns, Each each) {
        std::string_view line = NextLine();
        int fields = 0;
        while (!line.empty()) {
            const std::size_t space = line.find(' ');
            const std::string_view field = line.substr(0, space);
            if (!field.empty()) {
                // A surplus field is counted but not passed on, and the count then fails the check
                // after the loop.
                if (++fields > columns) break;
                each(field);
            }
            // npos + 1 wraps to 0, which would read the last field again.
            line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        }
        if (fields != columns) Fail("a row of " + std::to_string(columns) + " values expected");
    }

    std::string_view text_;
    const std::string& name_;
    std::size_t pos_ = 0;
    int line_ = 0;
};

}  // namespace

std::string HeightsText(const THeightGrid& grid, std::string_view comment) {
    // The smallest power of two that makes every value an integer.
    const auto fits = [&](int s) {
        if (!IntegralAt(grid.West, s) || !IntegralAt(grid.North, s) || !IntegralAt(grid.Cell, s)) return false;
        for (const double h : grid.Heights)
            if (!std::isnan(h) && !IntegralAt(h, s)) return false;
        return true;
    };
    // Trying small exponents first keeps the integers small: 0.25 and 1.5 give s = 2, written as 1
    // and 6 with scale 4.
    int s = 0;
    while (s <= kMaxScaleExponent && !fits(s)) ++s;
    if (s > kMaxScaleExponent)
        throw THeightsTextError(grid.Source + ": its heights are no integers over a power of two up to 2^60");
    std::string out;
    std::size_t start = 0;
    // Each comment line gets a '#', so NextLine passes over it to reach the magic line.
    while (start < comment.size()) {
        const std::size_t end = std::min(comment.find('\n', start), comment.size());
        out += "# " + std::string(comment.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    out += std::string(kMagic) + "\n";
    out += "columns " + std::to_string(grid.Columns) + "\nrows " + std::to_string(grid.Rows) + "\n";
    out += "scale " + std::to_string(std::int64_t{1} << s) + "\n";
    out += "west " + Integer(grid.West, s) + "\nnorth " + Integer(grid.North, s) + "\ncell " + Integer(grid.Cell, s) + "\n";
    // `field` maps a row-major index to text: with 214 columns, row 2 column 5 is index 433.
    const auto rows = [&](const char* title, auto field) {
        out += title;
        out += '\n';
        for (int row = 0; row < grid.Rows; ++row) {
            for (int column = 0; column < grid.Columns; ++column) {
                if (column > 0) out += ' ';
                out += field(static_cast<std::size_t>(row) * grid.Columns + column);
            }
            out += '\n';
        }
    };
    rows("heights", [&](std::size_t i) { return std::isnan(grid.Heights[i]) ? std::string("-") : Integer(grid.Heights[i], s); });
    // Only the classes are written, as the reader rebuilds Outline from them.
    if (!grid.PinZones.empty()) rows("outline", [&](std::size_t i) { return std::to_string(grid.PinZones[i]); });
    return out;
}

THeightGrid ReadHeightsText(std::string_view text, const std::string& name) { return TReader(text, name).Read(); }

THeightGrid ReadHeightsFile(const std::string& path) {
    std::string text;
    // Input failures are rethrown with their message unchanged, so callers need catch only
    // THeightsTextError.
    try {
        text = ReadInputFile(path, {"heights text", kMaxHeightsTextBytes});
    } catch (const TInputError& e) {
        throw THeightsTextError(e.what());
    }
    return ReadHeightsText(text, path);
}

bool IsHeightsTextName(std::string_view path) {
    constexpr std::string_view kSuffix = ".heights";
    // The size test comes first because a shorter path would make the subtraction wrap. Case
    // matters, and the file is not opened.
    return path.size() >= kSuffix.size() && path.substr(path.size() - kSuffix.size()) == kSuffix;
}

}  // namespace putt
