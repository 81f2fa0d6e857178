#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "crt_test_support.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

using crt_test::run_program;
using host::scripted::Frame;
using host::scripted::last_frame;

std::uint8_t cell_attribute(int row, int column) {
  return pc::machine().text_buffer[pc::cell_offset(row, column) + 1];
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override { host::scripted::reset(); }
};

TEST_F(Console, StartTakesTheAttributeUnderTheCursorWithBlinkCleared) {
  std::uint8_t started = 0;
  std::uint8_t drawn = 0;
  run_program([&] {
    pc::put_cell(4, 9, 'x', 0x9E);  // blinking yellow on blue
    pc::put_cell(0, 0, 'y', 0x4F);  // elsewhere: must not be taken
    pc::machine().cursor_row = 4;
    pc::machine().cursor_column = 9;
    crt::console_start();
    started = crt::console_attribute();
    crt::console_write("z");
    drawn = cell_attribute(4, 9);
  });
  EXPECT_EQ(started, 0x1E);
  EXPECT_EQ(drawn, 0x1E);
}

TEST_F(Console, ColourAndBackgroundEachKeepTheOtherHalf) {
  struct Step {
    bool foreground;
    std::uint8_t colour;
    std::uint8_t attribute_after;
  };
  // Starting from 1Eh (yellow on blue).
  const std::vector<Step> steps = {
      {true, 4, 0x14},        // red on blue
      {false, 7, 0x74},       // red on grey
      {true, 15, 0x7F},       // white on grey
      {true, 16 + 12, 0xFC},  // a colour past 15 adds blink
      {false, 2, 0xAC},       // background keeps the foreground and blink
      {true, 3, 0x23},        // 0 to 15 leave blink off
      {false, 8 + 5, 0x53},   // only the three background bits are taken
  };
  std::vector<std::uint8_t> seen;
  run_program([&] {
    pc::put_cell(0, 0, ' ', 0x1E);
    crt::console_start();
    for (const Step& step : steps) {
      if (step.foreground) {
        crt::console_color(step.colour);
      } else {
        crt::console_background(step.colour);
      }
      seen.push_back(crt::console_attribute());
    }
  });
  ASSERT_EQ(seen.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(seen[i], steps[i].attribute_after) << "step " << i;
  }
}

TEST_F(Console, ClearFillsInTheCurrentAttributeAndHomes) {
  run_program([] {
    crt::console_start();
    crt::console_write("junk");
    crt::console_goto(40, 12);
    crt::console_background(1);
    crt::console_color(14);
    crt::console_clear();
  });
  const Frame& f = last_frame();
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns; ++column) {
      ASSERT_EQ(f.character(row, column), ' ');
      ASSERT_EQ(f.attribute(row, column), 0x1E);
    }
  }
  EXPECT_EQ(f.cursor_row, 0);
  EXPECT_EQ(f.cursor_column, 0);
}

TEST_F(Console, GotoCountsFromOneAndIgnoresPlacesOffTheScreen) {
  struct Place {
    std::uint8_t column, row;
    int expect_row, expect_column;  // 0-based BIOS cursor afterwards
  };
  const std::vector<Place> places = {
      {80, 25, 24, 79}, {0, 5, 24, 79}, {81, 1, 24, 79}, {1, 26, 24, 79},
      {1, 0, 24, 79},   {1, 1, 0, 0},   {14, 6, 5, 13},
  };
  for (const Place& p : places) {
    int row = -1;
    int column = -1;
    run_program([&] {
      crt::console_start();
      crt::console_goto(80, 25);
      crt::console_goto(p.column, p.row);
      row = pc::machine().cursor_row;
      column = pc::machine().cursor_column;
    });
    EXPECT_EQ(row, p.expect_row) << int{p.column} << "," << int{p.row};
    EXPECT_EQ(column, p.expect_column) << int{p.column} << "," << int{p.row};
  }
}

