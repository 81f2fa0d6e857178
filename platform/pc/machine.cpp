#include "pc/machine.h"

#include <cstring>

namespace pc {
namespace {

Machine the_machine;
ScreenWatch screen_watch{};

constexpr std::uint8_t default_attribute_palette[16] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The mode-3 DAC: register n is the EGA colour rgbRGB of its six low bits,
// the lower-case (primary) bit worth two thirds and the upper-case one third.
DacRegister mode3_dac(unsigned n) {
  auto level = [n](unsigned primary_bit, unsigned secondary_bit) {
    return static_cast<std::uint8_t>(((n >> primary_bit) & 1U) * 0x2A +
                                     ((n >> secondary_bit) & 1U) * 0x15);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace

Machine& machine() {
  return the_machine;
}

void reset_display() {
  Machine& m = the_machine;
  fill_screen(0x07);
  m.cursor_row = 0;
  m.cursor_column = 0;
  m.cursor_shape = 0x0607;
  std::memcpy(m.attribute_palette, default_attribute_palette, sizeof m.attribute_palette);
  m.blink_enabled = true;
  // Text mode loads only the 64 EGA-compatible registers; the rest start dark.
  for (unsigned n = 0; n < dac_registers; ++n)
    m.dac[n] = n < 64 ? mode3_dac(n) : DacRegister{};
}

void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  std::uint8_t* cell = the_machine.text_buffer + cell_offset(row, column);
  cell[0] = character;
  cell[1] = attribute;
}

void paint_attribute_run(int row, int column, std::size_t count, std::uint8_t attribute,
                         RunDirection direction) {
  const long step = direction == RunDirection::across ? 2 : static_cast<long>(row_bytes);
  long at = row * static_cast<long>(row_bytes) + column * 2L + 1;
  for (std::size_t i = 0; i < count; ++i, at += step)
    if (at >= 0 && at < static_cast<long>(text_buffer_size))
      the_machine.text_buffer[at] = attribute;
}

void scroll_up(std::uint8_t attribute) {
  std::uint8_t* buffer = the_machine.text_buffer;
  if (screen_watch.row_scrolled_off)
    screen_watch.row_scrolled_off(buffer);
  std::memmove(buffer, buffer + row_bytes, text_buffer_size - row_bytes);
  for (int column = 0; column < screen_columns; ++column)
    put_cell(screen_rows - 1, column, ' ', attribute);
}

void fill_screen(std::uint8_t attribute) {
  for (int row = 0; row < screen_rows; ++row)
    for (int column = 0; column < screen_columns; ++column)
      put_cell(row, column, ' ', attribute);
  if (screen_watch.screen_filled)
    screen_watch.screen_filled();
}

void watch_screen(ScreenWatch watch) {
  screen_watch = watch;
}

DacRegister shown_colour(std::uint8_t colour) {
  return the_machine.dac[the_machine.attribute_palette[colour & 0x0F] & 0x3F];
}

bool cursor_visible() {
  return cursor_shape_visible(the_machine.cursor_shape);
}

bool cursor_shape_visible(std::uint16_t shape) {
  const unsigned start_register = shape >> 8;
  const unsigned start_line = start_register & 0x1F;
  const unsigned end_line = shape & 0x1F;
  // Start-line bit 5 switches the cursor off; a VGA also draws none when the
  // start line lies below the end line.
  return (start_register & 0x20) == 0 && start_line <= end_line;
}

}  // namespace pc
