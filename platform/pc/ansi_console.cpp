// The console device in two layers, as DOS stacks them: DOS's own character
// output (the end-of-file byte, tab expansion by its column count) feeds the
// ANSI driver, a small state machine that draws at the BIOS cursor.
#include "pc/ansi_console.h"

#include <array>

#include "host/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {
namespace {

constexpr std::uint8_t power_on_attribute = 0x07;
constexpr std::uint8_t end_of_file = 26;
constexpr std::uint8_t escape = 27;
constexpr int last_row = screen_rows - 1;
constexpr int last_column = screen_columns - 1;
constexpr int tab_width = 8;
constexpr std::size_t max_parameters = 16;

// The beep of the BIOS teletype: about 896 Hz for an eighth of a second.
constexpr std::uint16_t bell_hz = 896;
constexpr std::uint32_t bell_ms = 125;

enum class Parse : std::uint8_t { ground, after_escape, sequence };

struct Driver {
  std::uint8_t attribute = power_on_attribute;
  bool wrap = true;
  std::uint8_t saved_row = 0;
  std::uint8_t saved_column = 0;
  // DOS's own column count, kept only for tab stops.
  unsigned dos_column = 0;
  Parse parse = Parse::ground;
  std::uint8_t parameters[max_parameters] = {};
  std::size_t parameter_count = 1;  // parameters begun so far, 1 to max_parameters
  bool parameter_dropped = false;   // a parameter beyond the last slot is being read
};

Driver driver;

// What a byte is to the driver outside a sequence.
enum Kind : std::uint8_t { glyph, carriage_return, line_feed, backspace, bell, tab, eof, esc };

constexpr std::array<Kind, 256> make_kinds() {
  std::array<Kind, 256> kinds{};
  for (auto& k : kinds)
    k = glyph;
  kinds[13] = carriage_return;
  kinds[10] = line_feed;
  kinds[8] = backspace;
  kinds[7] = bell;
  kinds[9] = tab;
  kinds[end_of_file] = eof;
  kinds[escape] = esc;
  return kinds;
}
constexpr std::array<Kind, 256> kinds = make_kinds();

// Does DOS count this byte as a column? Printable bytes do; control codes and
// DEL do not, even though the driver draws them.
constexpr bool counts_as_column(std::uint8_t byte) {
  return byte >= 32 && byte != 127;
}

// The cursor is worked on in these locals during a write and stored back into
// the BIOS data whenever someone else may look at it.
struct Cursor {
  int row;
  int column;
};

Cursor load_cursor() {
  const Machine& m = machine();
  // The BIOS keeps it on the screen; hold it there anyway so that a stray
  // value can never send a write outside the buffer.
  return {m.cursor_row <= last_row ? m.cursor_row : last_row,
          m.cursor_column <= last_column ? m.cursor_column : last_column};
}

void store_cursor(const Cursor& cursor) {
  Machine& m = machine();
  m.cursor_row = static_cast<std::uint8_t>(cursor.row);
  m.cursor_column = static_cast<std::uint8_t>(cursor.column);
}

void next_row(Cursor& cursor) {
  if (cursor.row == last_row)
    scroll_up(driver.attribute);
  else
    ++cursor.row;
}

// After a glyph in the last column: wrap happens at once, so the bottom-right
// cell scrolls the screen; with wrap off the cursor stays on that column.
void after_last_column(Cursor& cursor) {
  if (driver.wrap) {
    cursor.column = 0;
    next_row(cursor);
  }
}

void draw(Cursor& cursor, std::uint8_t byte) {
  std::uint8_t* cell = machine().text_buffer + cell_offset(cursor.row, cursor.column);
  cell[0] = byte;
  cell[1] = driver.attribute;
  if (cursor.column < last_column)
    ++cursor.column;
  else
    after_last_column(cursor);
}

void ring_bell(const Cursor& cursor) {
  store_cursor(cursor);
  host::sound(bell_hz);
  host::delay(bell_ms);
  host::no_sound();
}

void clear_screen(Cursor& cursor, std::uint8_t attribute) {
  fill_screen(attribute);
  cursor = {0, 0};
}

// A count or position: 0 and a missing parameter both mean 1.
int count_parameter(std::size_t index) {
  const int value = index < driver.parameter_count ? driver.parameters[index] : 0;
  return value == 0 ? 1 : value;
}

constexpr std::uint16_t digit_scan_code(unsigned digit) {
  return static_cast<std::uint16_t>(digit == 0 ? 0x0B : digit + 1);
}

void type_key(std::uint16_t scan_code, std::uint8_t character) {
  push_key(static_cast<std::uint16_t>(scan_code << 8 | character));
}

void type_two_digits(int value) {
  const unsigned tens = static_cast<unsigned>(value / 10 % 10);
  const unsigned ones = static_cast<unsigned>(value % 10);
  type_key(digit_scan_code(tens), static_cast<std::uint8_t>('0' + tens));
  type_key(digit_scan_code(ones), static_cast<std::uint8_t>('0' + ones));
}

// The cursor report arrives as if typed: ESC [ row ; column R CR.
void report_cursor(const Cursor& cursor) {
  type_key(0x01, escape);
  type_key(0x1A, '[');
  type_two_digits(cursor.row + 1);
  type_key(0x27, ';');
  type_two_digits(cursor.column + 1);
  type_key(0x13, 'R');
  type_key(0x1C, '\r');
}

void set_attribute(std::uint8_t parameter) {
  // The colour numbers of the sequences run in ANSI order, the adapter's in RGB.
  static constexpr std::uint8_t ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::uint8_t mask = 0xFF;
  std::uint8_t value = 0;
  switch (parameter) {
    case 0:
      mask = 0x00;
      value = 0x07;
      break;
    case 1:
      value = 0x08;
      break;
    case 4:
      mask = 0xF8;
      value = 0x01;
      break;
    case 5:
      value = 0x80;
      break;
    case 7:
      mask = 0xF8;
      value = 0x70;
      break;
    case 8:
      mask = 0x88;
      break;
    default:
      if (parameter >= 30 && parameter <= 37) {
        mask = 0xF8;
        value = ansi_to_pc[parameter - 30];
      } else if (parameter >= 40 && parameter <= 47) {
        mask = 0x8F;
        value = static_cast<std::uint8_t>(ansi_to_pc[parameter - 40] << 4);
      } else {
        return;
      }
      break;
  }
  driver.attribute = static_cast<std::uint8_t>((driver.attribute & mask) | value);
}

void set_mode(Cursor& cursor, std::uint8_t parameter, bool on) {
  if (parameter == 7) {
    driver.wrap = on;
  } else if (parameter <= 6 || (parameter >= 13 && parameter <= 19)) {
    // Setting a video mode: only 80x25 text exists, so what remains of it is
    // the BIOS's clear screen in light grey and the cursor home.
    clear_screen(cursor, power_on_attribute);
  }
}

// The final byte of a sequence; false when it is no command of the driver.
bool run_command(Cursor& cursor, std::uint8_t final_byte) {
  switch (final_byte) {
    case 'H':
    case 'f': {
      const int row = count_parameter(0);
      const int column = count_parameter(1);
      if (row > screen_rows)
        break;
      cursor = {row - 1, (column > screen_columns ? screen_columns : column) - 1};
      break;
    }
    case 'A':
      cursor.row -= count_parameter(0);
      if (cursor.row < 0)
        cursor.row = 0;
      break;
    case 'B':
      cursor.row += count_parameter(0);
      if (cursor.row > last_row)
        cursor.row = last_row;
      break;
    case 'C':
      cursor.column += count_parameter(0);
      if (cursor.column > last_column)
        cursor.column = last_column;
      break;
    case 'D':
      cursor.column -= count_parameter(0);
      if (cursor.column < 0)
        cursor.column = 0;
      break;
    case 's':
      driver.saved_row = static_cast<std::uint8_t>(cursor.row);
      driver.saved_column = static_cast<std::uint8_t>(cursor.column);
      break;
    case 'u':
      cursor = {driver.saved_row, driver.saved_column};
      break;
    case 'J':
      clear_screen(cursor, driver.attribute);
      break;
    case 'K':
      for (int column = cursor.column; column < screen_columns; ++column)
        put_cell(cursor.row, column, ' ', driver.attribute);
      break;
    case 'm':
      for (std::size_t i = 0; i < driver.parameter_count; ++i)
        set_attribute(driver.parameters[i]);
      break;
    case 'n':
      report_cursor(cursor);
      break;
    case 'h':
    case 'l':
      for (std::size_t i = 0; i < driver.parameter_count; ++i)
        set_mode(cursor, driver.parameters[i], final_byte == 'h');
      break;
    case 'p':
      break;
    default:
      return false;
  }
  return true;
}

void begin_sequence() {
  driver.parse = Parse::sequence;
  // A sequence always has a first parameter: a missing one is a 0.
  driver.parameters[0] = 0;
  driver.parameter_count = 1;
  driver.parameter_dropped = false;
}

// Reads parameter bytes from `p` on, up to the final byte or the end of the
// write. Works on locals: the cell stores elsewhere may alias any byte.
const std::uint8_t* read_parameters(const std::uint8_t* p, const std::uint8_t* end) {
  std::size_t index = driver.parameter_count - 1;
  unsigned value = driver.parameters[index];
  bool dropped = driver.parameter_dropped;
  const std::uint8_t* const start = p;
  for (; p != end; ++p) {
    const std::uint8_t byte = *p;
    const unsigned digit = static_cast<unsigned>(byte) - '0';
    if (digit <= 9) {
      value = (value * 10 + digit) & 0xFF;
    } else if (byte == ';') {
      if (!dropped)
        driver.parameters[index] = static_cast<std::uint8_t>(value);
      if (index + 1 < max_parameters) {
        ++index;
      } else {
        dropped = true;  // the rest are read and thrown away
      }
      value = 0;
    } else if (byte != '=' && byte != '?') {
      break;
    }
  }
  if (!dropped)
    driver.parameters[index] = static_cast<std::uint8_t>(value);
  driver.parameter_count = index + 1;
  driver.parameter_dropped = dropped;
  // Every parameter byte is printable, so DOS counts each one.
  driver.dos_column += static_cast<unsigned>(p - start);
  return p;
}

// The final byte of a sequence.
void sequence_final(Cursor& cursor, std::uint8_t byte) {
  driver.parse = Parse::ground;
  if (!run_command(cursor, byte))
    draw(cursor, byte);
}

// One byte handed on by DOS to the driver.
void driver_byte(Cursor& cursor, std::uint8_t byte) {
  switch (driver.parse) {
    case Parse::sequence:
      // Parameter bytes never get here: read_parameters takes them in runs,
      // so this is the final byte (or a space of a tab).
      sequence_final(cursor, byte);
      return;
    case Parse::after_escape:
      driver.parse = Parse::ground;
      if (byte == '[') {
        begin_sequence();
        return;
      }
      break;  // the ESC is dropped and this byte taken as it is
    case Parse::ground:
      break;
  }
  switch (kinds[byte]) {
    case carriage_return:
      cursor.column = 0;
      break;
    case line_feed:
      next_row(cursor);
      break;
    case backspace:
      if (cursor.column > 0)
        --cursor.column;
      break;
    case bell:
      ring_bell(cursor);
      break;
    case esc:
      driver.parse = Parse::after_escape;
      break;
    case glyph:
    case tab:
    case eof:
      draw(cursor, byte);
      break;
  }
}

// Draws the run of plain glyphs from `p` on, and answers where it stopped.
const std::uint8_t* draw_glyphs(Cursor& cursor, const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t attribute = driver.attribute;
  unsigned dos_column = driver.dos_column;
  std::uint8_t* cell = machine().text_buffer + cell_offset(cursor.row, cursor.column);
  int column = cursor.column;
  while (p != end) {
    const std::uint8_t byte = *p;
    if (kinds[byte] != glyph)
      break;
    ++p;
    dos_column += counts_as_column(byte);
    cell[0] = byte;
    cell[1] = attribute;
    if (column < last_column) {
      ++column;
      cell += 2;
      continue;
    }
    cursor.column = last_column;
    after_last_column(cursor);
    column = cursor.column;
    cell = machine().text_buffer + cell_offset(cursor.row, column);
  }
  cursor.column = column;
  driver.dos_column = dos_column;
  return p;
}

}  // namespace

