// The viewer's units on their own: the highlight bar's attribute runs, the
// list window, the palette fader and the press-any-key line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "catalogue.h"
#include "catalogue_entries.h"
#include "crt/crt.h"
#include "host/scripted/scripted_host.h"
#include "menu_art.h"
#include "menu_screens.h"
#include "palette_fader.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "screen_effects.h"
#include "selection_loop.h"
#include "viewer_test_support.h"

namespace {

namespace scripted = host::scripted;
using scripted::Frame;

std::uint8_t attribute_of(int row, int column) {
  return pc::machine().text_buffer[pc::cell_offset(row, column) + 1];
}
std::uint8_t character_of(int row, int column) {
  return pc::machine().text_buffer[pc::cell_offset(row, column)];
}

// ---- attribute_run

TEST(AttributeRun, RecoloursCellsRightwardsOrDownwardsAndNothingElse) {
  scripted::reset();
  scripted::run([] {});
  pc::Machine& m = pc::machine();
  for (std::size_t i = 0; i < pc::text_buffer_size; i += 2) {
    m.text_buffer[i] = static_cast<std::uint8_t>('A' + (i / 2) % 26);
    m.text_buffer[i + 1] = 0x07;
  }
  std::uint8_t before[pc::text_buffer_size];
  std::memcpy(before, m.text_buffer, sizeof before);
  m.cursor_row = 3;
  m.cursor_column = 9;

  viewer::attribute_run(11, 13, 31, 10, 0);  // screen row 12, columns 13 to 22
  viewer::attribute_run(2, 5, 0x4B, 3, 7);   // column 5 of screen rows 3 to 5

  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      const std::size_t at = pc::cell_offset(row, column);
      EXPECT_EQ(m.text_buffer[at], before[at]);
      std::uint8_t expected = 0x07;
      if (row == 11 && column >= 12 && column <= 21)
        expected = 31;
      if (column == 4 && row >= 2 && row <= 4)
        expected = 0x4B;
      EXPECT_EQ(m.text_buffer[at + 1], expected);
    }
  }
  EXPECT_EQ(m.cursor_row, 3);
  EXPECT_EQ(m.cursor_column, 9);
}

TEST(AttributeRun, StopsAtTheEndOfTheTextBuffer) {
  scripted::reset();
  scripted::run([] {});
  viewer::attribute_run(24, 79, 0x1F, 10, 0);
  viewer::attribute_run(20, 1, 0x2F, 255, 1);
  viewer::attribute_run(0, 0, 0x3F, 1, 0);  // would be the byte before the buffer
  EXPECT_EQ(attribute_of(24, 78), 0x1F);
  EXPECT_EQ(attribute_of(24, 79), 0x1F);
  EXPECT_EQ(attribute_of(24, 77), 0x07);
  for (int row = 20; row < 25; ++row)
    EXPECT_EQ(attribute_of(row, 0), 0x2F);
  EXPECT_EQ(attribute_of(19, 0), 0x07);
}

// ---- the list window

struct ListCase {
  const char* what;
  std::uint8_t flag;
  int base_column, title_column, author_column;  // counted from 1
};

class ListWindowTest : public ::testing::TestWithParam<ListCase> {};

std::uint8_t list_flag;
std::uint8_t list_start;

// Fills the screen with '#' in 70h, leaves the console's colour at yellow on
// blue, and paints the list window.
void paint_over_marked_screen() {
  crt::console_start();
  for (int row = 0; row < pc::screen_rows; ++row)
    for (int column = 0; column < pc::screen_columns; ++column)
      pc::put_cell(row, column, '#', 0x70);
  crt::console_background(1);
  crt::console_color(14);
  viewer::clear_catalogue();
  viewer::fill_catalogue();
  // The flag as a byte of any value, as the description allows it.
  viewer::paint_list_window(list_start, static_cast<viewer::MenuInterface>(list_flag));
}

std::string field(int row, int column, int width) {
  std::string text;
  for (int i = 0; i < width; ++i)
    text += static_cast<char>(character_of(row, column - 1 + i));
  return text;
}

std::string padded(const char* text, std::size_t width) {
  std::string result = text;
  result.resize(width, ' ');
  return result;
}

