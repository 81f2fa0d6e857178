// Showing one piece of the pack: its lines copied to standard output at a
// reading pace, or a notice when its file is missing.
#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

inline constexpr std::uint16_t line_pause_ms = 50;
// A piece's file: its catalogue entry's base name and this.
inline constexpr std::string_view piece_extension = ".lit";

// Shows the piece of catalogue entry `index` (1 to catalogue_count) and
// returns once the reader has answered the closing prompt.
void show_piece(std::uint8_t index);

}  // namespace viewer
