// Reading one piece of another pack whole: it comes in paced on a tall
// canvas, drawn as the PC draws it (SAUCE's iCE colours and width
// honoured), and then the screen scrolls over all of it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace viewer::reader {

// How pieces come in: a line each 50 ms, as the pack's own pieces do
// (line_pace), at once (0), or at a modem's rate in bits a second, ten to a
// byte. Set once, from the command line.
inline constexpr long line_pace = -1;
void set_piece_pace(long baud);

// Shows `file` (the whole file as read from the pack, SAUCE and all) paced in,
// then lets the reader scroll through it; returns on Esc or Enter. Any other
// key while it comes in shows the rest at once; Esc leaves at once. Then Up,
// Down, PgUp, PgDn, Home and End scroll, Left and Right pan a piece wider
// than the screen, and S shows the SAUCE record until the next key. `name`
// heads the record's screen.
void read_piece_whole(std::span<const std::uint8_t> file, std::string_view name);

}  // namespace viewer::reader
