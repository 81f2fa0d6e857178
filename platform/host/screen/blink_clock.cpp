#include "host/screen/blink_clock.h"

namespace host {
namespace {

constexpr std::uint64_t text_blink_frames = 16;
constexpr std::uint64_t cursor_blink_frames = 8;
constexpr std::uint64_t frames_per_second = 70;

std::uint64_t frame_at(std::uint64_t ms) {
  return ms * frames_per_second / 1000;
}

bool hidden_at(std::uint64_t ms, std::uint64_t frames) {
  return (frame_at(ms) / frames) % 2 == 1;
}

int ms_to_next_phase(std::uint64_t ms, std::uint64_t frames) {
  const std::uint64_t next_phase = (frame_at(ms) / frames + 1) * frames;
  const std::uint64_t at = (next_phase * 1000 + frames_per_second - 1) / frames_per_second;
  return at > ms ? static_cast<int>(at - ms) : 1;
}

}  // namespace

bool blink_hidden_at(std::uint64_t ms) {
  return hidden_at(ms, text_blink_frames);
}

int ms_to_next_blink(std::uint64_t ms) {
  return ms_to_next_phase(ms, text_blink_frames);
}

bool cursor_hidden_at(std::uint64_t ms) {
  return hidden_at(ms, cursor_blink_frames);
}

int ms_to_next_cursor_blink(std::uint64_t ms) {
  return ms_to_next_phase(ms, cursor_blink_frames);
}

}  // namespace host
