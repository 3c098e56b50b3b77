// A small built-in bitmap font, so that charts can carry labels without any
// font file or library: 5 x 7 glyphs, with two rows below for descenders,
// for the digits, the letters, the blank and . , - + / ( ) : = % ?, drawn
// pixel by pixel on any canvas.
#pragma once

#include <array>
#include <string_view>

#include "views/canvas.h"

namespace putt::cli {

inline constexpr int kGlyphWidth = 5;    // font pixels
inline constexpr int kGlyphHeight = 9;   // font pixels, base line after row 7, then descenders
inline constexpr int kGlyphAdvance = 6;  // font pixels from one glyph to the next

// The rows of the glyph for `c`, top first, '#' for ink and '.' for none; a
// question mark for a character the font lacks.
using TGlyph = std::array<std::string_view, kGlyphHeight>;
const TGlyph& GlyphOf(char c);
bool HasGlyph(char c);

// The width of `text` in pixels when each font pixel is `scale` x `scale`
// pixels (no spacing after the last glyph).
int TextWidth(std::string_view text, int scale);
inline int TextHeight(int scale) { return kGlyphHeight * scale; }

// Fills columns x1 .. x2 - 1 and rows y1 .. y2 - 1 with `color` (pen and
// brush both set to it, so the canvas's border is the same colour).
void FillBox(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color);

// Draws `text` with its top-left corner at (x, y).
void DrawText(TCanvas& canvas, int x, int y, std::string_view text, TColor color, int scale);

}  // namespace putt::cli