TEST_P(ListWindowTest, WritesEightEntriesInTheDesignsColumnsOverBlankedFields) {
  const ListCase c = GetParam();
  list_flag = c.flag;
  list_start = 1;
  scripted::reset();
  scripted::run(paint_over_marked_screen);
  struct Field {
    int column, width;
  };
  const Field fields[] = {{c.base_column, 10}, {c.title_column, 22}, {c.author_column, 16}};
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE("list row " + std::to_string(r + 1));
    const int row = r + 11;
    const catalogue_data::Entry& entry = catalogue_data::entries[r];
    EXPECT_EQ(field(row, c.base_column, 10), padded(entry.base_name, 10));
    EXPECT_EQ(field(row, c.title_column, 22), padded(entry.title, 22));
    EXPECT_EQ(field(row, c.author_column, 16), padded(entry.author, 16));
    for (int column = 1; column <= 80; ++column) {
      bool inside = false;
      for (const Field& f : fields)
        inside |= column >= f.column && column < f.column + f.width;
      if (!inside) {
        EXPECT_EQ(character_of(row, column - 1), '#') << "column " << column;
        EXPECT_EQ(attribute_of(row, column - 1), 0x70) << "column " << column;
        continue;
      }
      // Only the first row's base-name blanks keep the earlier foreground.
      const bool old_colour =
          r == 0 && column >= c.base_column && column < c.base_column + 10 &&
          column - c.base_column >= static_cast<int>(std::strlen(entry.base_name));
      EXPECT_EQ(attribute_of(row, column - 1), old_colour ? 0x0E : 0x03) << "column " << column;
    }
  }
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(character_of(10, column), '#');
    EXPECT_EQ(character_of(19, column), '#');
  }
}

INSTANTIATE_TEST_SUITE_P(BothDesigns, ListWindowTest,
                         ::testing::Values(ListCase{"interface_1", 1, 13, 27, 53},
                                           ListCase{"interface_2", 0, 10, 28, 57},
                                           ListCase{"any_other_flag", 2, 13, 27, 53}),
                         [](const auto& test) { return std::string(test.param.what); });

TEST(ListWindow, StopsAfterTheLastEntryAndLeavesTheRowsBelow) {
  list_flag = 1;
  list_start = 25;
  scripted::reset();
  scripted::run(paint_over_marked_screen);
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(field(11 + r, 27, 22), padded(catalogue_data::entries[24 + r].title, 22));
  for (int row = 15; row <= 18; ++row)
    EXPECT_EQ(field(row, 1, 80), std::string(80, '#')) << "row " << row + 1;
}

TEST(ListWindow, BlanksALongerTextReplacedByAShorterOne) {
  scripted::reset();
  scripted::run([] {
    crt::console_start();
    viewer::clear_catalogue();
    viewer::fill_catalogue();
    viewer::titles[2].assign("A title of 22 letters.");
    viewer::paint_list_window(2, viewer::MenuInterface::one);
    viewer::titles[2].assign("");
    viewer::titles[3].assign("Short");
    viewer::paint_list_window(3, viewer::MenuInterface::one);
  });
  EXPECT_EQ(field(11, 27, 22), padded("Short", 22));
}

// ---- the menu screens

using viewer_test::design_bytes;

struct MenuFlagCase {
  const char* what;
  std::uint8_t flag;
  const menu_art::Design* design;
};

class MenuScreenTest : public ::testing::TestWithParam<MenuFlagCase> {};

std::uint8_t menu_flag;

// Marks the screen with '#' in 70h, sets the console's colour to yellow on
// blue and draws the menu screen of `menu_flag`.
void draw_over_marked_screen() {
  crt::console_start();
  for (int row = 0; row < pc::screen_rows; ++row)
    for (int column = 0; column < pc::screen_columns; ++column)
      pc::put_cell(row, column, '#', 0x70);
  pc::machine().cursor_row = 4;
  pc::machine().cursor_column = 7;
  crt::console_background(1);
  crt::console_color(14);
  viewer::draw_menu_screen(static_cast<viewer::MenuInterface>(menu_flag));
}

