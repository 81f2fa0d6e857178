// Where the PC's 80x25 screen stands in the terminal: centred in a bigger
// window, the rest left in the terminal's own background; in a window of 24
// rows, one of the 25 is left out, chosen by what the rows hold.
#pragma once

#include <cstdint>

#include "host/tty/output/renderer.h"
#include "pc/machine.h"

namespace host::tty {

struct ScreenView {
  int top;    // terminal row of the view's first row, from 0
  int left;   // terminal column of its first column, from 0
  int rows;   // rows shown: pc::screen_rows, or one fewer
  bool fits;  // the terminal holds at least the rows shown
};

inline constexpr int fewest_rows = pc::screen_rows - 1;

// The view in a terminal of `columns` by `rows`.
ScreenView view_in(int columns, int rows);

// The PC's screen as a 24-row view judges it: the cells (character then
// attribute) and the cursor.
struct ScreenCells {
  const std::uint8_t* cells;
  int cursor_row;
  bool cursor_visible;
};

// The PC row (from 0) a 24-row view leaves out, given the one it left out
// last. A row that shows nothing is left out: the one already left out as
// long as it stays so, else the bottom row, the top row, or the highest such
// row between; a middle row counts only on the black background, so that no
// picture loses a band of colour. The cursor's row is always shown. When
// every row holds something, the edge row away from the cursor goes, where
// scrolling text has its oldest line.
int hidden_row(const ScreenCells& screen, int hidden_before);

// The view's row (from 0) that shows PC row `row` when `hidden` is left out
// (-1: none); a row left out is shown by the row that takes its place.
int view_row(int row, int hidden);

// The image as a 24-row view shows it, `hidden` left out: the rows below move
// up one, and the last row is blank.
void leave_row_out(ScreenImage& image, int hidden);

}  // namespace host::tty
