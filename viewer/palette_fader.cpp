#include "palette_fader.h"

#include <cstring>

#include "crt/crt.h"

namespace viewer {
namespace {

std::uint8_t saved[palette_bytes];
std::uint8_t working[palette_bytes];
std::uint16_t saved_total;
std::uint16_t step_total;

constexpr std::uint16_t dac_count = 256;

// Interrupt 10h, function 10h: subfunction 17h reads and 12h sets a block of
// DAC registers, from register 0.
void dac_block(std::uint8_t subfunction, std::uint8_t* table) {
  pc::Registers regs{};
  regs.ax = static_cast<std::uint16_t>(0x1000 | subfunction);
  regs.bx = 0;
  regs.cx = dac_count;
  regs.address = table;
  crt::call_interrupt(0x10, regs);
}

void read_dac_block(std::uint8_t* table) {
  dac_block(0x17, table);
}
void write_dac_block(std::uint8_t* table) {
  dac_block(0x12, table);
}

}  // namespace

void clear_palette_fader() {
  std::memset(saved, 0, sizeof saved);
  std::memset(working, 0, sizeof working);
  saved_total = 0;
  step_total = 0;
}

void palette_init() {
  read_dac_block(saved);
  std::memcpy(working, saved, sizeof working);
  saved_total = 0;
  for (std::uint8_t component : saved)
    saved_total = static_cast<std::uint16_t>(saved_total + component);
}

void fade_out(std::uint16_t step_ms) {
  do {
    step_total = 0;
    for (std::size_t entry = 0; entry < dac_count; ++entry) {
      for (std::size_t component = 0; component < 3; ++component) {
        std::uint8_t& value = working[entry * 3 + component];
        if (value > 0)
          --value;
        step_total = static_cast<std::uint16_t>(step_total + value);
      }
    }
    write_dac_block(working);
    crt::console_delay(step_ms);
  } while (step_total != 0);
}

void fade_in(std::uint16_t step_ms) {
  while (true) {
    step_total = 0;
    for (std::size_t entry = 0; entry < dac_count; ++entry) {
      for (std::size_t component = 0; component < 3; ++component) {
        const std::size_t at = entry * 3 + component;
        if (working[at] < saved[at])
          ++working[at];
        step_total = static_cast<std::uint16_t>(step_total + working[at]);
      }
    }
    write_dac_block(working);
    crt::console_delay(step_ms);
    if (step_total == saved_total)
      break;
    if (crt::console_key_pressed())
      break;
  }
  write_dac_block(saved);
}

const std::uint8_t* saved_palette() {
  return saved;
}
const std::uint8_t* working_palette() {
  return working;
}
std::uint16_t saved_sum() {
  return saved_total;
}

}  // namespace viewer
