// The ANSI console in two layers, as DOS stacks them. DOS's own character
// output keeps the end-of-file byte and the tabs for itself (it expands a tab
// by its own column count) and hands the other bytes on to the ANSI driver:
// one loop over the bytes in the parser's states, which draws runs of text
// whole and hands each complete escape sequence to the command of its final
// byte. The same driver draws on the PC's screen and on a canvas.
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
constexpr unsigned tab_width = 8;
constexpr std::size_t max_parameters = AnsiDriverState::max_parameters;
using State = AnsiDriverState::Parse;

AnsiDriverState screen_driver;

// Where a write draws and with what driver. The cursor is worked on here
// during a write and stored back where it lives (the BIOS data, or the
// canvas) whenever someone else may look at it.
struct Pen {
  int row;
  int column;
  AnsiDriverState& driver;
  std::uint8_t* cells;
  int columns;
  int rows;
  AnsiCanvas* canvas;  // nullptr on the PC's own screen

  int last_row() const { return rows - 1; }
  int last_column() const { return columns - 1; }
  std::uint8_t* cell(int at_row, int at_column) const {
    return cells + (static_cast<std::size_t>(at_row) * static_cast<std::size_t>(columns) +
                    static_cast<std::size_t>(at_column)) *
                       2;
  }
};

Pen screen_pen() {
  const Machine& m = machine();
  // The BIOS keeps it on the screen; hold it there anyway so that a stray
  // value can never send a write outside the buffer.
  return {std::min<int>(m.cursor_row, screen_rows - 1),
          std::min<int>(m.cursor_column, screen_columns - 1),
          screen_driver,
          machine().text_buffer,
          screen_columns,
          screen_rows,
          nullptr};
}

void store_cursor(const Pen& pen) {
  if (pen.canvas != nullptr) {
    pen.canvas->cursor_row = pen.row;
    pen.canvas->cursor_column = pen.column;
    return;
  }
  Machine& m = machine();
  m.cursor_row = static_cast<std::uint8_t>(pen.row);
  m.cursor_column = static_cast<std::uint8_t>(pen.column);
}

// A canvas counts the rows it has been drawn on.
void reach(const Pen& pen) {
  if (pen.canvas == nullptr)
    return;
  pen.canvas->rows_reached = std::max(pen.canvas->rows_reached, pen.row + 1);
  pen.canvas->rows_to_clear = std::max(pen.canvas->rows_to_clear, pen.row + 1);
}

void put(const Pen& pen, int column, std::uint8_t character) {
  std::uint8_t* cell = pen.cell(pen.row, column);
  cell[0] = character;
  cell[1] = pen.driver.attribute;
}

void fill_rows(const Pen& pen, int count, std::uint8_t attribute) {
  std::uint8_t* cell = pen.cells;
  for (std::size_t i = 0;
       i < static_cast<std::size_t>(count) * static_cast<std::size_t>(pen.columns);
       ++i, cell += 2) {
    cell[0] = ' ';
    cell[1] = attribute;
  }
}

// ---- What the driver does with a byte outside a sequence.

// The screen scrolls at its bottom row; a canvas is full there.
void next_row(Pen& pen) {
  if (pen.row < pen.last_row()) {
    ++pen.row;
  } else if (pen.canvas != nullptr) {
    pen.canvas->overflowed = true;
  } else {
    scroll_up(pen.driver.attribute);
  }
}

// After a glyph: the next column; on the last one wrap happens at once, so the
// bottom-right cell scrolls the screen, and with wrap off the cursor stays.
void step(Pen& pen) {
  if (pen.column < pen.last_column()) {
    ++pen.column;
  } else if (pen.driver.wrap) {
    pen.column = 0;
    next_row(pen);
  }
}

void draw(Pen& pen, std::uint8_t byte) {
  reach(pen);
  put(pen, pen.column, byte);
  step(pen);
}

void carriage_return(Pen& pen) {
  pen.column = 0;
}

void line_feed(Pen& pen) {
  next_row(pen);
}

void backspace(Pen& pen) {
  if (pen.column > 0)
    --pen.column;
}

void ring_bell(Pen& pen) {
  if (pen.canvas != nullptr)
    return;
  store_cursor(pen);  // the screen is shown while it sounds
  beep();
}

using Control = void (*)(Pen&);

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
const std::uint8_t* draw_text(Pen& pen, const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t attribute = pen.driver.attribute;
  const int last_column = pen.last_column();
  int column = pen.column;
  std::uint8_t* cell = pen.cell(pen.row, column);
  if (p != end && is_text[*p])
    reach(pen);
  for (; p != end && is_text[*p]; ++p) {
    cell[0] = *p;
    cell[1] = attribute;
    if (column < last_column) {
      ++column;
      cell += 2;
    } else {
      pen.column = column;
      step(pen);
      column = pen.column;
      cell = pen.cell(pen.row, column);
      reach(pen);
    }
  }
  pen.column = column;
  return p;
}

