#include "reader/canvas_window.h"

#include <algorithm>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "reader/piece_canvas.h"

namespace viewer::reader {
namespace {

constexpr int page_rows = pc::screen_rows - 1;  // a page keeps one row of the last
constexpr int pan_columns = 8;
constexpr std::uint8_t more_left = 0xAE;   // «
constexpr std::uint8_t more_right = 0xAF;  // »
constexpr std::uint8_t mark_attribute = 0x70;

int last_left() {
  return std::max(canvas_columns() - pc::screen_columns, 0);
}

// A wide piece: a mark in the bottom row's first or last cell where more of
// it lies beyond that side.
void mark_sides(const CanvasWindow& window) {
  constexpr int bottom = pc::screen_rows - 1;
  if (window.left > 0)
    pc::put_cell(bottom, 0, more_left, mark_attribute);
  if (window.left < last_left())
    pc::put_cell(bottom, pc::screen_columns - 1, more_right, mark_attribute);
}

}  // namespace

int last_top() {
  return std::max(canvas_rows_used() - pc::screen_rows, 0);
}

void show_window(const CanvasWindow& window) {
  for (int row = 0; row < pc::screen_rows; ++row) {
    const std::uint8_t* from = canvas_cell(window.top + row, window.left);
    std::copy(from, from + pc::row_bytes, pc::machine().text_buffer + pc::cell_offset(row, 0));
  }
  mark_sides(window);
}

bool move_window(CanvasWindow& window, std::uint16_t key) {
  // By scan code, so that the keypad moves it with Num Lock on or off.
  switch (pc::scan_code_of(key)) {
    case pc::scan::up:
      --window.top;
      break;
    case pc::scan::down:
      ++window.top;
      break;
    case pc::scan::page_up:
      window.top -= page_rows;
      break;
    case pc::scan::page_down:
      window.top += page_rows;
      break;
    case pc::scan::home:
      window.top = 0;
      break;
    case pc::scan::end:
      window.top = last_top();
      break;
    case pc::scan::left:
      window.left -= pan_columns;
      break;
    case pc::scan::right:
      window.left += pan_columns;
      break;
    default:
      return false;
  }
  window.top = std::clamp(window.top, 0, last_top());
  window.left = std::clamp(window.left, 0, last_left());
  return true;
}

}  // namespace viewer::reader
