/*
 * Checks the machine beneath the interrupts: its power-on state, the way from a colour number to
 * the colour shown, the text cells, the screen watcher, the cursor and the keyboard buffer. The
 * tests set fields of the shared pc::machine() directly and then ask the pc functions what follows
 * from them. Since that state outlives a test, the fixture resets the host and powers on again
 * before each one. Waiting for a key runs under the scripted host, whose clock makes the time of
 * arrival exact.
 */
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "pc/keyboard.h"
#include "pc/power_on.h"

namespace {

using pc::DacRegister;

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    host::scripted::reset();
    pc::power_on();
  }
};

// Scales six-bit levels to eight bits and packs them as 0xRRGGBB. The levels used here divide
// evenly: 0x15 is 21, and 21 * 255 / 63 = 85 = 0x55; likewise 0x2A gives 0xAA and 0x3F gives 0xFF.
std::uint32_t rgb8(const DacRegister& d) {
  auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>(v * 255 / 63); };
  return eight(d.red) << 16 | eight(d.green) << 8 | eight(d.blue);
}

TEST_F(Machine, PowerOnState) {
  pc::Machine& m = pc::machine();
  // Dirty everything first, so that power-on has to put it all back.
  for (auto& byte : m.text_buffer)
    byte = 0xAB;
  m.cursor_row = 7;
  m.cursor_column = 9;
  m.cursor_shape = 0x2000;
  m.attribute_palette[3] = 0x3F;
  m.dac[0x14] = {1, 2, 3};
  pc::push_key(pc::key::enter);
  pc::power_on();

  // A cell is two bytes, character then attribute, hence the step of 2. ASSERT stops at the first
  // wrong cell instead of reporting each one.
  for (std::size_t i = 0; i < pc::text_buffer_size; i += 2) {
    ASSERT_EQ(m.text_buffer[i], 0x20) << "cell byte " << i;
    ASSERT_EQ(m.text_buffer[i + 1], 0x07) << "cell byte " << i;
  }
  EXPECT_EQ(m.cursor_row, 0);
  EXPECT_EQ(m.cursor_column, 0);
  EXPECT_EQ(m.cursor_shape, 0x0607);
  EXPECT_TRUE(pc::cursor_visible());
  EXPECT_FALSE(pc::key_waiting());

  // Colours map to the DAC register of their own number except 6, which goes to 0x14, and 8 to 15,
  // which go to 0x38 to 0x3F.
  const std::uint8_t palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(m.attribute_palette[i], palette[i]) << "palette register " << i;

  // The number of a DAC register spells its colour: bits 0, 1 and 2 give blue, green and red 0x2A,
  // and bits 3, 4 and 5 add 0x15 to the same three. So 0x14, with bits 2 and 4, is red 0x2A and
  // green 0x15, and 0x3C is red 0x3F with green and blue 0x15.
  const struct {
    int reg;
    DacRegister value;
  } dac[] = {
      {0x00, {0x00, 0x00, 0x00}}, {0x01, {0x00, 0x00, 0x2A}}, {0x07, {0x2A, 0x2A, 0x2A}},
      {0x14, {0x2A, 0x15, 0x00}}, {0x38, {0x15, 0x15, 0x15}}, {0x3F, {0x3F, 0x3F, 0x3F}},
      {0x3C, {0x3F, 0x15, 0x15}}, {0x06, {0x2A, 0x2A, 0x00}}, {0x24, {0x3F, 0x00, 0x00}},
  };
  for (const auto& d : dac)
    EXPECT_EQ(m.dac[d.reg], d.value) << "DAC register " << d.reg;
}

TEST_F(Machine, ShownColoursAreTheSixteenPcColours) {
  const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (std::uint8_t colour = 0; colour < 16; ++colour)
    EXPECT_EQ(rgb8(pc::shown_colour(colour)), expected[colour]) << "colour " << int{colour};
}

