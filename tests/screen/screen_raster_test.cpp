// The screen in pixels: colours through the palette and DAC, blink, cursor.
#include "host/screen/screen_raster.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/scripted/scripted_host.h"
#include "pc/power_on.h"

namespace {

struct Pixel {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

class ScreenRaster : public ::testing::Test {
 protected:
  void SetUp() override {
    host::scripted::reset();
    pc::power_on();
  }
  Pixel at(int x, int y) const {
    const std::uint8_t* p =
        pixels.data() + (static_cast<std::size_t>(y) * host::raster_width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  void draw(host::BlinkPhase phase = {false, false}) { host::draw_screen(pixels.data(), phase); }
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(host::raster_bytes);
};

constexpr std::uint8_t full_block = 0xDB;
constexpr std::uint8_t upper_half = 0xDF;

TEST_F(ScreenRaster, CellsShowTheirColoursThroughThePaletteAndTheDac) {
  pc::machine().cursor_shape = 0x2000;
  pc::put_cell(0, 1, upper_half, 0x1E);  // yellow on blue
  draw();
  EXPECT_EQ(at(8, 0), (Pixel{0xFF, 0xFF, 0x55, 0xFF}));
  EXPECT_EQ(at(15, 7), (Pixel{0xFF, 0xFF, 0x55, 0xFF}));
  EXPECT_EQ(at(8, 8), (Pixel{0x00, 0x00, 0xAA, 0xFF}));
  EXPECT_EQ(at(7, 0), (Pixel{0x00, 0x00, 0x00, 0xFF}));  // the blank cell beside, black

  // Every step of a fade: each 6-bit level is shown as level * 255 / 63.
  for (std::uint8_t level = 0; level < 64; ++level) {
    pc::machine().dac[0x3E] = {level, level, 0};  // colour 14's register
    draw();
    const std::uint8_t eight = static_cast<std::uint8_t>(level * 255 / 63);
    ASSERT_EQ(at(8, 0), (Pixel{eight, eight, 0, 0xFF})) << int(level);
  }
}

TEST_F(ScreenRaster, BlinkingCellsLoseOnlyTheirForegroundInTheHiddenPhase) {
  pc::machine().cursor_shape = 0x2000;
  pc::put_cell(3, 3, full_block, 0x84);  // blinking red on black
  EXPECT_TRUE(host::text_blink_shows());
  draw({true, false});
  EXPECT_EQ(at(3 * 8, 3 * 16), (Pixel{0, 0, 0, 0xFF}));
  draw({false, false});
  EXPECT_EQ(at(3 * 8, 3 * 16), (Pixel{0xAA, 0, 0, 0xFF}));

  pc::put_cell(3, 3, ' ', 0x84);  // nothing to hide
  EXPECT_FALSE(host::text_blink_shows());
  pc::put_cell(3, 3, full_block, 0xC4);  // red on red
  EXPECT_FALSE(host::text_blink_shows());
}

TEST_F(ScreenRaster, TheCursorCoversTheLinesItsShapeSetsInTheCellsTextColour) {
  pc::Machine& m = pc::machine();
  m.cursor_row = 2;
  m.cursor_column = 5;
  m.cursor_shape = 0x0607;  // the colour card's underline: lines 12 to 15 of 16
  pc::put_cell(2, 5, ' ', 0x02);
  ASSERT_TRUE(host::cursor_shows());
  draw();
  const Pixel green{0x00, 0xAA, 0x00, 0xFF}, black{0, 0, 0, 0xFF};
  EXPECT_EQ(at(5 * 8, 2 * 16 + 11), black);
  EXPECT_EQ(at(5 * 8, 2 * 16 + 12), green);
  EXPECT_EQ(at(5 * 8 + 7, 2 * 16 + 15), green);
  draw({false, true});
  EXPECT_EQ(at(5 * 8, 2 * 16 + 12), black);
  m.cursor_shape = 0x2607;
  EXPECT_FALSE(host::cursor_shows());
}

}  // namespace
