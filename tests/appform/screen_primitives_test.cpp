// The drawing and key primitives on the emulated text buffer and keyboard.
#include "appform/screen_primitives.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/scripted/scripted_host.h"
#include "pc/key_table.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace {

using namespace appform;

class ScreenPrimitives : public ::testing::Test {
 protected:
  void SetUp() override {
    host::scripted::reset();
    pc::power_on();
    reset_screen_primitives();
  }
  static std::uint8_t* cells() { return pc::machine().text_buffer; }
  // Rows and columns from 1.
  static std::uint8_t character(int row, int column) {
    return cells()[(row - 1) * 160 + (column - 1) * 2];
  }
  static std::uint8_t attribute(int row, int column) {
    return cells()[(row - 1) * 160 + (column - 1) * 2 + 1];
  }
};

TEST_F(ScreenPrimitives, ClearScreenBlanksEveryCellAndHomesThePosition) {
  std::memset(cells(), 0xAB, pc::text_buffer_size);
  set_position(9, 9);
  clear_screen();
  for (std::size_t i = 0; i < pc::text_buffer_size; i += 2) {
    ASSERT_EQ(cells()[i], 0x20) << i;
    ASSERT_EQ(cells()[i + 1], 0x07) << i;
  }
  EXPECT_EQ(current_row(), 1);
  EXPECT_EQ(current_column(), 1);
  // Eighty characters then fill row 1 exactly.
  std::uint8_t line[80];
  std::memset(line, 'x', sizeof line);
  write_text(line, 0x08);
  EXPECT_EQ(character(1, 80), 'x');
  EXPECT_EQ(attribute(1, 80), 0x08);
  EXPECT_EQ(character(2, 1), ' ');
  EXPECT_EQ(attribute(2, 1), 0x07);
}

TEST_F(ScreenPrimitives, CellOffsetCountsFromRowAndColumnOne) {
  const struct {
    std::uint8_t row, column;
    std::uint16_t offset;
  } cases[] = {{1, 1, 0}, {1, 80, 158}, {2, 1, 160}, {25, 80, 3998}, {13, 9, 1936}};
  for (const auto& c : cases) {
    set_position(c.row, c.column);
    EXPECT_EQ(cell_offset(), c.offset) << int(c.row) << "," << int(c.column);
  }
}

TEST_F(ScreenPrimitives, RunsLeaveThePositionAndFollowBufferOrder) {
  clear_screen();
  set_position(3, 79);
  const std::uint8_t text[] = {'a', 'b', 'c'};
  write_text(text, 0x0F);
  EXPECT_EQ(current_row(), 3);
  EXPECT_EQ(current_column(), 79);
  // Past column 80 the run goes on at column 1 of the next row.
  EXPECT_EQ(character(3, 80), 'b');
  EXPECT_EQ(character(4, 1), 'c');
  EXPECT_EQ(attribute(4, 1), 0x0F);
  // A second call without a new position draws over the same cells.
  const std::uint8_t other[] = {'X'};
  write_text(other, 0x1F);
  EXPECT_EQ(character(3, 79), 'X');
  EXPECT_EQ(character(3, 80), 'b');
}

TEST_F(ScreenPrimitives, PaintAttributesKeepsTheCharacters) {
  clear_screen();
  set_position(5, 10);
  const std::uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
  write_text(text, 0x07);
  paint_attributes(4, 0x1F);
  EXPECT_EQ(current_row(), 5);
  EXPECT_EQ(current_column(), 10);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(character(5, 10 + i), text[i]);
  EXPECT_EQ(attribute(5, 13), 0x1F);
  EXPECT_EQ(attribute(5, 14), 0x07);
  EXPECT_EQ(attribute(5, 9), 0x07);
}

TEST_F(ScreenPrimitives, PaintColumnGoesDownAndPutsThePositionBack) {
  clear_screen();
  set_position(20, 70);
  paint_column(3, 16, 8);
  EXPECT_EQ(current_row(), 20);
  EXPECT_EQ(current_column(), 70);
  for (int row = 1; row <= 12; ++row) {
    EXPECT_EQ(attribute(row, 16), row >= 3 && row <= 10 ? 0x08 : 0x07) << row;
    EXPECT_EQ(character(row, 16), ' ');
    EXPECT_EQ(attribute(row, 17), 0x07);
  }
}

TEST_F(ScreenPrimitives, CopyCellsCopiesBytesUnchangedAndZeroCopiesNothing) {
  clear_screen();
  std::uint8_t source[320];
  for (int i = 0; i < 320; ++i)
    source[i] = static_cast<std::uint8_t>(i * 7);
  set_position(24, 1);
  copy_cells(source);
  EXPECT_EQ(std::memcmp(cells() + 23 * 160, source, 320), 0);
  set_position(1, 1);
  copy_cells({source, 0});
  EXPECT_EQ(character(1, 1), ' ');
  EXPECT_EQ(attribute(1, 1), 0x07);
}

TEST_F(ScreenPrimitives, ReadKeyGivesTheBiosKeyValue) {
  for (std::uint16_t key :
       {pc::key::f10, pc::key::up, pc::key::shift_tab, pc::key::enter, pc::alt_key('q'),
        pc::key::keypad_8, pc::character_key_value(U'ß', 0)}) {
    ASSERT_TRUE(pc::push_key(static_cast<std::uint16_t>(key)));
    EXPECT_EQ(read_key(), key);
  }
  EXPECT_FALSE(pc::key_waiting());
}

TEST_F(ScreenPrimitives, SaveHideAndRestoreTheUsersScreenAndCursor) {
  pc::Machine& machine = pc::machine();
  for (std::size_t i = 0; i < pc::text_buffer_size; ++i) {
    machine.text_buffer[i] = static_cast<std::uint8_t>(i * 13 + 1);
  }
  std::uint8_t user_screen[pc::text_buffer_size];
  std::memcpy(user_screen, machine.text_buffer, sizeof user_screen);
  machine.cursor_row = 17;
  machine.cursor_column = 42;
  machine.cursor_shape = 0x0D0E;

  save_console();
  hide_cursor();
  EXPECT_EQ(machine.cursor_shape, 0x2000);
  EXPECT_FALSE(pc::cursor_visible());
  clear_screen();
  restore_console();

  EXPECT_EQ(std::memcmp(machine.text_buffer, user_screen, sizeof user_screen), 0);
  EXPECT_EQ(machine.cursor_row, 17);
  EXPECT_EQ(machine.cursor_column, 1);  // the second column, counted from 0
  EXPECT_EQ(machine.cursor_shape, 0x0D0E);
}

}  // namespace