TEST_F(Machine, ShownColourFollowsPaletteAndDac) {
  pc::Machine& m = pc::machine();
  // Colour 6 goes through palette register 6 to DAC 14h, not DAC 6.
  m.dac[0x06] = {1, 1, 1};
  EXPECT_EQ(pc::shown_colour(6), (DacRegister{0x2A, 0x15, 0x00}));

  // A fade step darkens every colour that uses the register, and only those.
  std::vector<DacRegister> before;
  // Taken before the fade step, so the loop below can tell a colour that moved from one that did
  // not.
  for (std::uint8_t c = 0; c < 16; ++c)
    before.push_back(pc::shown_colour(c));
  // At power-on only palette register 15 points to DAC 0x3F, so colours 0 to 14 must stay as they
  // were.
  m.dac[0x3F] = {0x20, 0x20, 0x20};
  EXPECT_EQ(pc::shown_colour(15), (DacRegister{0x20, 0x20, 0x20}));
  for (std::uint8_t c = 0; c < 15; ++c)
    EXPECT_EQ(pc::shown_colour(c), before[c]) << "colour " << int{c};

  // Pointing a palette register elsewhere changes what its colour shows.
  m.attribute_palette[1] = 0x3F;
  // Colour 1 shows the faded value written above, not the power-on white: the lookup reads the DAC
  // as it is now.
  EXPECT_EQ(pc::shown_colour(1), (DacRegister{0x20, 0x20, 0x20}));
}

TEST_F(Machine, CellsScrollAndFill) {
  pc::put_cell(0, 0, 'a', 0x1E);
  pc::put_cell(1, 5, 'b', 0x2F);
  pc::put_cell(24, 79, 'c', 0x4F);
  // This pointer serves the whole test, as scrolling and filling change the buffer in place.
  const std::uint8_t* buffer = pc::machine().text_buffer;
  EXPECT_EQ(buffer[3998], 'c');
  EXPECT_EQ(buffer[3999], 0x4F);
  EXPECT_EQ(buffer[pc::cell_offset(1, 5)], 'b');
  // Row 1, column 5 is cell 1 * 80 + 5 = 85, at two bytes each offset 170. The last cell, 24 * 80
  // + 79 = 1999, is at 3998 in the same way.
  EXPECT_EQ(pc::cell_offset(1, 5), 170u);

  // Rows move up by one with their own attributes and row 0 is lost; 0x31 colours only the blank
  // row that enters at the bottom.
  pc::scroll_up(0x31);
  EXPECT_EQ(buffer[pc::cell_offset(0, 5)], 'b');
  EXPECT_EQ(buffer[pc::cell_offset(0, 5) + 1], 0x2F);
  EXPECT_EQ(buffer[pc::cell_offset(23, 79)], 'c');
  for (int column = 0; column < 80; ++column) {
    ASSERT_EQ(buffer[pc::cell_offset(24, column)], ' ');
    ASSERT_EQ(buffer[pc::cell_offset(24, column) + 1], 0x31);
  }

  pc::fill_screen(0x70);
  for (std::size_t i = 0; i < pc::text_buffer_size; i += 2) {
    ASSERT_EQ(buffer[i], ' ');
    ASSERT_EQ(buffer[i + 1], 0x70);
  }
}

// What a watcher of the screen is told: each row as it scrolls off, the
// old cells still there, and each fill of the screen.
std::string scrolled_off;
int fills = 0;

