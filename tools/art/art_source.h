// The editable form of a full-screen picture and the screen of cells it
// stands for. A source file holds a palette of colour letters, then a grid of
// 25 lines of glyphs (UTF-8, the characters code page 437 shows) and a grid
// of 25 lines of colour letters, one letter a cell, both up to 80 columns and
// padded on the right with blank cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace art {

inline constexpr int rows = pc::screen_rows;
inline constexpr int columns = pc::screen_columns;
inline constexpr std::size_t screen_bytes = pc::text_buffer_size;
inline constexpr std::uint8_t blank_attribute = 0x07;

// 80 by 25 cells, character then attribute, row after row, as in the text
// buffer. Rows and columns are counted from 1.
struct Screen {
  std::uint8_t cells[screen_bytes];
  // Where the cursor stands after drawing, counted from 1 (0 when unknown).
  int cursor_row = 0;
  int cursor_column = 0;

  std::uint8_t glyph(int row, int column) const { return cells[offset(row, column)]; }
  std::uint8_t attribute(int row, int column) const { return cells[offset(row, column) + 1]; }
  void set(int row, int column, std::uint8_t glyph_code, std::uint8_t attribute_byte) {
    cells[offset(row, column)] = glyph_code;
    cells[offset(row, column) + 1] = attribute_byte;
  }
  // A space in light grey on black, as a cleared screen holds.
  bool blank(int row, int column) const {
    return glyph(row, column) == ' ' && attribute(row, column) == blank_attribute;
  }
  static std::size_t offset(int row, int column) {
    return static_cast<std::size_t>((row - 1) * columns + (column - 1)) * 2;
  }
};

// Every cell blank.
Screen blank_screen();

struct SourceResult {
  Screen screen;
  // Empty when the source reads; otherwise "name:line: what is wrong".
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// Reads a picture source. `name` names the file in messages.
SourceResult read_source(std::string_view text, std::string_view name);

// The screen as UTF-8 text with 24-bit colour escapes, for looking at the
// art in a terminal.
std::string preview(const Screen& screen);

}  // namespace art
