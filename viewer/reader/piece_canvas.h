// The tall canvas a piece of another pack is drawn on whole: text by the
// emulated ANSI console, as wide as the piece says it is, and binary text
// laid down cell by cell as the PC's text buffer holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace viewer::reader {

// The canvas holds this many cells: 8192 rows of 80 columns, fewer of a
// wider piece. A piece longer than that is cut, with a notice on its last row.
inline constexpr std::size_t canvas_cells = 80 * 8192;
inline constexpr int narrowest_canvas = 80;
inline constexpr int widest_canvas = 256;

enum class PieceKind : std::uint8_t { text, binary };

// A blank canvas for a piece of `kind` that is `width` cells wide (0 when
// not known: 80). Text narrower than 80 is drawn 80 wide, as the console
// wraps it; anything wider than widest_canvas keeps only its first columns.
void canvas_start(PieceKind kind, int width);

// Draws the piece's content from offset `from` up to `to`, after what was
// drawn of it before. Text lines may end in CR LF or LF alone.
void canvas_draw(std::span<const std::uint8_t> content, std::size_t from, std::size_t to);

int canvas_columns();
// The rows the piece has reached so far, at least one.
int canvas_rows_used();
// Whether the piece ran past the canvas's last row; nothing more is drawn then.
bool canvas_cut();
// Character then attribute; the row and column on the canvas.
const std::uint8_t* canvas_cell(int row, int column);

}  // namespace viewer::reader
