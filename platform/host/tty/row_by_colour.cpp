#include "host/tty/row_by_colour.h"

namespace host::tty {
namespace {

constexpr int columns = pc::screen_columns;

// Whether the colours SGR holds draw `look`: its own, or its background where
// it has no foreground to show.
bool suits(const Encoder& e, const CellLook& look) {
  return (look.fg == no_colour || look.fg == e.fg) && look.bg == e.bg;
}

// Whether the cells from the cursor to `column` of its row are right on the
// screen already and in colours that suit them, so that writing them again
// takes no more bytes than `move`.
bool suited_refill_is_shorter(const Encoder& e, int row, int column, const bool pending[columns],
                              const CursorMove& move) {
  const int from = e.cursor_column;
  if (e.cursor_row != row || from < 0 || from >= column || column - from > move.length)
    return false;
  const CellLook* want = e.want + row * columns;
  for (int f = from; f < column; ++f) {
    if (pending[f] || !suits(e, want[f]))
      return false;
  }
  return refill_cost(e, row, column) <= move.length;
}

}  // namespace

// Each pass sweeps the row for every cell the current colours suit, so that
// art alternating between colours pays a short cursor move where drawing left
// to right pays a colour sequence.
void encode_row_by_colour(Encoder& e, int row, const bool changed[columns]) {
  const int row_start = row * columns;
  const CellLook* want = e.want + row_start;
  bool pending[columns];
  int left = 0;
  for (int c = 0; c < columns; ++c) {
    pending[c] = changed[c];
    left += changed[c] ? 1 : 0;
  }
  while (left > 0) {
    // The pass begins at the leftmost cell still to draw that the colours
    // suit; failing one, at the leftmost still to draw, in its colours.
    int first = 0;
    while (first < columns && !(pending[first] && suits(e, want[first])))
      ++first;
    if (first == columns) {
      first = 0;
      while (!pending[first])
        ++first;
      set_sgr(e, want[first].fg, want[first].bg);
    }
    for (int c = first; c < columns; ++c) {
      if (!pending[c] || !suits(e, want[c]))
        continue;
      if (e.cursor_row != row || e.cursor_column != c) {
        const CursorMove move = cursor_move(e, row, c);
        cross_gap(e, row, c, suited_refill_is_shorter(e, row, c, pending, move), move);
      }
      put_cell(e, row_start + c);
      pending[c] = false;
      --left;
    }
  }
}

}  // namespace host::tty