TEST_P(MenuScreenTest, WritesTheChosenDesignsStreamAndLeavesTheConsoleAlone) {
  const MenuFlagCase c = GetParam();
  menu_flag = c.flag;
  scripted::reset();
  scripted::set_stdout(host::StdoutKind::file);
  scripted::run(draw_over_marked_screen);
  EXPECT_EQ(scripted::stdout_bytes(), design_bytes(*c.design));
  // With standard output in a file the screen, the cursor and the console's
  // current attribute stay as they were.
  for (int row = 0; row < pc::screen_rows; ++row)
    ASSERT_EQ(field(row, 1, 80), std::string(80, '#')) << "row " << row + 1;
  EXPECT_EQ(attribute_of(24, 79), 0x70);
  EXPECT_EQ(pc::machine().cursor_row, 4);
  EXPECT_EQ(pc::machine().cursor_column, 7);
  EXPECT_EQ(crt::console_attribute(), 0x1E);
}

INSTANTIATE_TEST_SUITE_P(Flags, MenuScreenTest,
                         ::testing::Values(MenuFlagCase{"one", 1, &menu_art::design_1},
                                           MenuFlagCase{"zero", 0, &menu_art::design_2},
                                           MenuFlagCase{"two", 2, &menu_art::design_1},
                                           MenuFlagCase{"high_bit", 128, &menu_art::design_1},
                                           MenuFlagCase{"all_bits", 255, &menu_art::design_1}),
                         [](const auto& test) { return std::string(test.param.what); });

