// One glyph of the PC's 8x16 character cell: a byte a scan line, the
// leftmost pixel in the top bit.
#pragma once

#include <array>
#include <cstdint>

namespace glyphs {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

using Glyph = std::array<std::uint8_t, glyph_height>;

}  // namespace glyphs
