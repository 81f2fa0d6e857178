// The direct-video console: glyphs go straight into the text buffer at the
// BIOS cursor in the runtime's own current attribute, the keyboard is read
// through the BIOS buffer, and time and sound go through the host.
#include <cstdint>
#include <string_view>

#include "crt/channel_registry.h"
#include "crt/crt.h"
#include "host/host.h"
#include "pc/key_table.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"

namespace crt {
namespace {

constexpr std::uint8_t blink_bit = 0x80;
constexpr std::uint8_t background_bits = 0x70;
constexpr std::uint8_t foreground_bits = 0x0F;

// The console's own state, as a run starts with it.
struct Console {
  std::uint8_t current_attribute = 0x07;
  // The scan code of an extended key whose 0 has been handed out already.
  bool scan_code_pending = false;
  std::uint8_t pending_scan_code = 0;
};

Console console;

// The BIOS cursor can be set to any value through interrupt 10h; drawing
// treats a place off the screen as its nearest edge so no write can leave the
// buffer.
void clamp_cursor(pc::Machine& m) {
  if (m.cursor_row >= pc::screen_rows)
    m.cursor_row = pc::screen_rows - 1;
  if (m.cursor_column >= pc::screen_columns)
    m.cursor_column = pc::screen_columns - 1;
}

void line_feed(pc::Machine& m) {
  if (m.cursor_row + 1 >= pc::screen_rows) {
    pc::scroll_up(console.current_attribute);
  } else {
    ++m.cursor_row;
  }
}

}  // namespace

void console_start() {
  pc::Machine& m = pc::machine();
  clamp_cursor(m);
  const std::size_t offset = pc::cell_offset(m.cursor_row, m.cursor_column);
  console = {.current_attribute =
                 static_cast<std::uint8_t>(m.text_buffer[offset + 1] & ~blink_bit)};
  detail::forget_open_channels();
}

std::uint8_t console_attribute() {
  return console.current_attribute;
}

void console_clear() {
  pc::fill_screen(console.current_attribute);
  pc::Machine& m = pc::machine();
  m.cursor_row = 0;
  m.cursor_column = 0;
}

void console_goto(std::uint8_t column, std::uint8_t row) {
  if (column < 1 || column > pc::screen_columns || row < 1 || row > pc::screen_rows)
    return;
  pc::Machine& m = pc::machine();
  m.cursor_column = static_cast<std::uint8_t>(column - 1);
  m.cursor_row = static_cast<std::uint8_t>(row - 1);
}

void console_color(std::uint8_t colour) {
  // As in Turbo Pascal's runtime: 0 to 15 leave blink off; a colour of 16 or
  // more (the blink constant added) sets it.
  std::uint8_t foreground = colour & foreground_bits;
  if (colour > foreground_bits)
    foreground |= blink_bit;
  console.current_attribute =
      static_cast<std::uint8_t>((console.current_attribute & background_bits) | foreground);
}

void console_background(std::uint8_t colour) {
  console.current_attribute = static_cast<std::uint8_t>(
      (console.current_attribute & ~background_bits) | ((colour & 0x07) << 4));
}

void console_write(std::string_view text) {
  pc::Machine& m = pc::machine();
  clamp_cursor(m);
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case 7:
        pc::beep();
        break;
      case 8:
        if (m.cursor_column > 0)
          --m.cursor_column;
        break;
      case 10:
        line_feed(m);
        break;
      case 13:
        m.cursor_column = 0;
        break;
      default:
        pc::put_cell(m.cursor_row, m.cursor_column, byte, console.current_attribute);
        if (m.cursor_column + 1 >= pc::screen_columns) {
          m.cursor_column = 0;
          line_feed(m);
        } else {
          ++m.cursor_column;
        }
        break;
    }
  }
}

void console_write_line(std::string_view text) {
  console_write(text);
  console_write("\r\n");
}

bool console_key_pressed() {
  host::poll_input();
  return console.scan_code_pending || pc::key_waiting();
}

std::uint8_t console_read_key() {
  if (console.scan_code_pending) {
    console.scan_code_pending = false;
    return console.pending_scan_code;
  }
  const std::uint16_t key = pc::alt_reading(pc::wait_key());
  const std::uint8_t character = pc::character_of(key);
  if (character == 0) {
    console.scan_code_pending = true;
    console.pending_scan_code = pc::scan_code_of(key);
  }
  return character;
}

void console_delay(std::uint16_t ms) {
  host::delay(ms);
}

void console_sound(std::uint16_t hz) {
  // The timer divisor for 18 Hz or less does not fit its 16 bits.
  if (hz <= 18)
    return;
  host::sound(hz);
}

void console_no_sound() {
  host::no_sound();
}

std::uint8_t upper_case(std::uint8_t character) {
  if (character >= 'a' && character <= 'z')
    return static_cast<std::uint8_t>(character - 32);
  return character;
}

void call_interrupt(std::uint8_t number, pc::Registers& regs) {
  pc::call_interrupt(number, regs);
}

}  // namespace crt
