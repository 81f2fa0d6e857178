/*
 * Centres the PC's screen in the terminal and, where one row too few fits, picks a row to drop and
 * closes the gap. Nothing is remembered here: the caller hands hidden_row its last choice, then
 * passes the result to leave_row_out, which moves the cells and the cursor by the same rule.
 */
#include "host/tty/output/screen_view.h"

#include <cstring>

#include "pc/cp437.h"

namespace host::tty {
namespace {

constexpr int last_row = pc::screen_rows - 1;

// Whether the row draws no glyph, and whether it is black throughout.
struct RowLook {
  bool no_glyph;
  bool black;
};

RowLook row_look(const std::uint8_t* cells, int row) {
  RowLook look{true, true};
  for (int column = 0; column < pc::screen_columns; ++column) {
    const std::size_t at = pc::cell_offset(row, column);
    if (!pc::cp437_blank(cells[at]))
      look.no_glyph = false;
    // Bits 4 to 6 hold the background colour; bit 7 is not looked at.
    if ((cells[at + 1] & 0x70) != 0)
      look.black = false;
  }
  return look;
}

bool may_hide(const ScreenCells& screen, int row) {
  if (screen.cursor_visible && row == screen.cursor_row)
    return false;
  const RowLook look = row_look(screen.cells, row);
  const bool edge = row == 0 || row == last_row;
  return look.no_glyph && (edge || look.black);
}

}  // namespace

ScreenView view_in(int columns, int rows) {
  ScreenView view{};
  view.rows = rows >= pc::screen_rows ? pc::screen_rows : fewest_rows;
  view.fits = columns >= pc::screen_columns && rows >= fewest_rows;
  // An odd spare row goes below: 30 rows leave 5, so top is 2.
  view.top = view.fits ? (rows - view.rows) / 2 : 0;
  view.left = view.fits ? (columns - pc::screen_columns) / 2 : 0;
  return view;
}

int hidden_row(const ScreenCells& screen, int hidden_before) {
  // The last choice is tried first, so that the picture does not jump while that row stays empty.
  if (hidden_before >= 0 && hidden_before <= last_row && may_hide(screen, hidden_before))
    return hidden_before;
  if (may_hide(screen, last_row))
    return last_row;
  if (may_hide(screen, 0))
    return 0;
  for (int row = 1; row < last_row; ++row) {
    if (may_hide(screen, row))
      return row;
  }
  const bool edge_before = hidden_before == 0 || hidden_before == last_row;
  if (edge_before && hidden_before != screen.cursor_row)
    return hidden_before;
  return screen.cursor_row > last_row / 2 ? 0 : last_row;
}

int view_row(int row, int hidden) {
  if (hidden < 0 || row < hidden)
    return row;
  // With row 24 hidden, a cursor there lands on 23, the view's last row.
  return row == hidden && row < fewest_rows ? row : row - 1;
}

void leave_row_out(ScreenImage& image, int hidden) {
  std::uint8_t* row_at = image.cells + pc::cell_offset(hidden, 0);
  // The ranges overlap, hence memmove; hiding the last row moves nothing.
  std::memmove(row_at, row_at + pc::row_bytes, pc::row_bytes * (last_row - hidden));
  std::memset(image.cells + pc::cell_offset(last_row, 0), 0, pc::row_bytes);
  image.cursor_row = static_cast<std::uint8_t>(view_row(image.cursor_row, hidden));
}

}  // namespace host::tty
