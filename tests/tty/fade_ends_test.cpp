#include "host/tty/link/fade_ends.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace host::tty {
namespace {

// A screen whose sixteen colours are all `level`, with `text` in its first cell.
ScreenImage at_level(int level, std::uint8_t text = 'A') {
  ScreenImage image{};
  image.cells[0] = text;
  for (auto& colour : image.rgb)
    for (auto& component : colour)
      component = static_cast<std::uint8_t>(level);
  return image;
}

bool same(const ScreenImage* a, const ScreenImage& b) {
  return a != nullptr && std::memcmp(a, &b, sizeof b) == 0;
}

// The program shows `images` one after another while the terminal still has
// `sent`; answers the ends kept, oldest first.
std::vector<ScreenImage> ends_kept(const std::vector<ScreenImage>& images,
                                   const ScreenImage& sent) {
  FadeEnds ends;
  fade_ends_reset(ends);
  for (const ScreenImage& image : images)
    fade_ends_take(ends, image, sent);
  std::vector<ScreenImage> kept;
  for (; const ScreenImage* end = fade_end_waiting(ends); fade_end_sent(ends))
    kept.push_back(*end);
  return kept;
}

TEST(FadeEnds, TheStepWhereAFadeTurnsOrStopsIsKeptUntilSent) {
  const ScreenImage first = at_level(40);
  // Out to black and in again: black is kept.
  std::vector<ScreenImage> kept = ends_kept(
      {first, at_level(30), at_level(20), at_level(0), at_level(20), at_level(40)}, first);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(same(&kept[0], at_level(0)));
  // Out to black, then a new screen drawn while black: black is kept, and
  // so is nothing else, as the palette then stands still.
  kept = ends_kept({first, at_level(20), at_level(0), at_level(0, 'B'), at_level(0, 'C')}, first);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(same(&kept[0], at_level(0)));
  // A fade's end that the terminal was already sent is not sent again.
  EXPECT_TRUE(ends_kept({first, at_level(0), at_level(40)}, at_level(0)).empty());
  // Screens that change with the palette standing still keep nothing: only
  // the newest goes.
  EXPECT_TRUE(ends_kept({first, at_level(40, 'B'), at_level(40, 'C')}, first).empty());
  // The blink phase turning in the middle of a fade, as it does with time
  // whether anything blinks or not, is no end of it.
  ScreenImage phase_turned = at_level(20);
  phase_turned.blink_hidden = true;
  kept = ends_kept({first, at_level(30), at_level(20), phase_turned, at_level(10), at_level(0),
                    at_level(0, 'B')},
                   first);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(same(&kept[0], at_level(0)));
  // Quick flashes: every turn, in order.
  kept = ends_kept({first, at_level(0), at_level(40), at_level(0), at_level(40)}, first);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(same(&kept[0], at_level(0)));
  EXPECT_TRUE(same(&kept[1], at_level(40)));
  EXPECT_TRUE(same(&kept[2], at_level(0)));
}

}  // namespace
}  // namespace host::tty