TEST_F(Console, WritesWrapAfterColumnEightyAndScrollInTheCurrentAttribute) {
  run_program([] {
    crt::console_start();  // light grey on black from power-on
    crt::console_write("top");
    crt::console_goto(1, 2);
    crt::console_write("second");
    crt::console_color(14);
    crt::console_background(1);
    crt::console_goto(79, 25);
    crt::console_write("ABC");  // B fills the bottom-right cell: the screen scrolls at once
  });
  const Frame& f = last_frame();
  EXPECT_EQ(f.text(0, 0, 6), "second");  // row 1 moved up; "top" is gone
  EXPECT_EQ(f.text(23, 78, 2), "AB");
  EXPECT_EQ(f.attribute(23, 78), 0x1E);
  EXPECT_EQ(f.character(24, 0), 'C');
  EXPECT_EQ(f.attribute(24, 0), 0x1E);
  for (int column = 1; column < pc::screen_columns; ++column) {
    EXPECT_EQ(f.character(24, column), ' ');
    EXPECT_EQ(f.attribute(24, column), 0x1E) << column;  // the new row takes the current attribute
  }
  EXPECT_EQ(f.cursor_row, 24);
  EXPECT_EQ(f.cursor_column, 1);
}

TEST_F(Console, AnEightyCharacterLineThenCrLfLeavesABlankRow) {
  run_program([] {
    crt::console_start();
    crt::console_write_line(std::string(80, '='));
    crt::console_write("next");
  });
  const Frame& f = last_frame();
  EXPECT_EQ(f.text(0, 0, 80), std::string(80, '='));
  EXPECT_EQ(f.text(1, 0, 4), "    ");
  EXPECT_EQ(f.text(2, 0, 4), "next");
}

TEST_F(Console, OnlyBellBackspaceLineFeedAndCarriageReturnAct) {
  run_program([] {
    crt::console_start();
    crt::console_goto(1, 3);
    crt::console_write("\b");        // at column 1: stays
    crt::console_write("abc\b\bX");  // back two, overwrite without erasing
    crt::console_write("\nY");       // down one, column kept
    crt::console_write("\rZ");       // back to column 1
    crt::console_write("\a");        // a beep, nothing drawn
    crt::console_goto(1, 5);
    crt::console_write(std::string("\t\x1a\x1b\0\x7f\x0c", 6));  // drawn as glyphs
  });
  const Frame& f = last_frame();
  EXPECT_EQ(f.text(2, 0, 4), "aXc ");
  EXPECT_EQ(f.text(3, 0, 4), "Z Y ");
  EXPECT_EQ(f.text(4, 0, 7), std::string("\t\x1a\x1b\0\x7f\x0c ", 7));
  EXPECT_EQ(f.cursor_row, 4);
  EXPECT_EQ(f.cursor_column, 6);
  ASSERT_EQ(host::scripted::tones().size(), 1U);
  EXPECT_GT(host::scripted::tones()[0].hz, 18);
  EXPECT_GT(host::scripted::tones()[0].off_ms, host::scripted::tones()[0].on_ms);
}

TEST_F(Console, LineFeedOnTheBottomRowScrolls) {
  run_program([] {
    crt::console_start();
    crt::console_write("first");
    crt::console_goto(3, 25);
    crt::console_color(2);
    crt::console_write("\nQ");
  });
  const Frame& f = last_frame();
  EXPECT_EQ(f.text(0, 0, 5), "     ");
  EXPECT_EQ(f.character(24, 2), 'Q');
  EXPECT_EQ(f.attribute(24, 0), 0x02);
}

TEST_F(Console, ExtendedKeysComeAsZeroThenTheirScanCode) {
  host::scripted::type_keys({pc::key::up, pc::typed_key('a'), pc::key::f1, pc::key::escape});
  std::vector<int> codes;
  bool pressed_with_scan_code_pending = false;
  run_program([&] {
    crt::console_start();
    codes.push_back(crt::console_read_key());
    codes.push_back(crt::console_read_key());
    codes.push_back(crt::console_read_key());
    codes.push_back(crt::console_read_key());
    pc::clear_keys();  // only the half-read F1 is left
    pressed_with_scan_code_pending = crt::console_key_pressed();
    codes.push_back(crt::console_read_key());
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 0x48, 'a', 0, 0x3B}));
  EXPECT_TRUE(pressed_with_scan_code_pending);
}

