#include "host/tty/link/fade_steps.h"

#include <cstring>

namespace host::tty {
namespace {

int at(const FadeSteps& steps, int k) {
  return (steps.first + k) % FadeSteps::capacity;
}

}  // namespace

void fade_steps_reset(FadeSteps& steps) {
  steps.first = 0;
  steps.count = 0;
  steps.sent_us = 0;
  steps.sent_at_us = 0;
}

bool fade_steps_keep(FadeSteps& steps, const std::uint8_t (&rgb)[16][3], std::uint64_t now_us) {
  if (steps.count == FadeSteps::capacity ||
      (steps.count > 0 && now_us - steps.at_us[steps.first] > fade_steps_lag_us)) {
    fade_steps_reset(steps);
    return false;
  }
  const int k = at(steps, steps.count);
  std::memcpy(steps.rgb[k], rgb, sizeof rgb);
  steps.at_us[k] = now_us;
  ++steps.count;
  return true;
}

bool fade_steps_amend_newest(FadeSteps& steps, const std::uint8_t (&rgb)[16][3]) {
  if (steps.count == 0)
    return false;
  std::memcpy(steps.rgb[at(steps, steps.count - 1)], rgb, sizeof rgb);
  return true;
}

const std::uint8_t (*fade_steps_newest(const FadeSteps& steps))[3] {
  return steps.count > 0 ? steps.rgb[at(steps, steps.count - 1)] : nullptr;
}

const std::uint8_t (*fade_steps_oldest(const FadeSteps& steps))[3] {
  return steps.count > 0 ? steps.rgb[steps.first] : nullptr;
}

std::uint64_t fade_steps_due_us(const FadeSteps& steps) {
  if (steps.count == 0 || steps.sent_us == 0)
    return 0;
  const std::uint64_t shown = steps.at_us[steps.first];
  const std::uint64_t between = shown > steps.sent_at_us ? shown - steps.sent_at_us : 0;
  return steps.sent_us + between / 2;
}

void fade_steps_sent(FadeSteps& steps, std::uint64_t now_us) {
  if (steps.count == 0)
    return;
  steps.sent_us = now_us;
  steps.sent_at_us = steps.at_us[steps.first];
  steps.first = at(steps, 1);
  --steps.count;
}

std::uint64_t fade_step_link_us(const FramePacing& pacing, std::uint64_t bytes, int shared) {
  const auto n = static_cast<std::uint64_t>(shared);
  return pacing.transfer_us(n * bytes) / n;
}

bool fade_steps_carried(const FramePacing& pacing, std::uint64_t bytes, std::uint64_t between_us) {
  return fade_step_link_us(pacing, bytes, fade_steps_per_write_most) <
         between_us + fade_steps_lag_us / fade_steps_whole_fade;
}

int fade_steps_per_write(const FadeSteps& steps, const FramePacing& pacing,
                         std::uint64_t step_bytes) {
  if (steps.count < 2)
    return steps.count;
  const std::uint64_t between =
      (steps.at_us[at(steps, steps.count - 1)] - steps.at_us[steps.first]) /
      static_cast<std::uint64_t>(steps.count - 1);
  int n = 1;
  while (n < steps.count && n < fade_steps_per_write_most &&
         fade_step_link_us(pacing, step_bytes, n) >= between)
    ++n;
  return n;
}

}  // namespace host::tty
