#include "host/tty/link/fade_steps.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace host::tty {
namespace {

// Sixteen colours all at `level`.
struct Palette {
  std::uint8_t rgb[16][3];
};

Palette at_level(int level) {
  Palette p{};
  for (auto& colour : p.rgb)
    for (auto& component : colour)
      component = static_cast<std::uint8_t>(level);
  return p;
}

TEST(FadeSteps, KeptStepsGoOneByOneAtTwiceTheProgramsPaceUntilTheLagIsTooLong) {
  FadeSteps steps;
  fade_steps_reset(steps);
  // Three steps 11 ms apart, kept while the link is busy.
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE(fade_steps_keep(steps, at_level(k + 1).rgb, 11'000u * k));
  EXPECT_EQ((*fade_steps_newest(steps))[0], 3);
  // The oldest goes as soon as the link is free; each after it half its
  // time after the one before.
  EXPECT_EQ((*fade_steps_oldest(steps))[0], 1);
  EXPECT_EQ(fade_steps_due_us(steps), 0u);
  fade_steps_sent(steps, 100'000);
  EXPECT_EQ((*fade_steps_oldest(steps))[0], 2);
  EXPECT_EQ(fade_steps_due_us(steps), 105'500u);
  fade_steps_sent(steps, 105'500);
  fade_steps_sent(steps, 111'000);
  EXPECT_EQ(fade_steps_oldest(steps), nullptr);
  // A step that would leave the oldest kept more than the lag behind drops
  // them all: the screen then goes as it stands.
  ASSERT_TRUE(fade_steps_keep(steps, at_level(9).rgb, 300'000));
  EXPECT_FALSE(fade_steps_keep(steps, at_level(10).rgb, 300'001 + fade_steps_lag_us));
  EXPECT_EQ(steps.count, 0);
  // As does one more than fit.
  for (int k = 0; k < FadeSteps::capacity; ++k)
    ASSERT_TRUE(fade_steps_keep(steps, at_level(k).rgb, 600'000u + k));
  EXPECT_FALSE(fade_steps_keep(steps, at_level(99).rgb, 700'000));
  EXPECT_EQ(steps.count, 0);
}

}  // namespace
}  // namespace host::tty
