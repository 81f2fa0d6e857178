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

TEST(FadeSteps, TheRestOfAStepsWritesAmendTheNewestKept) {
  FadeSteps steps;
  fade_steps_reset(steps);
  EXPECT_FALSE(fade_steps_amend_newest(steps, at_level(1).rgb));
  ASSERT_TRUE(fade_steps_keep(steps, at_level(1).rgb, 0));
  ASSERT_TRUE(fade_steps_keep(steps, at_level(2).rgb, 11'000));
  EXPECT_TRUE(fade_steps_amend_newest(steps, at_level(3).rgb));
  EXPECT_EQ(steps.count, 2);
  EXPECT_EQ((*fade_steps_oldest(steps))[0], 1);
  EXPECT_EQ((*fade_steps_newest(steps))[0], 3);
}

// Steps of 40 bytes, 11 ms apart, on a 56 kbit/s link (7000 bytes a second)
// that adds `overhead` bytes to each write: alone, a step takes 5.7 ms with
// none, 11.4 ms with ssh's 40; two in one write 8.6 ms each.
TEST(FadeSteps, KeptStepsShareAWriteWhereALinksBytesForEachWouldOutlastTheStep) {
  struct Case {
    std::uint64_t overhead;
    int kept;
    int per_write;
  };
  for (const Case c : {Case{0, 5, 1}, Case{40, 5, 2}, Case{40, 1, 1}, Case{400, 8, 4}}) {
    SCOPED_TRACE(testing::Message() << c.overhead << " bytes a write, " << c.kept << " kept");
    FramePacing pacing;
    pacing.start(300'000, 100, 300'000);
    pacing.take_link(7000, c.overhead);
    FadeSteps steps;
    fade_steps_reset(steps);
    for (int k = 0; k < c.kept; ++k)
      ASSERT_TRUE(fade_steps_keep(steps, at_level(k).rgb, 11'000u * k));
    EXPECT_EQ(fade_steps_per_write(steps, pacing, 40), c.per_write);
  }
}

// Steps 11 ms apart: at 56 kbit/s with ssh's 37 bytes a write, 86-byte
// steps take 13.6 ms each even four in one write, which over a whole fade
// puts the screen 170 ms behind, within the lag: kept; 120-byte ones take
// 18.5 ms: skipped, as are 40-byte ones at 9600 bit/s (33 ms).
TEST(FadeSteps, StepsALinkCarriesALittleMoreSlowlyThanTheyComeAreKeptWithinTheLagOfAWholeFade) {
  struct Case {
    std::uint64_t bytes_per_s;
    std::uint64_t overhead;
    std::uint64_t bytes;
    bool carried;
  };
  for (const Case c : {Case{7000, 0, 40, true}, Case{7000, 37, 86, true},
                       Case{7000, 37, 120, false}, Case{1200, 0, 40, false}}) {
    SCOPED_TRACE(testing::Message() << c.bytes_per_s << " " << c.overhead << " " << c.bytes);
    FramePacing pacing;
    pacing.start(300'000, 100, 300'000);
    pacing.take_link(c.bytes_per_s, c.overhead);
    EXPECT_EQ(fade_steps_carried(pacing, c.bytes, 11'000), c.carried);
  }
}

}  // namespace
}  // namespace host::tty
