#include "host/tty/link/fade_ends.h"

#include <cstring>

namespace host::tty {
namespace {

bool same_image(const ScreenImage& a, const ScreenImage& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the images differ in no more than the phase of blinking, which
// turns with time whether the screen blinks or not, and is no step of a fade.
bool same_but_blink_phase(const ScreenImage& a, const ScreenImage& b) {
  return same_cells_and_cursor(a, b) && std::memcmp(a.rgb, b.rgb, sizeof a.rgb) == 0;
}

int brightness(const ScreenImage& image) {
  int sum = 0;
  for (const auto& colour : image.rgb)
    sum += colour[0] + colour[1] + colour[2];
  return sum;
}

}  // namespace

void fade_ends_reset(FadeEnds& ends) {
  ends.count = 0;
  ends.seen_any = false;
  ends.trend = 0;
}

void fade_ends_take(FadeEnds& ends, const ScreenImage& next, const ScreenImage& sent) {
  if (same_image(next, ends.seen))
    return;
  if (ends.seen_any && same_but_blink_phase(next, ends.seen)) {
    ends.seen = next;
    return;
  }
  const int step = brightness(next) - brightness(ends.seen);
  const int trend = !ends.seen_any ? 0 : step > 0 ? 1 : step < 0 ? -1 : 0;
  // What the terminal will have been sent by the time the seen image could go.
  const ScreenImage& before = ends.count > 0 ? ends.kept[ends.count - 1] : sent;
  if (ends.trend != 0 && trend != ends.trend && ends.count < FadeEnds::capacity &&
      !same_image(ends.seen, before))
    ends.kept[ends.count++] = ends.seen;
  ends.seen = next;
  ends.seen_any = true;
  ends.trend = trend;
}

const ScreenImage* fade_end_waiting(const FadeEnds& ends) {
  return ends.count > 0 ? &ends.kept[0] : nullptr;
}

void fade_end_sent(FadeEnds& ends) {
  if (ends.count == 0)
    return;
  --ends.count;
  std::memmove(ends.kept, ends.kept + 1,
               sizeof ends.kept[0] * static_cast<std::size_t>(ends.count));
}

}  // namespace host::tty
