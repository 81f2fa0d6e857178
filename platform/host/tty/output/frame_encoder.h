// A frame's bytes as they are written, with what the terminal holds
// meanwhile (where its cursor is, the colours SGR last set), and the steps
// that every way of drawing a row is made of. Where the terminal repeats a
// glyph (REP), the copies of the glyph just written are held back and sent
// as one "CSI n b" when that is shorter, before anything else is written.
#pragma once

#include <cstdint>

#include "host/tty/output/cell_look.h"

namespace host::tty {

struct Encoder {
  ColourDepth depth;
  bool erase_fills_colour;
  bool repeat;  // the terminal has REP
  bool line_feed_keeps_column;
  bool erase_keeps_cursor;
  GlyphEncoding encode_glyph;
  const CellLook* shown;  // what the terminal held before this frame
  const CellLook* want;   // what it is to show
  char* p;
  int cursor_row;     // -1 when not known
  int cursor_column;  // -1 when not known
  std::uint32_t fg;   // as SGR last set them, no_colour when not known
  std::uint32_t bg;
  int colour_changes;  // colour sequences written
  int top;             // the terminal row and column of the screen's top left cell
  int left;
  // With `repeat`: the look of the glyph whose bytes end the frame so far
  // (null when something else does), and the copies of it held back.
  const CellLook* repeated = nullptr;
  int copies = 0;
};

char* put_text(char* p, const char* text);
char* put_number(char* p, unsigned n);

// Writes the colour sequence that gives the terminal `fg` and `bg` (either
// no_colour where it does not matter).
void set_sgr(Encoder& encoder, std::uint32_t fg, std::uint32_t bg);

// Whether the colours SGR holds draw `look`: its own, or its background where
// it has no foreground to show.
bool suits(const Encoder& encoder, const CellLook& look);

struct CursorMove {
  char bytes[24];
  int length;
};

// The shortest way from where the cursor is to (row, column), on a screen
// whose top left cell stands at (top, left) in the terminal; a bare line
// feed is one only where it keeps the column.
CursorMove cursor_move(int from_row, int from_column, int row, int column, int top, int left,
                       bool line_feed_keeps_column);
CursorMove cursor_move(const Encoder& encoder, int row, int column);

// Writes cell `index` of the screen as it is to look. What the terminal then
// shows is recorded by the caller, a row at a time.
void put_cell(Encoder& encoder, int index);

// Sends the copies of the last glyph still held back.
void send_copies(Encoder& encoder);

// The bytes that writing the cells from the cursor to `column` of its row
// again would add, the copies they hold back counted as they would be sent.
int refill_cost(const Encoder& encoder, int row, int column);

// Brings the cursor on its row to `column`: by writing the cells between again
// when `refill`, else by `move`.
void cross_gap(Encoder& encoder, int row, int column, bool refill, const CursorMove& move);

// Erases `count` cells from the cursor on, in the background of cell `index`.
void erase_cells(Encoder& encoder, int index, int count);

}  // namespace host::tty
