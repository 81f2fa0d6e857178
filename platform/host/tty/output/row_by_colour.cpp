#include "host/tty/output/row_by_colour.h"

#include <cstdint>

namespace host::tty {
namespace {

constexpr int columns = pc::screen_columns;

// How a pass crosses the cells between the cursor and the next it draws:
// a cursor move, or writing them, those right on the screen as they are and
// those a later pass of the row draws as stand-ins, spaces or copies of the
// glyph whose copies are held back.
enum class Crossing : std::uint8_t { move, spaces, copies };

void put_stand_in(Encoder& encoder, int column, Crossing crossing) {
  if (crossing == Crossing::copies) {
    ++encoder.copies;
  } else {
    send_copies(encoder);
    *encoder.p++ = ' ';
  }
  encoder.cursor_column = column + 1;
}

void cross(Encoder& encoder, int row, int column, const bool pending[columns], Crossing crossing,
           const CursorMove& move) {
  if (crossing == Crossing::move) {
    cross_gap(encoder, row, column, false, move);
    return;
  }
  for (int f = encoder.cursor_column; f < column; ++f) {
    if (pending[f])
      put_stand_in(encoder, f, crossing);
    else
      put_cell(encoder, row * columns + f);
  }
}

// The crossing to `column` that, with that cell, takes the fewest bytes; of
// equals, the move. Cells can be written only where they are right on the
// screen in colours that suit them, or drawn by a later pass.
Crossing shortest_crossing(const Encoder& encoder, int row, int column, const bool pending[columns],
                           const CursorMove& move) {
  const int from = encoder.cursor_column;
  if (encoder.cursor_row != row || from < 0 || from >= column)
    return Crossing::move;
  const CellLook* want = encoder.want + row * columns;
  for (int f = from; f < column; ++f) {
    if (!pending[f] && !suits(encoder, want[f]))
      return Crossing::move;
  }
  Crossing best = Crossing::move;
  long fewest = -1;
  for (const Crossing crossing : {Crossing::move, Crossing::spaces, Crossing::copies}) {
    if (crossing == Crossing::copies && encoder.repeated == nullptr)
      continue;
    // Enough for a row of glyphs in the colours SGR holds.
    char bytes[columns * 8];
    Encoder tried = encoder;
    tried.p = bytes;
    cross(tried, row, column, pending, crossing, move);
    put_cell(tried, row * columns + column);
    send_copies(tried);
    if (fewest < 0 || tried.p - bytes < fewest) {
      fewest = tried.p - bytes;
      best = crossing;
    }
  }
  return best;
}

}  // namespace

// Each pass sweeps the row for every cell the current colours suit, so that
// art alternating between colours pays a short cursor move where drawing left
// to right pays a colour sequence; a gap that a later pass draws anyway can
// be crossed by writing over it.
void encode_row_by_colour(Encoder& encoder, int row, const bool changed[columns],
                          int first_colours) {
  const int row_start = row * columns;
  const CellLook* want = encoder.want + row_start;
  bool pending[columns];
  int left = 0;
  for (int c = 0; c < columns; ++c) {
    pending[c] = changed[c];
    left += changed[c] ? 1 : 0;
  }
  if (first_colours >= 0)
    set_sgr(encoder, want[first_colours].fg, want[first_colours].bg);
  while (left > 0) {
    // The pass begins at the leftmost cell still to draw that the colours
    // suit; failing one, at the leftmost still to draw, in its colours.
    int first = 0;
    while (first < columns && !(pending[first] && suits(encoder, want[first])))
      ++first;
    if (first == columns) {
      first = 0;
      while (!pending[first])
        ++first;
      set_sgr(encoder, want[first].fg, want[first].bg);
    }
    for (int c = first; c < columns; ++c) {
      if (!pending[c] || !suits(encoder, want[c]))
        continue;
      if (encoder.cursor_row != row || encoder.cursor_column != c) {
        const CursorMove move = cursor_move(encoder, row, c);
        cross(encoder, row, c, pending, shortest_crossing(encoder, row, c, pending, move), move);
      }
      put_cell(encoder, row_start + c);
      pending[c] = false;
      --left;
    }
  }
}

}  // namespace host::tty