TEST_F(Machine, AWatcherIsToldOfRowsScrolledOffAndOfFills) {
  // Both results are globals the callbacks can reach without captures, so they must be emptied by
  // hand.
  scrolled_off.clear();
  fills = 0;
  pc::watch_screen({[](const std::uint8_t* row) {
                      // Characters stand at even offsets, so column * 2 skips the attributes.
                      // Three columns are enough to tell the rows apart.
                      for (int column = 0; column < 3; ++column)
                        scrolled_off += static_cast<char>(row[column * 2]);
                    },
                    [] { ++fills; }});
  pc::put_cell(0, 0, 'a', 0x07);
  pc::put_cell(1, 0, 'b', 0x07);
  pc::scroll_up(0x07);
  // The second scroll pushes off the row that began as row 1, so "b" and two blanks follow "a" and
  // two blanks.
  pc::scroll_up(0x07);
  pc::fill_screen(0x07);
  // An empty watcher ends the reports: the scroll and fill after it must add nothing, which keeps
  // fills at 1.
  pc::watch_screen({});
  pc::scroll_up(0x07);
  pc::fill_screen(0x07);
  EXPECT_EQ(scrolled_off, "a  b  ");
  EXPECT_EQ(fills, 1);
}

TEST_F(Machine, CursorVisibility) {
  // The high byte holds the start line and the low byte the end line, so 0x2607 is the ordinary
  // 0x0607 with 0x20 added to its start.
  const struct {
    std::uint16_t shape;
    bool visible;
  } cases[] = {
      {0x0607, true},                    // underline
      {0x0007, true},                    // full block
      {0x2607, false},                   // bit 5 of the start line hides it
      {0x2000, false}, {0x0706, false},  // start below end draws nothing
  };
  for (const auto& c : cases) {
    pc::machine().cursor_shape = c.shape;
    EXPECT_EQ(pc::cursor_visible(), c.visible) << std::hex << c.shape;
  }
}

TEST_F(Machine, KeyboardBufferIsFirstInFirstOut) {
  EXPECT_FALSE(pc::key_waiting());
  ASSERT_TRUE(pc::push_key(pc::typed_key('a')));
  ASSERT_TRUE(pc::push_key(pc::key::escape));
  EXPECT_TRUE(pc::key_waiting());
  EXPECT_EQ(pc::peek_key(), pc::typed_key('a'));
  EXPECT_EQ(pc::peek_key(), pc::typed_key('a'));  // peeking leaves it there
  EXPECT_EQ(pc::take_key(), pc::typed_key('a'));
  EXPECT_EQ(pc::take_key(), pc::key::escape);
  EXPECT_FALSE(pc::key_waiting());

  pc::push_key(pc::key::up);
  pc::clear_keys();
  EXPECT_FALSE(pc::key_waiting());
}

TEST_F(Machine, KeyboardBufferFillsAndWrapsAround) {
  // Move the head off 0 so that the ring has to wrap.
  for (int i = 0; i < 10; ++i) {
    pc::push_key(0);
    pc::take_key();
  }
  // The keys are numbered in order, so a lost, repeated or misplaced one shows when they are taken
  // out again. Every one of the keyboard_capacity places must be usable.
  for (std::size_t i = 0; i < pc::keyboard_capacity; ++i)
    ASSERT_TRUE(pc::push_key(static_cast<std::uint16_t>(i)));
  EXPECT_FALSE(pc::push_key(0xFFFF));  // full: dropped
  // Also shows that the refused key overwrote none of those already stored.
  for (std::size_t i = 0; i < pc::keyboard_capacity; ++i)
    ASSERT_EQ(pc::take_key(), static_cast<std::uint16_t>(i));
  EXPECT_FALSE(pc::key_waiting());
}

std::uint16_t waited_key;
std::uint64_t waited_at;

TEST_F(Machine, WaitKeyWaitsForTheHost) {
  // Both keys fall due at the same moment, so the order of scheduling decides which comes first,
  // and wait_key must take just that one.
  host::scripted::schedule_key(250, pc::key::enter);
  host::scripted::schedule_key(250, pc::key::escape);
  const auto outcome = host::scripted::run([] {
    waited_key = pc::wait_key();
    waited_at = host::scripted::now_ms();
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(waited_key, pc::key::enter);
  EXPECT_EQ(waited_at, 250u);
  ASSERT_TRUE(pc::key_waiting());  // the second key is still there
  EXPECT_EQ(pc::take_key(), pc::key::escape);
}

}  // namespace