TEST_F(Console, KeyPressedTakesNoKeyAndSeesKeysAsTheyArrive) {
  host::scripted::schedule_key(100, pc::typed_key('x'));
  std::vector<bool> pressed;
  int key = -1;
  run_program([&] {
    crt::console_start();
    pressed.push_back(crt::console_key_pressed());  // nothing yet at 0 ms
    crt::console_delay(100);
    pressed.push_back(crt::console_key_pressed());
    pressed.push_back(crt::console_key_pressed());
    key = crt::console_read_key();
    pressed.push_back(crt::console_key_pressed());
  });
  EXPECT_EQ(pressed, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(key, 'x');
}

TEST_F(Console, ReadKeyWaitsForTheNextKey) {
  host::scripted::schedule_key(700, pc::key::enter);
  int key = -1;
  const auto outcome = run_program([&] {
    crt::console_start();
    key = crt::console_read_key();
    crt::end_program(0);
  });
  EXPECT_EQ(key, 13);
  EXPECT_EQ(outcome.end_ms, 700U);
}

TEST_F(Console, DelayPassesVirtualTime) {
  std::vector<std::uint64_t> times;
  run_program([&] {
    crt::console_start();
    crt::console_delay(250);
    times.push_back(host::scripted::now_ms());
    crt::console_delay(0);
    times.push_back(host::scripted::now_ms());
    crt::console_delay(50);
    times.push_back(host::scripted::now_ms());
  });
  EXPECT_EQ(times, (std::vector<std::uint64_t>{250, 250, 300}));
}

TEST_F(Console, SoundOfEighteenHertzOrLessIsIgnored) {
  run_program([] {
    crt::console_start();
    crt::console_sound(0);
    crt::console_sound(18);
    crt::console_delay(10);
    crt::console_sound(19);
    crt::console_delay(40);
    crt::console_no_sound();
    crt::console_sound(440);
    crt::console_delay(5);
    crt::console_no_sound();
  });
  const auto& tones = host::scripted::tones();
  ASSERT_EQ(tones.size(), 2U);
  EXPECT_EQ(tones[0].hz, 19);
  EXPECT_EQ(tones[0].on_ms, 10U);
  EXPECT_EQ(tones[0].off_ms, 50U);
  EXPECT_EQ(tones[1].hz, 440);
  EXPECT_EQ(tones[1].off_ms, 55U);
}

TEST(UpperCase, OnlyLettersAToZChange) {
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> cases = {
      {'a', 'A'}, {'z', 'Z'}, {'m', 'M'},   {'A', 'A'},   {'`', '`'},
      {'{', '{'}, {'1', '1'}, {0x84, 0x84}, {0x00, 0x00}, {0xE1, 0xE1},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(crt::upper_case(in), out) << int{in};
}

TEST_F(Console, CallInterruptIssuesItAndRefillsTheRecord) {
  pc::Registers read_back{};
  run_program([&] {
    crt::console_start();
    pc::Registers set{};
    set.ax = 0x0200;
    set.dx = 0x0A05;  // row 10, column 5
    crt::call_interrupt(0x10, set);
    read_back.ax = 0x0300;
    crt::call_interrupt(0x10, read_back);
    crt::console_write("@");
  });
  EXPECT_EQ(read_back.dx, 0x0A05);
  EXPECT_EQ(last_frame().character(10, 5), '@');
}

TEST_F(Console, EndProgramKeepsScreenAndCursorAndGivesTheExitCode) {
  const auto outcome = run_program([] {
    crt::console_start();
    crt::console_goto(10, 4);
    crt::console_write("kept");
    crt::end_program(7);
  });
  EXPECT_EQ(outcome.exit_code, 7);
  EXPECT_EQ(last_frame().text(3, 9, 4), "kept");
  EXPECT_EQ(last_frame().cursor_row, 3);
  EXPECT_EQ(last_frame().cursor_column, 13);
}

TEST_F(Console, ACursorSetOffTheScreenIsDrawnAtTheNearestEdge) {
  run_program([] {
    crt::console_start();
    pc::machine().cursor_row = 200;
    pc::machine().cursor_column = 200;
    crt::console_write("E");
  });
  // Drawn in the bottom-right cell, which scrolls the screen.
  EXPECT_EQ(last_frame().character(23, 79), 'E');
  EXPECT_EQ(last_frame().cursor_row, 24);
  EXPECT_EQ(last_frame().cursor_column, 0);
}

}  // namespace
