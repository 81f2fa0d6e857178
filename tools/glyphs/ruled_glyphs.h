// The glyphs drawn by rule rather than taken from a font: code page 437's
// box-drawing lines, blocks and shades. Lines meet their neighbours' at the
// same pixels and blocks and shades fill the cell edge to edge, so that
// pictures made of them show no seams between cells.
#pragma once

#include "glyph.h"

namespace glyphs {

// The glyph of `c` when it is one drawn by rule.
bool ruled_glyph(char32_t c, Glyph& out);

}  // namespace glyphs