void ansi_console_write(const std::uint8_t* bytes, std::size_t count) {
  if (bytes == nullptr)
    return;
  Cursor cursor = load_cursor();
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + count;
  while (p != end) {
    if (driver.parse == Parse::sequence) {
      p = read_parameters(p, end);
      if (p == end)
        break;
      // A final that DOS passes on unchanged and counts goes straight in;
      // the others take the general path below.
      if (*p >= 32) {
        driver.dos_column += counts_as_column(*p);
        sequence_final(cursor, *p++);
        continue;
      }
    } else if (driver.parse == Parse::ground) {
      if (kinds[*p] == glyph) {
        p = draw_glyphs(cursor, p, end);
        continue;
      }
      if (*p == escape && end - p >= 2 && p[1] == '[') {
        driver.dos_column += 1;  // the "[" counts, the ESC does not
        begin_sequence();
        p += 2;
        continue;
      }
    }
    const std::uint8_t byte = *p++;
    switch (byte) {
      case end_of_file:
        store_cursor(cursor);
        return;
      case '\t':
        // DOS expands the tab itself, so the driver only ever sees spaces.
        do {
          ++driver.dos_column;
          driver_byte(cursor, ' ');
        } while (driver.dos_column % tab_width != 0);
        continue;
      case '\r':
        driver.dos_column = 0;
        break;
      case '\b':
        if (driver.dos_column > 0)
          --driver.dos_column;
        break;
      default:
        driver.dos_column += counts_as_column(byte);
        break;
    }
    driver_byte(cursor, byte);
  }
  store_cursor(cursor);
}

std::uint8_t ansi_console_attribute() {
  return driver.attribute;
}

void ansi_console_reset() {
  driver = Driver{};
}

}  // namespace pc
