#include "host/web/screen_text.h"

#include <cstring>

#include "pc/cp437.h"

namespace host::web {
namespace {

// Unicode's box drawing and block elements, the shades among them.
bool draws_picture(char32_t character) {
  return character >= 0x2500 && character <= 0x259F;
}

bool reads_as_blank(std::uint8_t code) {
  return pc::cp437_blank(code) || draws_picture(pc::cp437_to_unicode(code));
}

bool on_colour(std::uint8_t attribute) {
  return ((attribute >> 4) & 0x07) != 0;
}

}  // namespace

std::size_t read_row_text(const std::uint8_t* row_cells, char* bytes, bool& marked) {
  marked = false;
  std::size_t length = 0;
  std::size_t row_end = 0;  // past the last cell that is not blank
  for (int column = 0; column < pc::screen_columns; ++column) {
    const std::uint8_t* cell = row_cells + column * 2;
    if (reads_as_blank(cell[0])) {
      bytes[length++] = ' ';
      continue;
    }
    const pc::Utf8Glyph glyph = pc::cp437_to_utf8(cell[0]);
    std::memcpy(bytes + length, glyph.bytes, glyph.length);
    length += glyph.length;
    row_end = length;
    if (on_colour(cell[1]))
      marked = true;
  }
  return row_end;
}

void read_screen_text(const std::uint8_t* cells, ScreenText& text) {
  text.length = 0;
  text.marked_rows = 0;
  for (int row = 0; row < pc::screen_rows; ++row) {
    if (row > 0)
      text.bytes[text.length++] = '\n';
    bool marked = false;
    text.length += read_row_text(cells + row * pc::row_bytes, text.bytes + text.length, marked);
    if (marked)
      text.marked_rows |= std::uint32_t{1} << row;
  }
}

}  // namespace host::web