// ---- The commands, one for each final byte the driver knows.

// A count or position: 0 and a missing parameter both mean 1.
int count_parameter(const AnsiDriverState& sequence, std::size_t index) {
  const int value = index < sequence.count ? sequence.values[index] : 0;
  return value == 0 ? 1 : value;
}

// The screen is cleared whole; a canvas only as far as it has been drawn on
// since its last clear, and at least a screen's worth, and not at all when
// that clear left it so, so that a clear costs what it clears.
void clear_and_home(Pen& pen, std::uint8_t attribute) {
  AnsiCanvas* const canvas = pen.canvas;
  if (canvas == nullptr) {
    fill_rows(pen, pen.rows, attribute);
  } else if (canvas->rows_to_clear > 0 || canvas->blank_attribute != attribute) {
    fill_rows(pen, std::min(pen.rows, std::max(canvas->rows_to_clear, screen_rows)), attribute);
    canvas->rows_to_clear = 0;
    canvas->rows_reached = 0;
    canvas->blank_attribute = attribute;
  }
  pen.row = 0;
  pen.column = 0;
}

// A row beyond the screen makes the whole command do nothing.
void move_to(Pen& pen, const AnsiDriverState& sequence) {
  const int row = count_parameter(sequence, 0);
  const int column = count_parameter(sequence, 1);
  if (row <= pen.rows) {
    pen.row = row - 1;
    pen.column = std::min(column, pen.columns) - 1;
  }
}

void move_up(Pen& pen, const AnsiDriverState& sequence) {
  pen.row = std::max(pen.row - count_parameter(sequence, 0), 0);
}

void move_down(Pen& pen, const AnsiDriverState& sequence) {
  pen.row = std::min(pen.row + count_parameter(sequence, 0), pen.last_row());
}

// Never wraps.
void move_forward(Pen& pen, const AnsiDriverState& sequence) {
  pen.column = std::min(pen.column + count_parameter(sequence, 0), pen.last_column());
}

void move_back(Pen& pen, const AnsiDriverState& sequence) {
  pen.column = std::max(pen.column - count_parameter(sequence, 0), 0);
}

void save_cursor(Pen& pen, const AnsiDriverState&) {
  pen.driver.saved_row = pen.row;
  pen.driver.saved_column = pen.column;
}

void restore_cursor(Pen& pen, const AnsiDriverState&) {
  pen.row = pen.driver.saved_row;
  pen.column = pen.driver.saved_column;
}

// Whatever the parameter: the whole screen.
void erase_screen(Pen& pen, const AnsiDriverState&) {
  clear_and_home(pen, pen.driver.attribute);
}

