#include "pc/speaker.h"

#include <cstdint>

#include "host/host.h"

namespace pc {
namespace {

constexpr std::uint16_t beep_hz = 896;
constexpr std::uint32_t beep_ms = 125;

}  // namespace

void beep() {
  host::sound(beep_hz);
  host::delay(beep_ms);
  host::no_sound();
}

}  // namespace pc
