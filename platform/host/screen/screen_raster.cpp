#include "host/screen/screen_raster.h"

#include <cstring>

namespace host {
namespace {

struct Rgba {
  std::uint8_t bytes[4];
};

Rgba colour_of(std::uint8_t colour) {
  const pc::DacRegister c = pc::shown_colour(colour);
  return {{pc::dac_component_to_8bit(c.red), pc::dac_component_to_8bit(c.green),
           pc::dac_component_to_8bit(c.blue), 0xFF}};
}

bool glyph_blank(std::uint8_t code) {
  for (int y = 0; y < cell_height; ++y) {
    if (glyph_rows[code][y] != 0)
      return false;
  }
  return true;
}

// The scan lines the cursor covers in a 16-line cell. Its shape is given in
// the colour card's 8-line terms, as the BIOS keeps it; each line is two.
void cursor_lines(int& first, int& last) {
  const std::uint16_t shape = pc::machine().cursor_shape;
  first = ((shape >> 8) & 0x1F) * 2;
  last = (shape & 0x1F) * 2 + 1;
  if (last >= cell_height)
    last = cell_height - 1;
}

// The first pixel of scan line `y` of the cell at `row`, `column`.
std::uint8_t* cell_line(std::uint8_t* rgba, int row, int column, int y) {
  return rgba + (static_cast<std::size_t>(row * cell_height + y) * raster_width +
                 static_cast<std::size_t>(column * cell_width)) *
                    4;
}

void draw_cell(std::uint8_t* rgba, int row, int column, std::uint8_t code, std::uint8_t attribute,
               const Rgba colours[16], bool text_hidden) {
  const bool blink_enabled = pc::machine().blink_enabled;
  const Rgba& fg = colours[attribute & 0x0F];
  const Rgba& bg = colours[pc::background_colour(attribute, blink_enabled)];
  const bool hidden = pc::attribute_blinks(attribute, blink_enabled) && text_hidden;
  for (int y = 0; y < cell_height; ++y) {
    const std::uint8_t bits = hidden ? 0 : glyph_rows[code][y];
    std::uint8_t* p = cell_line(rgba, row, column, y);
    for (int x = 0; x < cell_width; ++x, p += 4)
      std::memcpy(p, ((bits << x) & 0x80) != 0 ? fg.bytes : bg.bytes, 4);
  }
}

// The cursor is drawn in the colour of its cell's text, as the VGA does.
void draw_cursor(std::uint8_t* rgba, const Rgba colours[16]) {
  const pc::Machine& m = pc::machine();
  const int row = m.cursor_row < pc::screen_rows ? m.cursor_row : pc::screen_rows - 1;
  const int column =
      m.cursor_column < pc::screen_columns ? m.cursor_column : pc::screen_columns - 1;
  const Rgba& colour = colours[m.text_buffer[pc::cell_offset(row, column) + 1] & 0x0F];
  int first = 0, last = 0;
  cursor_lines(first, last);
  for (int y = first; y <= last; ++y) {
    std::uint8_t* p = cell_line(rgba, row, column, y);
    for (int x = 0; x < cell_width; ++x, p += 4)
      std::memcpy(p, colour.bytes, 4);
  }
}

}  // namespace

void draw_screen(std::uint8_t* rgba, BlinkPhase phase) {
  Rgba colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = colour_of(static_cast<std::uint8_t>(i));
  const pc::Machine& m = pc::machine();
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns; ++column) {
      const std::size_t at = pc::cell_offset(row, column);
      draw_cell(rgba, row, column, m.text_buffer[at], m.text_buffer[at + 1], colours,
                phase.text_hidden);
    }
  }
  if (cursor_shows() && !phase.cursor_hidden)
    draw_cursor(rgba, colours);
}

bool text_blink_shows() {
  const pc::Machine& m = pc::machine();
  for (std::size_t at = 0; at < pc::text_buffer_size; at += 2) {
    const std::uint8_t attribute = m.text_buffer[at + 1];
    if (!pc::attribute_blinks(attribute, m.blink_enabled) || glyph_blank(m.text_buffer[at]))
      continue;
    if (!(pc::shown_colour(attribute & 0x0F) == pc::shown_colour((attribute >> 4) & 0x07)))
      return true;
  }
  return false;
}

bool cursor_shows() {
  return pc::cursor_visible();
}

}  // namespace host
