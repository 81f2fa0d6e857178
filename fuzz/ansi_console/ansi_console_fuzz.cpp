// Feeds arbitrary bytes to the ANSI console in writes of varying length and
// checks that the driver keeps the cursor on the screen and writes nothing of
// the machine but the text buffer, the cursor and the keyboard, whatever it
// is sent. The same writes go to a canvas of another size, which must keep
// its cursor and its rows on it, write nothing around its cells and type no
// key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/scripted/scripted_host.h"
#include "pc/ansi_console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace {

// What the driver never writes. The sanitizer sees no overrun of the text
// buffer into the fields behind it in the same structure; these copies do.
struct Untouched {
  std::uint16_t cursor_shape;
  std::uint8_t attribute_palette[16];
  pc::DacRegister dac[pc::dac_registers];
};

Untouched untouched_now() {
  const pc::Machine& m = pc::machine();
  Untouched u{};
  u.cursor_shape = m.cursor_shape;
  std::memcpy(u.attribute_palette, m.attribute_palette, sizeof u.attribute_palette);
  std::memcpy(u.dac, m.dac, sizeof u.dac);
  return u;
}

void check_machine(const Untouched& before) {
  const pc::Machine& m = pc::machine();
  if (m.cursor_row >= pc::screen_rows || m.cursor_column >= pc::screen_columns)
    std::abort();
  const Untouched now = untouched_now();
  if (now.cursor_shape != before.cursor_shape ||
      std::memcmp(now.attribute_palette, before.attribute_palette, sizeof now.attribute_palette) !=
          0 ||
      std::memcmp(now.dac, before.dac, sizeof now.dac) != 0)
    std::abort();
}

// The canvas's cells between two guards that no write may change.
constexpr int canvas_columns = 96;
constexpr int canvas_rows = 30;
constexpr std::size_t guard_size = 64;
constexpr std::uint8_t guard_byte = 0xA5;
std::uint8_t canvas_memory[guard_size + canvas_columns * canvas_rows * 2 + guard_size];
pc::AnsiCanvas canvas;

void start_canvas() {
  std::memset(canvas_memory, guard_byte, sizeof canvas_memory);
  canvas.cells = canvas_memory + guard_size;
  canvas.columns = canvas_columns;
  canvas.rows = canvas_rows;
  pc::ansi_canvas_reset(canvas);
}

void write_canvas(const std::uint8_t* data, std::size_t length) {
  const bool keys_before = pc::key_waiting();
  pc::ansi_canvas_write(canvas, {data, length});
  if (canvas.cursor_row < 0 || canvas.cursor_row >= canvas_rows || canvas.cursor_column < 0 ||
      canvas.cursor_column >= canvas_columns || canvas.rows_reached > canvas_rows ||
      pc::key_waiting() != keys_before)
    std::abort();
  for (std::size_t i = 0; i < guard_size; ++i) {
    if (canvas_memory[i] != guard_byte || canvas_memory[sizeof canvas_memory - 1 - i] != guard_byte)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::scripted::reset();
  // Every bell lets virtual time pass; a long input of bells is no hang.
  host::scripted::set_time_limit(std::numeric_limits<std::uint64_t>::max());
  pc::power_on();
  const Untouched before = untouched_now();
  start_canvas();
  if (size == 0)
    return 0;
  // The first byte seeds the lengths of the writes, so that the fuzzer can
  // cut sequences at every place.
  std::uint32_t state = data[0] * 2654435761u + 1;
  std::size_t offset = 1;
  while (offset < size) {
    state = state * 1103515245u + 12345u;
    std::size_t length = (state >> 16) % 64 + 1;
    if (length > size - offset)
      length = size - offset;
    pc::ansi_console_write({data + offset, length});
    check_machine(before);
    // Cursor reports pile up in the keyboard buffer; nobody reads them here.
    pc::clear_keys();
    write_canvas(data + offset, length);
    offset += length;
  }
  return 0;
}
