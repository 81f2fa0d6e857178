#include "host/tty/blink_clock.h"

namespace host::tty {
namespace {

constexpr std::uint64_t blink_frames = 16;
constexpr std::uint64_t frames_per_second = 70;

std::uint64_t blink_frame(std::uint64_t ms) {
  return ms * frames_per_second / 1000;
}

}  // namespace

bool blink_hidden_at(std::uint64_t ms) {
  return (blink_frame(ms) / blink_frames) % 2 == 1;
}

int ms_to_next_blink(std::uint64_t ms) {
  const std::uint64_t next_phase = (blink_frame(ms) / blink_frames + 1) * blink_frames;
  const std::uint64_t at = (next_phase * 1000 + frames_per_second - 1) / frames_per_second;
  return at > ms ? static_cast<int>(at - ms) : 1;
}

}  // namespace host::tty