// Whatever the parameter: from the cursor to the end of its row.
void erase_to_end_of_row(Pen& pen, const AnsiDriverState&) {
  reach(pen);
  for (int column = pen.column; column < pen.columns; ++column)
    put(pen, column, ' ');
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

void set_attributes(Pen& pen, const AnsiDriverState& sequence) {
  std::uint8_t attribute = pen.driver.attribute;
  for (std::size_t i = 0; i < sequence.count; ++i) {
    const AttributeChange change = attribute_changes[sequence.values[i]];
    attribute = static_cast<std::uint8_t>((attribute & change.mask) | change.value);
  }
  pen.driver.attribute = attribute;
}

// The cursor report arrives as if typed: ESC [ row ; column R CR, each
// number in two digits and counted from 1.
void report_cursor(Pen& pen, const AnsiDriverState&) {
  if (pen.canvas != nullptr)
    return;
  const auto tens = [](int n) { return static_cast<char>('0' + n / 10 % 10); };
  const auto ones = [](int n) { return static_cast<char>('0' + n % 10); };
  const int row = pen.row + 1;
  const int column = pen.column + 1;
  const char report[] = {'\x1b',       '[',          tens(row), ones(row), ';',
                         tens(column), ones(column), 'R',       '\r'};
  for (const char c : report)
    push_key(typed_key(c));
}

// ESC[h (on) and ESC[l (off), for each parameter.
template <bool on>
void set_modes(Pen& pen, const AnsiDriverState& sequence) {
  for (std::size_t i = 0; i < sequence.count; ++i) {
    const std::uint8_t mode = sequence.values[i];
    if (mode == 7) {
      pen.driver.wrap = on;
    } else if (mode <= 6 || (mode >= 13 && mode <= 19)) {
      // Setting a video mode: only 80x25 text exists, so what remains of it
      // is the BIOS's clear screen in light grey and the cursor home.
      clear_and_home(pen, power_on_attribute);
    }
  }
}

void reassign_keys(Pen&, const AnsiDriverState&) {}

using Command = void (*)(Pen&, const AnsiDriverState&);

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
void execute(Pen& pen, std::uint8_t final_byte) {
  if (const Command command = commands[final_byte])
    command(pen, pen.driver);
  else
    draw(pen, final_byte);
}

// ---- The parser.

// A sequence always has a first parameter: a missing one is a 0. The other
// slots are set as their parameters begin.
void begin_sequence(AnsiDriverState& sequence) {
  sequence.values[0] = 0;
  sequence.count = 1;
  sequence.dropped = false;
}

// Reads the run of parameter bytes from `p` on into the sequence, and answers
// where it stopped: at the final byte or the end of the run. A value is kept
// in one byte. Works on locals, since the stores to the sequence may alias any
// byte.
const std::uint8_t* read_parameters(AnsiDriverState& sequence, const std::uint8_t* p,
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
void drive(Pen& pen, const std::uint8_t* p, const std::uint8_t* const end) {
  State state = pen.driver.parse;
  while (p != end) {
    const std::uint8_t byte = *p;
    switch (state) {
      case State::after_escape:
        if (byte == '[') {
          begin_sequence(pen.driver);
          state = State::parameters;
          ++p;
          break;
        }
        state = State::ground;
        [[fallthrough]];  // the ESC is dropped and this byte taken as it is
      case State::ground:
        if (is_text[byte]) {
          p = draw_text(pen, p, end);
          break;
        }
        ++p;
        if (byte == escape)
          state = State::after_escape;
        else
          controls[byte](pen);
        break;
      case State::parameters:
        p = read_parameters(pen.driver, p, end);
        if (p != end) {
          state = State::ground;
          execute(pen, *p++);
        }
        break;
    }
  }
  pen.driver.parse = state;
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
const std::uint8_t* count_columns(AnsiDriverState& driver, const std::uint8_t* p,
                                  const std::uint8_t* end) {
  unsigned column = driver.dos_column;
  while (p != end && count_byte(column, *p))
    ++p;
  driver.dos_column = column;
  return p;
}

// Hands the bytes from `p` on to the driver, up to the first one DOS keeps
// for itself, and answers where it stopped.
const std::uint8_t* hand_on(Pen& pen, const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t* const stop = count_columns(pen.driver, p, end);
  drive(pen, p, stop);
  return stop;
}

// DOS expands a tab itself, so the driver sees spaces, up to the next tab stop.
void expand_tab(Pen& pen) {
  static constexpr std::uint8_t spaces[tab_width] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  hand_on(pen, spaces, spaces + (tab_width - pen.driver.dos_column % tab_width));
}

void write(Pen& pen, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* const end = bytes.data() + bytes.size();
  const std::uint8_t* p = hand_on(pen, bytes.data(), end);
  // Stopped at a tab, or at the end-of-file byte, which ends the write.
  while (p != end && *p == '\t') {
    expand_tab(pen);
    p = hand_on(pen, p + 1, end);
  }
  store_cursor(pen);
}

}  // namespace

void ansi_console_write(std::span<const std::uint8_t> bytes) {
  Pen pen = screen_pen();
  write(pen, bytes);
}

std::uint8_t ansi_console_attribute() {
  return screen_driver.attribute;
}

void ansi_console_reset() {
  screen_driver = AnsiDriverState{};
}

void ansi_canvas_reset(AnsiCanvas& canvas) {
  canvas.cursor_row = 0;
  canvas.cursor_column = 0;
  canvas.rows_reached = 0;
  canvas.rows_to_clear = 0;
  canvas.blank_attribute = power_on_attribute;
  canvas.overflowed = false;
  canvas.driver = AnsiDriverState{};
  Pen pen{0, 0, canvas.driver, canvas.cells, canvas.columns, canvas.rows, &canvas};
  fill_rows(pen, canvas.rows, power_on_attribute);
}

void ansi_canvas_write(AnsiCanvas& canvas, std::span<const std::uint8_t> bytes) {
  Pen pen{std::clamp(canvas.cursor_row, 0, canvas.rows - 1),
          std::clamp(canvas.cursor_column, 0, canvas.columns - 1),
          canvas.driver,
          canvas.cells,
          canvas.columns,
          canvas.rows,
          &canvas};
  write(pen, bytes);
}

}  // namespace pc
