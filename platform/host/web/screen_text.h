// The PC's screen as text, for a reader who cannot see the canvas: each row
// in UTF-8, and which rows hold a bar. Needs no browser, so that tests run it
// natively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

namespace host::web {

// Every row at three bytes a cell at most, and a line feed between rows.
inline constexpr std::size_t screen_text_capacity =
    static_cast<std::size_t>(pc::screen_rows) * (pc::screen_columns * 3 + 1);

struct ScreenText {
  char bytes[screen_text_capacity];
  std::size_t length;
  // Bit r: row r (from 0) shows text on a coloured background, as a
  // highlight bar or the field being filled does.
  std::uint32_t marked_rows;
};

// The rows of the text buffer `cells` (character then attribute, as the PC
// keeps them), one line each without trailing blanks. Box lines, blocks and
// shades draw pictures, not words, and are read as blanks.
void read_screen_text(const std::uint8_t* cells, ScreenText& text);

}  // namespace host::web
