#include "reader/piece_reader.h"

#include <algorithm>
#include <cstddef>

#include "crt/crt.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "piece_display.h"
#include "reader/canvas_window.h"
#include "reader/piece_canvas.h"
#include "reader/sauce_panel.h"
#include "sauce/sauce.h"

namespace viewer::reader {
namespace {

long piece_pace = line_pace;

// At a modem's rate the screen is shown this often, with what came meanwhile.
constexpr std::uint32_t rate_tick_ms = 20;
// What is drawn at once comes in blocks of this many bytes, a look at the
// keyboard between them.
constexpr std::size_t at_once_block = 64 * 1024;
constexpr unsigned bits_a_byte = 10;  // with its start and stop bits
constexpr std::uint16_t hidden_cursor = 0x2000;
constexpr std::uint8_t key_sauce = 'S';

struct Piece {
  PieceKind kind;
  int width;  // 0 when not known
  std::span<const std::uint8_t> content;
};

bool ends_with_bin(std::string_view name) {
  constexpr std::string_view extension = ".BIN";
  if (name.size() < extension.size())
    return false;
  const std::string_view end = name.substr(name.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
    return crt::upper_case(static_cast<std::uint8_t>(a)) == static_cast<std::uint8_t>(b);
  });
}

// Binary text where SAUCE says so, or where it says nothing of the data and
// the name ends in .BIN; there a character 26 is a cell's byte like any
// other. Text ends at its first character 26, as DOS reads text.
Piece piece_of(const sauce::SauceRecord& record, std::span<const std::uint8_t> file,
               std::string_view name) {
  const bool binary = record.data_type == sauce::data_type_binary_text ||
                      (record.data_type != sauce::data_type_character && ends_with_bin(name));
  if (binary)
    return {PieceKind::binary, record.width,
            record.present ? file.first(record.content_length) : file};
  const std::span<const std::uint8_t> text = file.first(record.content_length);
  const auto end = std::find(text.begin(), text.end(), sauce::eof_byte);
  return {PieceKind::text, record.width, text.first(static_cast<std::size_t>(end - text.begin()))};
}

// Where the next paced step ends: after the next line (a binary row), or
// after what a modem's rate brings by `elapsed_ms`.
std::size_t step_end(const Piece& piece, std::size_t at, std::uint64_t elapsed_ms) {
  const std::size_t size = piece.content.size();
  if (piece_pace > 0) {
    const std::uint64_t due =
        elapsed_ms * static_cast<std::uint64_t>(piece_pace) / (bits_a_byte * 1000);
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::min<std::uint64_t>(due, size)), at,
                                   size);
  }
  if (piece.kind == PieceKind::binary) {
    const std::size_t row = 2 * static_cast<std::size_t>(std::max(piece.width, narrowest_canvas));
    return std::min(at + row - at % row, size);
  }
  // A line longer than a block comes in a block a step.
  const std::span<const std::uint8_t> ahead =
      piece.content.subspan(at, std::min(size - at, at_once_block));
  const auto line_end = std::find(ahead.begin(), ahead.end(), '\n');
  const auto taken = static_cast<std::size_t>(line_end - ahead.begin());
  return at + (line_end == ahead.end() ? taken : taken + 1);
}

// The piece comes in, the window following its last row; a key shows the
// rest at once, drawn a block at a time so that Esc still answers whatever
// the piece holds. False when Esc was pressed.
bool pace_in(const Piece& piece, CanvasWindow& window) {
  const std::uint32_t pause = piece_pace > 0 ? rate_tick_ms : line_pause_ms;
  bool at_once = piece_pace == 0;
  std::uint64_t elapsed_ms = 0;
  std::size_t at = 0;
  while (at < piece.content.size() && !canvas_cut()) {
    if (crt::console_key_pressed() && pc::key_waiting() &&
        (!at_once || pc::peek_key() == pc::key::escape)) {
      if (pc::take_key() == pc::key::escape)
        return false;
      at_once = true;
    }
    const std::size_t next = at_once ? std::min(at + at_once_block, piece.content.size())
                                     : step_end(piece, at, elapsed_ms);
    canvas_draw(piece.content, at, next);
    at = next;
    window.top = last_top();
    if (!at_once) {
      show_window(window);
      crt::console_delay(static_cast<std::uint16_t>(pause));
      elapsed_ms += pause;
    }
  }
  return true;
}

bool is_leave_key(std::uint16_t key) {
  return key == pc::key::escape || pc::character_of(key) == pc::character_of(pc::key::enter);
}

void read_through(const Piece& piece, const sauce::SauceRecord& record,
                  std::span<const std::uint8_t> file, std::string_view name, CanvasWindow& window) {
  for (;;) {
    show_window(window);
    const std::uint16_t key = pc::wait_key();
    if (is_leave_key(key))
      return;
    if (crt::upper_case(pc::character_of(key)) == key_sauce) {
      show_sauce_panel(record, file, piece.content.size(), name);
      pc::wait_key();
      continue;
    }
    move_window(window, key);
  }
}

// The adapter as the piece asks: no cursor over it, and bit 7 a bright
// background where SAUCE says iCE colours; put back as it was afterwards.
struct AdapterState {
  std::uint16_t cursor_shape;
  bool blink_enabled;
};

void set_blink(bool enabled) {
  pc::Registers regs{0x1003, static_cast<std::uint16_t>(enabled ? 1 : 0), 0, 0, 0, nullptr};
  crt::call_interrupt(0x10, regs);
}

void set_cursor_shape(std::uint16_t shape) {
  pc::Registers regs{0x0100, 0, shape, 0, 0, nullptr};
  crt::call_interrupt(0x10, regs);
}

AdapterState take_adapter(bool ice_colours) {
  pc::Registers regs{0x0300, 0, 0, 0, 0, nullptr};
  crt::call_interrupt(0x10, regs);
  const AdapterState before{regs.cx, pc::machine().blink_enabled};
  set_cursor_shape(hidden_cursor);
  if (ice_colours)
    set_blink(false);
  return before;
}

void give_adapter_back(const AdapterState& before) {
  set_blink(before.blink_enabled);
  set_cursor_shape(before.cursor_shape);
}

}  // namespace

void set_piece_pace(long baud) {
  piece_pace = baud;
}

void read_piece_whole(std::span<const std::uint8_t> file, std::string_view name) {
  const sauce::SauceRecord record = sauce::read_sauce(file);
  const Piece piece = piece_of(record, file, name);
  canvas_start(piece.kind, piece.width);
  const AdapterState before = take_adapter(record.ice_colours);
  CanvasWindow window;
  if (pace_in(piece, window))
    read_through(piece, record, file, name, window);
  give_adapter_back(before);
}

}  // namespace viewer::reader
