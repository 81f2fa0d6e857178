// The PC's character generator: code page 437 in 8x16 cells, a byte a scan
// line with the leftmost pixel in the top bit. Made at build time from the
// console font and the glyphs drawn for this pack (tools/glyphs).
#pragma once

#include <cstdint>

namespace host {

inline constexpr int cell_width = 8;
inline constexpr int cell_height = 16;

extern const std::uint8_t glyph_rows[256][cell_height];

}  // namespace host
