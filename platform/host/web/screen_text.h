// The PC's screen as text, for a reader who cannot see the canvas: each row
// in UTF-8, and which rows hold a bar. Needs no browser, so that tests run it
// natively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

namespace host::web {

// A row at three bytes a cell at most.
inline constexpr std::size_t row_text_capacity = static_cast<std::size_t>(pc::screen_columns) * 3;
// Every row, and a line feed between rows.
inline constexpr std::size_t screen_text_capacity =
    static_cast<std::size_t>(pc::screen_rows) * (row_text_capacity + 1);

struct ScreenText {
  char bytes[screen_text_capacity];
  std::size_t length;
  // Bit r: row r (from 0) shows text on a coloured background, as a
  // highlight bar or the field being filled does.
  std::uint32_t marked_rows;
};

// One row of cells as `read_screen_text` reads it into `bytes` (room for
// row_text_capacity); answers its length, and whether it is marked.
std::size_t read_row_text(const std::uint8_t* row_cells, char* bytes, bool& marked);

// The rows of the text buffer `cells` (character then attribute, as the PC
// keeps them), one line each without trailing blanks. Box lines, blocks and
// shades draw pictures, not words, and are read as blanks.
void read_screen_text(const std::uint8_t* cells, ScreenText& text);

}  // namespace host::web