TEST(MenuScreen, OnTheConsoleClearsTheWholeScreenFirst) {
  for (const std::uint8_t flag : {1, 0}) {
    SCOPED_TRACE("flag " + std::to_string(flag));
    menu_flag = flag;
    scripted::reset();
    scripted::run(draw_over_marked_screen);
    int marks = 0;
    for (std::size_t i = 0; i < pc::text_buffer_size; i += 2)
      marks += pc::machine().text_buffer[i] == '#';
    EXPECT_EQ(marks, 0);
    for (int row = 23; row <= 25; ++row)
      EXPECT_EQ(field(row - 1, 1, 80), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(crt::console_attribute(), 0x1E);
  }
}

// ---- the palette fader

const pc::DacRegister* power_on_dac() {
  static pc::DacRegister dac[pc::dac_registers];
  scripted::reset();
  scripted::run([] {});
  std::copy(pc::machine().dac, pc::machine().dac + pc::dac_registers, dac);
  return dac;
}

std::uint8_t stepped(std::uint8_t value, int steps) {
  return static_cast<std::uint8_t>(std::max(0, value - steps));
}

TEST(PaletteFader, FadeOutLowersEveryComponentByOneEachStepUntilBlack) {
  const pc::DacRegister* start = power_on_dac();
  scripted::reset();
  const auto outcome = scripted::run([] {
    viewer::clear_palette_fader();
    viewer::palette_init();
    viewer::fade_out(10);
    viewer::fade_out(10);  // already black: one more step
  });
  const auto& frames = scripted::frames();
  // The mode-3 palette's largest component is 63: 63 steps, each shown at once.
  ASSERT_EQ(frames.size(), 63u);
  for (int step = 1; step <= 63; ++step) {
    const Frame& frame = frames[static_cast<std::size_t>(step - 1)];
    ASSERT_EQ(frame.time_ms, static_cast<std::uint64_t>(10 * (step - 1)));
    for (std::size_t n = 0; n < pc::dac_registers; ++n) {
      ASSERT_EQ(frame.dac[n].red, stepped(start[n].red, step)) << "step " << step << " reg " << n;
      ASSERT_EQ(frame.dac[n].green, stepped(start[n].green, step));
      ASSERT_EQ(frame.dac[n].blue, stepped(start[n].blue, step));
    }
  }
  EXPECT_EQ(outcome.end_ms, 640u);
}

TEST(PaletteFader, KeyDuringFadeInEndsItAfterThatStepWithTheSavedPaletteShown) {
  const pc::DacRegister* start = power_on_dac();
  scripted::reset();
  scripted::schedule_key(25, viewer_test::key::space);
  static std::uint8_t working_after[viewer::palette_bytes];
  scripted::run([] {
    viewer::clear_palette_fader();
    viewer::palette_init();
    viewer::fade_out(0);
    viewer::fade_in(10);
    std::copy(viewer::working_palette(), viewer::working_palette() + viewer::palette_bytes,
              working_after);
  });
  // Steps at 0, 10 and 20 ms; the key arrives during the third wait.
  EXPECT_EQ(scripted::now_ms(), 30u);
  for (std::size_t i = 0; i < viewer::palette_bytes; ++i)
    ASSERT_EQ(working_after[i], std::min<std::uint8_t>(3, viewer::saved_palette()[i])) << i;
  EXPECT_TRUE(std::equal(start, start + pc::dac_registers, pc::machine().dac));
  EXPECT_TRUE(pc::key_waiting());
}

TEST(PaletteFader, KeyDuringFadeOutChangesNothing) {
  scripted::reset();
  scripted::schedule_key(5, viewer_test::key::space);
  scripted::run([] {
    viewer::clear_palette_fader();
    viewer::palette_init();
    viewer::fade_out(10);
  });
  EXPECT_EQ(scripted::now_ms(), 630u);
  EXPECT_EQ(pc::machine().dac[7], (pc::DacRegister{0, 0, 0}));
}

TEST(PaletteFader, FadeInOfABlackSavedPaletteMakesOneStep) {
  scripted::reset();
  scripted::run([] {
    std::fill(pc::machine().dac, pc::machine().dac + pc::dac_registers, pc::DacRegister{});
    viewer::clear_palette_fader();
    viewer::palette_init();
    viewer::fade_in(10);
  });
  EXPECT_EQ(viewer::saved_sum(), 0u);
  EXPECT_EQ(scripted::now_ms(), 10u);
}

TEST(PaletteFader, FadeInReturnsToTheCapturedPaletteNotTheDefault) {
  scripted::reset();
  scripted::run([] {
    pc::machine().dac[1] = {1, 2, 60};
    viewer::clear_palette_fader();
    viewer::palette_init();
    viewer::fade_out(0);
    pc::machine().dac[1] = {9, 9, 9};  // the saved palette is never re-read
    viewer::fade_in(0);
  });
  EXPECT_EQ(pc::machine().dac[1], (pc::DacRegister{1, 2, 60}));
  // 63 steps down and 63 up, the largest component being 63.
  EXPECT_EQ(scripted::frames().size(), 126u);
}

// ---- the press-any-key line

// The prompt as shown: its characters and which one is white.
int white_position(const Frame& frame) {
  int white = 0;
  for (int i = 0; i < 19; ++i) {
    const std::uint8_t attribute = frame.attribute(23, 29 + i);
    if (attribute == 0x0F)
      white = white == 0 ? i + 1 : -1;
    else if (attribute != 0x09)
      return -2;
  }
  return white;
}

TEST(PressAnyKey, BeepsThenWalksAWhiteLetterUntilAKey) {
  scripted::reset();
  // 20 frames, 40 ms apart, the first 40 ms after the 50 ms beep.
  scripted::schedule_key(50 + 40 * 20, viewer_test::key::space);
  scripted::schedule_key(50 + 40 * 20, viewer_test::key::enter);
  const auto outcome = scripted::run([] {
    crt::console_start();
    viewer::press_any_key();
  });
  ASSERT_EQ(scripted::tones().size(), 1u);
  EXPECT_EQ(scripted::tones()[0].hz, 2000);
  EXPECT_EQ(scripted::tones()[0].on_ms, 0u);
  EXPECT_EQ(scripted::tones()[0].off_ms, 50u);
  EXPECT_EQ(outcome.end_ms, 50u + 40 * 20);
  std::string positions;
  for (int i = 1; i <= 20; ++i) {
    const Frame& frame = viewer_test::frame_at(50 + 40 * i);
    EXPECT_EQ(frame.text(23, 29, 19), "[[ Press Any Key ]]");
    positions += std::to_string(white_position(frame)) + " ";
  }
  EXPECT_EQ(positions, "4 5 6 7 8 9 10 11 12 13 14 15 16 4 5 6 7 8 9 10 ");
  EXPECT_FALSE(pc::key_waiting());  // the key and the one behind it are gone
  EXPECT_EQ(crt::console_attribute() & 0x0F, 9);
}

TEST(PressAnyKey, AKeyAlreadyWaitingGetsOneFrame) {
  scripted::reset();
  scripted::type_keys({viewer_test::key::space});
  const auto outcome = scripted::run([] {
    crt::console_start();
    viewer::press_any_key();
  });
  EXPECT_EQ(outcome.end_ms, 90u);
  EXPECT_EQ(white_position(scripted::last_frame()), 4);
  EXPECT_FALSE(pc::key_waiting());
}

}  // namespace
