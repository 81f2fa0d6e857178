// Feeds arbitrary bytes to the ANSI console in writes of varying length and
// checks that the driver keeps the cursor on the screen and writes nothing of
// the machine but the text buffer, the cursor and the keyboard, whatever it
// is sent.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::scripted::reset();
  // Every bell lets virtual time pass; a long input of bells is no hang.
  host::scripted::set_time_limit(std::numeric_limits<std::uint64_t>::max());
  pc::power_on();
  const Untouched before = untouched_now();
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
    offset += length;
    // Cursor reports pile up in the keyboard buffer; nobody reads them here.
    pc::clear_keys();
  }
  return 0;
}
