// The ANSI console in two layers, as DOS stacks them. DOS's own character
// output keeps the end-of-file byte and the tabs for itself (it expands a tab
// by its own column count) and hands the other bytes on to the ANSI driver:
// one loop over the bytes in the parser's states, which draws runs of text
// whole and hands each complete escape sequence to the command of its final
// byte.
#include "pc/ansi_console.h"

#include <algorithm>
#include <array>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"

namespace pc {
namespace {

constexpr std::uint8_t power_on_attribute = 0x07;
constexpr std::uint8_t end_of_file = 26;
constexpr std::uint8_t escape = 27;
constexpr int last_row = screen_rows - 1;
constexpr int last_column = screen_columns - 1;
constexpr unsigned tab_width = 8;
constexpr std::size_t max_parameters = 16;

// The parameters of the escape sequence being read, kept across writes.
struct Sequence {
  std::uint8_t values[max_parameters] = {};
  std::size_t count = 1;  // begun so far, 1 to max_parameters
  bool dropped = false;   // one beyond the last slot is being read
};

// The parser's states: text, just after an ESC, and inside ESC [.
enum class State : std::uint8_t { ground, after_escape, parameters };

struct Driver {
  std::uint8_t attribute = power_on_attribute;
  bool wrap = true;
  std::uint8_t saved_row = 0;
  std::uint8_t saved_column = 0;
  State state = State::ground;
  Sequence sequence;
};

Driver driver;

// DOS's own column count, kept only for tab stops; count_columns alone moves it.
unsigned dos_column = 0;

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
  return {std::min<int>(m.cursor_row, last_row), std::min<int>(m.cursor_column, last_column)};
}

void store_cursor(const Cursor& cursor) {
  Machine& m = machine();
  m.cursor_row = static_cast<std::uint8_t>(cursor.row);
  m.cursor_column = static_cast<std::uint8_t>(cursor.column);
}

// ---- What the driver does with a byte outside a sequence.

void next_row(Cursor& cursor) {
  if (cursor.row == last_row)
    scroll_up(driver.attribute);
  else
    ++cursor.row;
}

// After a glyph: the next column; on the last one wrap happens at once, so the
// bottom-right cell scrolls the screen, and with wrap off the cursor stays.
void step(Cursor& cursor) {
  if (cursor.column < last_column) {
    ++cursor.column;
  } else if (driver.wrap) {
    cursor.column = 0;
    next_row(cursor);
  }
}

void draw(Cursor& cursor, std::uint8_t byte) {
  put_cell(cursor.row, cursor.column, byte, driver.attribute);
  step(cursor);
}

void carriage_return(Cursor& cursor) {
  cursor.column = 0;
}

void line_feed(Cursor& cursor) {
  next_row(cursor);
}

void backspace(Cursor& cursor) {
  if (cursor.column > 0)
    --cursor.column;
}

void ring_bell(Cursor& cursor) {
  store_cursor(cursor);  // the screen is shown while it sounds
  beep();
}

using Control = void (*)(Cursor&);

// The bytes the driver acts on outside a sequence, ESC aside; it draws the others.
constexpr std::array<Control, 256> make_controls() {
  std::array<Control, 256> controls{};
  controls[7] = ring_bell;
  controls[8] = backspace;
  controls[10] = line_feed;
  controls[13] = carriage_return;
  return controls;
}
constexpr std::array<Control, 256> controls = make_controls();

// Text: the bytes the driver draws outside a sequence.
constexpr std::array<bool, 256> make_texts() {
  std::array<bool, 256> texts{};
  for (std::size_t byte = 0; byte < 256; ++byte)
    texts[byte] = controls[byte] == nullptr && byte != escape;
  return texts;
}
constexpr std::array<bool, 256> is_text = make_texts();

// Draws the run of text from `p` on, and answers where it stopped. Works on
// locals, since each store to a cell may alias any byte.
const std::uint8_t* draw_text(Cursor& cursor, const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t attribute = driver.attribute;
  std::uint8_t* const buffer = machine().text_buffer;
  int column = cursor.column;
  std::uint8_t* cell = buffer + cell_offset(cursor.row, column);
  for (; p != end && is_text[*p]; ++p) {
    cell[0] = *p;
    cell[1] = attribute;
    if (column < last_column) {
      ++column;
      cell += 2;
    } else {
      cursor.column = column;
      step(cursor);
      column = cursor.column;
      cell = buffer + cell_offset(cursor.row, column);
    }
  }
  cursor.column = column;
  return p;
}

// ---- The commands, one for each final byte the driver knows.

// A count or position: 0 and a missing parameter both mean 1.
int count_parameter(const Sequence& sequence, std::size_t index) {
  const int value = index < sequence.count ? sequence.values[index] : 0;
  return value == 0 ? 1 : value;
}

void clear_and_home(Cursor& cursor, std::uint8_t attribute) {
  fill_screen(attribute);
  cursor = {0, 0};
}

// A row beyond the screen makes the whole command do nothing.
void move_to(Cursor& cursor, const Sequence& sequence) {
  const int row = count_parameter(sequence, 0);
  const int column = count_parameter(sequence, 1);
  if (row <= screen_rows)
    cursor = {row - 1, std::min(column, screen_columns) - 1};
}

void move_up(Cursor& cursor, const Sequence& sequence) {
  cursor.row = std::max(cursor.row - count_parameter(sequence, 0), 0);
}

void move_down(Cursor& cursor, const Sequence& sequence) {
  cursor.row = std::min(cursor.row + count_parameter(sequence, 0), last_row);
}

// Never wraps.
void move_forward(Cursor& cursor, const Sequence& sequence) {
  cursor.column = std::min(cursor.column + count_parameter(sequence, 0), last_column);
}

void move_back(Cursor& cursor, const Sequence& sequence) {
  cursor.column = std::max(cursor.column - count_parameter(sequence, 0), 0);
}

void save_cursor(Cursor& cursor, const Sequence&) {
  driver.saved_row = static_cast<std::uint8_t>(cursor.row);
  driver.saved_column = static_cast<std::uint8_t>(cursor.column);
}

void restore_cursor(Cursor& cursor, const Sequence&) {
  cursor = {driver.saved_row, driver.saved_column};
}

// Whatever the parameter: the whole screen.
void erase_screen(Cursor& cursor, const Sequence&) {
  clear_and_home(cursor, driver.attribute);
}

// Whatever the parameter: from the cursor to the end of its row.
void erase_to_end_of_row(Cursor& cursor, const Sequence&) {
  for (int column = cursor.column; column < screen_columns; ++column)
    put_cell(cursor.row, column, ' ', driver.attribute);
}

// What a parameter of ESC[m does: attribute = (attribute AND mask) OR value.
struct AttributeChange {
  std::uint8_t mask;
  std::uint8_t value;
};

constexpr std::array<AttributeChange, 256> make_attribute_changes() {
  std::array<AttributeChange, 256> changes{};
  changes.fill({0xFF, 0x00});  // unknown values change nothing
  changes[0] = {0x00, 0x07};
  changes[1] = {0xFF, 0x08};
  changes[4] = {0xF8, 0x01};
  changes[5] = {0xFF, 0x80};
  changes[7] = {0xF8, 0x70};
  changes[8] = {0x88, 0x00};
  // The colour numbers of the sequences run in ANSI order, the adapter's in RGB.
  constexpr std::uint8_t ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (std::size_t colour = 0; colour < 8; ++colour) {
    changes[30 + colour] = {0xF8, ansi_to_pc[colour]};
    changes[40 + colour] = {0x8F, static_cast<std::uint8_t>(ansi_to_pc[colour] << 4)};
  }
  return changes;
}
constexpr std::array<AttributeChange, 256> attribute_changes = make_attribute_changes();

void set_attributes(Cursor&, const Sequence& sequence) {
  std::uint8_t attribute = driver.attribute;
  for (std::size_t i = 0; i < sequence.count; ++i) {
    const AttributeChange change = attribute_changes[sequence.values[i]];
    attribute = static_cast<std::uint8_t>((attribute & change.mask) | change.value);
  }
  driver.attribute = attribute;
}

// The cursor report arrives as if typed: ESC [ row ; column R CR, each
// number in two digits and counted from 1.
void report_cursor(Cursor& cursor, const Sequence&) {
  const auto tens = [](int n) { return static_cast<char>('0' + n / 10 % 10); };
  const auto ones = [](int n) { return static_cast<char>('0' + n % 10); };
  const int row = cursor.row + 1;
  const int column = cursor.column + 1;
  const char report[] = {'\x1b',       '[',          tens(row), ones(row), ';',
                         tens(column), ones(column), 'R',       '\r'};
  for (const char c : report)
    push_key(typed_key(c));
}

// ESC[h (on) and ESC[l (off), for each parameter.
template <bool on>
void set_modes(Cursor& cursor, const Sequence& sequence) {
  for (std::size_t i = 0; i < sequence.count; ++i) {
    const std::uint8_t mode = sequence.values[i];
    if (mode == 7) {
      driver.wrap = on;
    } else if (mode <= 6 || (mode >= 13 && mode <= 19)) {
      // Setting a video mode: only 80x25 text exists, so what remains of it
      // is the BIOS's clear screen in light grey and the cursor home.
      clear_and_home(cursor, power_on_attribute);
    }
  }
}

void reassign_keys(Cursor&, const Sequence&) {}

using Command = void (*)(Cursor&, const Sequence&);

constexpr std::array<Command, 256> make_commands() {
  std::array<Command, 256> commands{};
  commands['H'] = move_to;
  commands['f'] = move_to;
  commands['A'] = move_up;
  commands['B'] = move_down;
  commands['C'] = move_forward;
  commands['D'] = move_back;
  commands['s'] = save_cursor;
  commands['u'] = restore_cursor;
  commands['J'] = erase_screen;
  commands['K'] = erase_to_end_of_row;
  commands['m'] = set_attributes;
  commands['n'] = report_cursor;
  commands['h'] = set_modes<true>;
  commands['l'] = set_modes<false>;
  commands['p'] = reassign_keys;
  return commands;
}
constexpr std::array<Command, 256> commands = make_commands();

// A complete sequence: the command of its final byte, or, when the byte is no
// command, its glyph (and the parameters are dropped).
void execute(Cursor& cursor, std::uint8_t final_byte) {
  if (const Command command = commands[final_byte])
    command(cursor, driver.sequence);
  else
    draw(cursor, final_byte);
}

// ---- The parser.

// A sequence always has a first parameter: a missing one is a 0. The other
// slots are set as their parameters begin.
void begin_sequence(Sequence& sequence) {
  sequence.values[0] = 0;
  sequence.count = 1;
  sequence.dropped = false;
}

// Reads the run of parameter bytes from `p` on into the sequence, and answers
// where it stopped: at the final byte or the end of the run. A value is kept
// in one byte. Works on locals, since the stores to the sequence may alias any
// byte.
const std::uint8_t* read_parameters(Sequence& sequence, const std::uint8_t* p,
                                    const std::uint8_t* end) {
  std::size_t last = sequence.count - 1;
  std::uint8_t value = sequence.values[last];
  bool dropped = sequence.dropped;
  for (; p != end; ++p) {
    const std::uint8_t byte = *p;
    if (byte >= '0' && byte <= '9') {
      value = static_cast<std::uint8_t>(value * 10 + (byte - '0'));
    } else if (byte == ';') {
      if (!dropped)
        sequence.values[last] = value;
      if (last + 1 < max_parameters)
        ++last;
      else
        dropped = true;  // the rest are read and thrown away
      value = 0;
    } else if (byte != '=' && byte != '?') {
      break;
    }
  }
  if (!dropped)
    sequence.values[last] = value;
  sequence.count = last + 1;
  sequence.dropped = dropped;
  return p;
}

// The driver: every byte DOS hands on goes through this loop, in the state the
// bytes before left. Text is drawn in whole runs; a complete sequence goes to
// the executor.
void drive(Cursor& cursor, const std::uint8_t* p, const std::uint8_t* const end) {
  State state = driver.state;
  Sequence& sequence = driver.sequence;
  while (p != end) {
    const std::uint8_t byte = *p;
    switch (state) {
      case State::after_escape:
        if (byte == '[') {
          begin_sequence(sequence);
          state = State::parameters;
          ++p;
          break;
        }
        state = State::ground;
        [[fallthrough]];  // the ESC is dropped and this byte taken as it is
      case State::ground:
        if (is_text[byte]) {
          p = draw_text(cursor, p, end);
          break;
        }
        ++p;
        if (byte == escape)
          state = State::after_escape;
        else
          controls[byte](cursor);
        break;
      case State::parameters:
        p = read_parameters(sequence, p, end);
        if (p != end) {
          state = State::ground;
          execute(cursor, *p++);
        }
        break;
    }
  }
  driver.state = state;
}

// ---- DOS's character output.

// What DOS does with a byte before the driver sees it: it hands the byte on
// and counts it as a column when printable (control codes and DEL are not);
// a carriage return starts the count again and a backspace takes one off.
// It keeps the end-of-file byte and the tab for itself.
constexpr bool counts_as_column(std::uint8_t byte) {
  return byte >= 32 && byte != 127;
}

// One byte into the count; false for a byte DOS keeps for itself.
bool count_byte(unsigned& column, std::uint8_t byte) {
  if (byte == '\r')
    column = 0;
  else if (byte == '\b')
    column -= column > 0 ? 1 : 0;
  else if (byte == '\t' || byte == end_of_file)
    return false;
  else
    column += counts_as_column(byte);
  return true;
}

// Counts the bytes from `p` on up to the first one DOS keeps for itself, and
// answers where it stopped.
const std::uint8_t* count_columns(const std::uint8_t* p, const std::uint8_t* end) {
  unsigned column = dos_column;
  while (p != end && count_byte(column, *p))
    ++p;
  dos_column = column;
  return p;
}

// Hands the bytes from `p` on to the driver, up to the first one DOS keeps
// for itself, and answers where it stopped.
const std::uint8_t* hand_on(Cursor& cursor, const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t* const stop = count_columns(p, end);
  drive(cursor, p, stop);
  return stop;
}

// DOS expands a tab itself, so the driver sees spaces, up to the next tab stop.
void expand_tab(Cursor& cursor) {
  static constexpr std::uint8_t spaces[tab_width] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  hand_on(cursor, spaces, spaces + (tab_width - dos_column % tab_width));
}

}  // namespace

void ansi_console_write(std::span<const std::uint8_t> bytes) {
  Cursor cursor = load_cursor();
  const std::uint8_t* const end = bytes.data() + bytes.size();
  const std::uint8_t* p = hand_on(cursor, bytes.data(), end);
  // Stopped at a tab, or at the end-of-file byte, which ends the write.
  while (p != end && *p == '\t') {
    expand_tab(cursor);
    p = hand_on(cursor, p + 1, end);
  }
  store_cursor(cursor);
}

std::uint8_t ansi_console_attribute() {
  return driver.attribute;
}

void ansi_console_reset() {
  driver = Driver{};
  dos_column = 0;
}

}  // namespace pc
