// Whole runs of the viewer on the scripted host: the prompt, the title, the
// selection loop, pieces, the credits and the runtime error.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_entries.h"
#include "host/scripted/scripted_host.h"
#include "menu_art.h"
#include "pc/key_table.h"
#include "pc/machine.h"
#include "piece_display.h"
#include "viewer_driver.h"
#include "viewer_test_support.h"

namespace {

namespace scripted = host::scripted;
using scripted::Frame;
namespace key = viewer_test::key;
using viewer_test::design_bytes;
using viewer_test::frame_at;
using viewer_test::schedule_keys;
using viewer_test::ScratchDir;

// With "1" at time 0 the title has gone and the menu has faded in by then.
constexpr std::uint64_t menu_ready_ms = 1890;
// Runs started by run_menu send the interface choice at time 0, so the menu stands fully lit from
// 1890 ms on. A first key at 3000 ms therefore cannot fall into a fade, where it would be dropped
// instead of reaching the list.
constexpr std::uint64_t first_menu_key_ms = 3000;
// One second leaves room for a short piece to finish before the next key: five lines at 50 ms each
// take 250 ms. Tests that give longer pieces set their own times.
constexpr std::uint64_t key_gap_ms = 1000;

std::string row_text(const Frame& frame, int row) {
  return frame.text(row, 0, 80);
}

// Each row is searched by itself, so text that wraps from one row to the next is not found. Search
// for something that fits on one row.
bool screen_shows(const Frame& frame, const std::string& text) {
  for (int row = 0; row < pc::screen_rows; ++row)
    if (row_text(frame, row).find(text) != std::string::npos)
      return true;
  return false;
}

// Searches every logged frame of the run, not just the last one, so a false answer means the text
// was not on the screen in any of them. It is meaningful only after scripted::run and before the
// log is replaced by another run.
bool any_frame_shows(const std::string& text) {
  const auto& frames = scripted::frames();
  return std::any_of(frames.begin(), frames.end(),
                     [&](const Frame& f) { return screen_shows(f, text); });
}

// The resize pads short text with spaces and also cuts text longer than `width`, so a catalogue
// field can be compared directly with a screen field of fixed width.
std::string padded(const char* text, std::size_t width) {
  std::string result = text;
  result.resize(width, ' ');
  return result;
}

// Entries count from 1 as in the list, hence the -1 into the table. An entry below 1 or past the
// table's end is not caught here.
std::string piece_name(int entry) {
  return std::string(catalogue_data::entries[entry - 1].base_name) + ".lit";
}

// Runs an empty program to learn the palette the machine starts with, and returns a copy that
// later runs cannot change. It uses up the scripted host's state, so callers reset again before
// they schedule their own keys.
std::vector<pc::DacRegister> power_on_dac() {
  scripted::reset();
  scripted::run([] {});
  return {pc::machine().dac, pc::machine().dac + pc::dac_registers};
}

// The comparison runs over as many registers as `dac` holds, so the frame must have at least that
// many. Vectors from power_on_dac hold pc::dac_registers of them.
bool dac_is(const Frame& frame, const std::vector<pc::DacRegister>& dac) {
  return std::equal(dac.begin(), dac.end(), frame.dac.begin());
}

// ---- the interface prompt

TEST(InterfacePrompt, ShowsItsTextInItsColoursWithTheCursorAfterTheSelectionMark) {
  scripted::reset();
  scripted::schedule_key(100, key::escape);
  scripted::run(viewer::run_viewer);
  // ESC arrives at 100 ms, so the frame at 99 ms is the last one of the untouched prompt.
  const Frame& prompt = frame_at(99);
  struct Run {
    int row, column;
    const char* text;
    std::uint8_t attribute;
  };
  // Rows and columns count from 0, and runs on one row join without a gap: "Choose menu interface
  // " is 22 characters long, so the next run starts at column 22. The selection mark is 13
  // characters long, which is why the cursor is expected at column 13.
  const Run runs[] = {
      {1, 0, "Choose menu interface ", 0x07},
      {1, 22, ": ", 0x0F},
      {2, 0, " 1] ", 0x09},
      {2, 4, "Hollow-Fenix [Morvane]", 0x0F},
      {3, 0, " 2] ", 0x09},
      {3, 4, "Quillon [KRiX]", 0x0F},
      {5, 0, " Selection > ", 0x07},
      {7, 0, "[S] will switch menu interfaces in viewer.", 0x07},
  };
  // The expected screen starts as blanks in attribute 07h and the runs are laid over it. Comparing
  // all 25 rows this way also catches stray text or colour outside the listed runs.
  std::string expected[25];
  std::uint8_t attributes[25][80];
  for (auto& row : attributes)
    std::fill(std::begin(row), std::end(row), 0x07);
  for (auto& row : expected)
    row = std::string(80, ' ');
  for (const Run& run : runs) {
    const std::size_t length = std::strlen(run.text);
    expected[run.row].replace(static_cast<std::size_t>(run.column), length, run.text);
    std::fill_n(attributes[run.row] + run.column, length, run.attribute);
  }
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(row_text(prompt, row), expected[row]) << "row " << row + 1;
    for (int column = 0; column < 80; ++column)
      ASSERT_EQ(prompt.attribute(row, column), attributes[row][column])
          << "row " << row + 1 << " column " << column + 1;
  }
  EXPECT_EQ(prompt.cursor_row, 5);
  EXPECT_EQ(prompt.cursor_column, 13);
  EXPECT_EQ(prompt.cursor_shape, 0x0607);
}

TEST(InterfacePrompt, DropsEveryOtherKeyWithoutEchoOrSound) {
  scripted::reset();
  // Letters, Enter, Space, F1 (0 then 3Bh), an arrow (0 then 48h) and "3".
  schedule_keys(100, 100,
                {key::letter_a, key::enter, key::space, key::f1, key::up, pc::typed_key('3'),
                 key::letter_s, key::escape});
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, 0);
  const Frame& before = frame_at(99);
  // The keys come at 100, 200 and so on, with ESC last at 800 ms. At 899 ms the fade out is under
  // way, but a fade changes only the palette and the credits are not drawn until it ends, so the
  // cells must still equal those from before the first key.
  const Frame& after = frame_at(899);
  EXPECT_EQ(before.cells, after.cells);
  EXPECT_EQ(after.cursor_row, 5);
  EXPECT_EQ(after.cursor_column, 13);
  EXPECT_TRUE(scripted::tones().empty());
}

TEST(InterfacePrompt, EscapeShowsOnlyTheCreditsAndExitsWithZero) {
  // This must come before the reset below, because power_on_dac resets the host and makes a run of
  // its own.
  const auto start_dac = power_on_dac();
  scripted::reset();
  scripted::schedule_key(100, key::escape);
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(any_frame_shows("What is Morvane?"));
  for (const Frame& frame : scripted::frames())
    ASSERT_EQ(frame.cursor_shape, 0x0607);
  // The prompt fades out and the credits fade in, 63 steps of 10 ms each.
  EXPECT_EQ(outcome.end_ms, 100u + 630 + 630);
  const Frame& end = scripted::last_frame();
  EXPECT_EQ(end.text(11, 19, 42), "Viewer programmed by : Tarn Vesk [Morvane]");
  EXPECT_EQ(end.attribute(11, 19), 0x09);
  EXPECT_EQ(end.text(12, 16, 48), "ANSI by : Quillon [KRiX], Hollow-Fenix [Morvane]");
  EXPECT_EQ(end.attribute(12, 16), 0x07);
  EXPECT_EQ(end.cursor_row, 21);
  EXPECT_EQ(end.cursor_column, 0);
  EXPECT_TRUE(dac_is(end, start_dac));
}

// One way to answer the prompt and what must follow from it. Flag 1 stands for the first design
// and 0 for the second; the test uses it to pick the column where the bar starts, and
// `bar_attribute` is the colour expected there.
struct ChoiceCase {
  const char* what;
  std::uint16_t key;
  char echo;
  std::uint8_t flag;
  std::uint8_t bar_attribute;
};

class InterfaceChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(InterfaceChoice, EchoesTheDigitAndRunsTheChosenDesign) {
  const ChoiceCase c = GetParam();
  scripted::reset();
  scripted::schedule_key(100, c.key);
  // The choice is made at 100 ms, so the menu is fully lit by 1990 ms. ESC at 2490 ms leaves a
  // steady menu to look at one millisecond earlier.
  scripted::schedule_key(100 + menu_ready_ms + 500, key::escape);
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, 0);
  const Frame& echoed = frame_at(100);
  EXPECT_EQ(echoed.character(5, 13), c.echo);
  EXPECT_EQ(echoed.attribute(5, 13), 0x07);
  EXPECT_EQ(echoed.cursor_shape, 0x2607);  // hidden before the title
  const Frame& menu = frame_at(100 + menu_ready_ms + 499);
  // Row 11 is the first list row, and its file name field starts at column 12 in the first design
  // and 9 in the second. The bar's colour there shows which design is running.
  EXPECT_EQ(menu.attribute(11, c.flag ? 12 : 9), c.bar_attribute);
  EXPECT_EQ(scripted::last_frame().cursor_shape, 0x0506);
}

// The `what` strings become part of the test names, so they must be unique and hold only letters,
// digits and underscores. The Alt cases expect the digit as echo, not the letter that was typed.
INSTANTIATE_TEST_SUITE_P(
    Keys, InterfaceChoice,
    ::testing::Values(ChoiceCase{"one", key::one, '1', 1, 31},
                      ChoiceCase{"two", key::two, '2', 0, 75},
                      ChoiceCase{"alt_n", key::alt_n, '1', 1, 31},
                      ChoiceCase{"alt_m", key::alt_m, '2', 0, 75},
                      // Alt+M as a terminal whose Alt sets the top bit sends it
                      ChoiceCase{"alt_m_as_i_acute", pc::typed_character_value(U'í'), '2', 0, 75}),
    [](const auto& test) { return std::string(test.param.what); });

// ---- the title sequence

struct PaletteStep {
  std::uint64_t time_ms;
  std::uint8_t white;  // red of DAC register 63, bright white's
  bool title;
  // Lets two whole vectors of steps be compared with one EXPECT_EQ, so a missing, extra or
  // reordered frame fails as surely as a wrong value.
  friend bool operator==(const PaletteStep&, const PaletteStep&) = default;
};

// Turns the frame log into one step per frame, from the choice at 100 ms up to and including
// `end_ms`. Frames with the same time stay separate and in log order, which the flashes need
// because all their steps share one time. Tests that use it must therefore schedule the choice at
// 100 ms.
std::vector<PaletteStep> steps_until(std::uint64_t end_ms) {
  std::vector<PaletteStep> steps;
  for (const Frame& frame : scripted::frames())
    if (frame.time_ms >= 100 && frame.time_ms <= end_ms)
      steps.push_back(
          {frame.time_ms, frame.dac[63].red,
           frame.text(11, 30, 16) == "What is Morvane?" && frame.attribute(11, 30) == 9});
  return steps;
}

TEST(TitleSequence, FadesThePromptOutFlashesTheTitleThreeTimesAndEndsBlack) {
  scripted::reset();
  scripted::schedule_key(100, key::one);
  scripted::schedule_key(100 + menu_ready_ms + 500, key::escape);
  scripted::run(viewer::run_viewer);
  std::vector<PaletteStep> expected;
  // The prompt's fade out: 62 at 100 ms, 61 at 110 ms, down to 0 at 720 ms. The next frame is due
  // at 730 ms, when the last step's 10 ms have passed.
  for (int i = 0; i < 63; ++i)
    expected.push_back({100u + 10u * i, std::uint8_t(62 - i), false});
  const std::uint64_t flash_ms = 730;
  expected.push_back({flash_ms, 0, false});  // the cleared screen, still black
  // The first flash rises straight from black, so only the second and third have a fade down
  // before them. The flashes do not wait between steps, so every one of these frames carries the
  // time 730 ms.
  for (int flash = 0; flash < 3; ++flash) {
    if (flash > 0)
      for (int v = 62; v >= 0; --v)
        expected.push_back({flash_ms, std::uint8_t(v), true});
    for (int v = 1; v <= 63; ++v)
      expected.push_back({flash_ms, std::uint8_t(v), true});
  }
  // The last fade out does wait 10 ms a step: 62 at 730 ms down to 0 at 1350 ms. That is why the
  // comparison stops at 1350, just before the menu's first step.
  for (int i = 0; i < 63; ++i)
    expected.push_back({flash_ms + 10u * i, std::uint8_t(62 - i), true});
  EXPECT_EQ(steps_until(1350), expected);
  // The menu, drawn while black, fades in from 1360 ms on.
  const Frame& first_menu = frame_at(1360);
  EXPECT_EQ(first_menu.dac[63].red, 1);
  // The menu's fade in reaches 1 at 1360 ms and gains one every 10 ms, so it gets to 63 at 1980
  // ms. At 1989 ms the palette must be complete.
  EXPECT_EQ(frame_at(100 + menu_ready_ms - 1).dac[63].red, 63);
}

TEST(TitleSequence, KeysShortenAFadeInAndAreDiscarded) {
  const auto start_dac = power_on_dac();
  scripted::reset();
  scripted::schedule_key(100, key::one);
  scripted::schedule_key(400, key::down);  // waits through the prompt's fade out
  scripted::schedule_key(100 + menu_ready_ms + 500, key::escape);
  scripted::run(viewer::run_viewer);
  const auto steps = steps_until(1350);
  // The first flash jumps from its first step straight to the full palette.
  int full = 0;
  // A shortened flash still has to reach the full palette, and each flash reaches it once whether
  // it climbs step by step or jumps. The count of 3 shows that the key did not skip a flash.
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i].title && steps[i].white == 63)
      ++full;
  EXPECT_EQ(full, 3);
  const auto first_title =
      std::find_if(steps.begin(), steps.end(), [](const PaletteStep& s) { return s.title; });
  ASSERT_NE(first_title, steps.end());
  EXPECT_EQ(first_title->white, 1);
  EXPECT_EQ((first_title + 1)->white, 63);
  EXPECT_EQ(steps.back().white, 0);
  // The down arrow never reached the menu: the bar is still on entry 1.
  EXPECT_EQ(frame_at(100 + menu_ready_ms + 499).attribute(11, 12), 31);
  // A fade in that was cut short must not leave a palette register behind, so the whole palette is
  // compared with the one the machine started with, not just bright white.
  EXPECT_TRUE(dac_is(frame_at(100 + menu_ready_ms + 499), start_dac));
}

// ---- the selection loop

struct MenuKeysResult {
  // Holds one time per key and then that of the closing ESC, so it is one longer than the key
  // list. The frame at times[i] - 1 shows the result of the first i keys: times[0] - 1 is the
  // untouched menu, and the last element minus 1 is the screen after all the keys.
  std::vector<std::uint64_t> times;  // when each key arrives
};

// Chooses `choice`, then sends `keys` one second apart from 3 s on, then ESC.
MenuKeysResult run_menu(std::uint16_t choice, const std::vector<std::uint16_t>& keys) {
  scripted::reset();
  scripted::schedule_key(0, choice);
  MenuKeysResult result;
  std::uint64_t t = first_menu_key_ms;
  for (std::uint16_t k : keys) {
    scripted::schedule_key(t, k);
    result.times.push_back(t);
    t += key_gap_ms;
  }
  scripted::schedule_key(t, key::escape);
  result.times.push_back(t);
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, 0);
  return result;
}

struct Design {
  // The start columns of the three list fields. Their widths are the same in both designs: 10 for
  // the file name, 22 for the title and 16 for the author. In the first design they cover columns
  // 12 to 21, 26 to 47 and 52 to 67.
  int base, title, author;  // columns counted from 0
  std::uint8_t bar;
};
constexpr Design design_1{12, 26, 52, 31};
constexpr Design design_2{9, 27, 56, 75};

// The list shows entries `first` to `first` + 7 and the bar lies on `bar_row` (1 to 8).
void expect_list(const Frame& frame, const Design& d, int first, int bar_row) {
  // List row 1 lies on screen row 11. The table index takes off one for the entry and one for the
  // row, both counted from 1: with `first` 21, row 8 reads index 27, which is entry 28. A `first`
  // above 21 would read past the 28 entries.
  for (int r = 1; r <= 8; ++r) {
    SCOPED_TRACE("list row " + std::to_string(r));
    const int row = r + 10;
    const catalogue_data::Entry& entry = catalogue_data::entries[first + r - 2];
    EXPECT_EQ(frame.text(row, d.base, 10), padded(entry.base_name, 10));
    EXPECT_EQ(frame.text(row, d.title, 22), padded(entry.title, 22));
    EXPECT_EQ(frame.text(row, d.author, 16), padded(entry.author, 16));
    const std::uint8_t want = r == bar_row ? d.bar : 0x03;
    for (int i = 0; i < 22; ++i)
      ASSERT_EQ(frame.attribute(row, d.title + i), want) << i;
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(frame.attribute(row, d.author + i), want) << i;
    if (r == bar_row) {
      for (int i = 0; i < 10; ++i)
        ASSERT_EQ(frame.attribute(row, d.base + i), d.bar) << i;
    }
    // The cells between the fields keep the menu art.
    EXPECT_NE(frame.attribute(row, d.title - 1), d.bar);
    EXPECT_NE(frame.attribute(row, d.title + 22), d.bar);
  }
}

// `first` and `bar_row` describe the list after the key has been pressed `repeat` times, starting
// from where the previous case left it. The cases form a chain, so inserting one shifts what the
// later ones must expect.
struct MoveCase {
  std::uint16_t key;
  int repeat;
  int first;
  int bar_row;
};

TEST(SelectionLoop, MovesTheBarAndScrollsOneEntryAtTheEdges) {
  // Seven downs take the bar to row 8 with entry 1 on top; the next one scrolls. Nineteen more
  // bring entry 21 to the top, so entry 28 is on row 8 and a further down changes nothing. Letters
  // H and P act as up and down, since the arrows' second bytes are the codes of those capitals. I,
  // Q, the page keys and Alt+S must leave the list as it is.
  const MoveCase moves[] = {
      {key::up, 1, 1, 1},         {key::down, 7, 1, 8},      {key::down, 1, 2, 8},
      {key::down, 19, 21, 8},     {key::down, 1, 21, 8},     {key::up, 7, 21, 1},
      {key::up, 1, 20, 1},        {key::down, 3, 20, 4},     {key::letter_h, 1, 20, 3},
      {key::letter_p, 1, 20, 4},  {key::digit_8, 1, 20, 3},  {key::digit_2, 1, 20, 4},
      {key::keypad_8, 1, 20, 3},  {key::keypad_2, 1, 20, 4}, {pc::typed_key('H'), 1, 20, 3},
      {key::letter_i, 1, 20, 3},  {key::letter_q, 1, 20, 3}, {key::page_up, 1, 20, 3},
      {key::page_down, 1, 20, 3}, {key::letter_a, 1, 20, 3}, {pc::alt_key('s'), 1, 20, 3},
  };
  std::vector<std::uint16_t> keys;
  for (const MoveCase& m : moves)
    for (int i = 0; i < m.repeat; ++i)
      keys.push_back(m.key);
  const MenuKeysResult result = run_menu(key::one, keys);
  expect_list(frame_at(result.times[0] - 1), design_1, 1, 1);
  std::size_t index = 0;
  for (const MoveCase& m : moves) {
    // After this addition `index` is the number of keys sent so far, so times[index] is the
    // arrival of the key after this move, or of ESC after the last move. One millisecond before it
    // the move is complete.
    index += static_cast<std::size_t>(m.repeat);
    SCOPED_TRACE("after key " + std::to_string(index));
    expect_list(frame_at(result.times[index] - 1), design_1, m.first, m.bar_row);
  }
}

TEST(SelectionLoop, SwitchKeepsTheSelectionInTheOtherDesignsColumnsAndBar) {
  // Three downs put the bar on row 4. Then "s", "S" and Del each switch the design, since Del's
  // second byte is the code of capital S. After three switches the run is in the second design,
  // where the last down must still move the bar from row 4 to row 5.
  const MenuKeysResult result = run_menu(key::one, {key::down, key::down, key::down, key::letter_s,
                                                    key::capital_s, key::del, key::down});
  expect_list(frame_at(result.times[3] - 1), design_1, 1, 4);
  const Frame& second = frame_at(result.times[4] - 1);
  expect_list(second, design_2, 1, 4);
  // The other design's picture replaced the first one's.
  EXPECT_EQ(second.text(10, 9, 9), "File Name");
  EXPECT_NE(second.text(9, 13, 8), "Filename");
  expect_list(frame_at(result.times[5] - 1), design_1, 1, 4);
  expect_list(frame_at(result.times[6] - 1), design_2, 1, 4);
  expect_list(frame_at(result.times[7] - 1), design_2, 1, 5);
}

TEST(SelectionLoop, StartsInTheSecondDesignWithItsBar) {
  const MenuKeysResult result = run_menu(key::two, {key::down});
  expect_list(frame_at(result.times[0] - 1), design_2, 1, 1);
  expect_list(frame_at(result.times[1] - 1), design_2, 1, 2);
}

// Keys typed while the title fades out for the last time are dropped too:
// neither Enter nor ESC acts on a menu that was never seen.
TEST(TitleSequence, KeysDuringTheLastFadeOutNeverReachTheMenu) {
  ScratchDir dir;
  // Entry 1 needs a real piece: if Enter got through to the menu, this text would appear in some
  // frame, and the search for it below would find it.
  dir.write(piece_name(1), "typed blind\r\n");
  for (const std::uint16_t typed : {key::enter, key::escape}) {
    SCOPED_TRACE(typed);
    scripted::reset();
    scripted::schedule_key(100, key::one);
    scripted::schedule_key(1000, typed);  // the title fades out from 730 ms to 1360 ms
    scripted::schedule_key(100 + menu_ready_ms + 500, key::escape);
    const auto outcome = scripted::run(viewer::run_viewer);
    EXPECT_EQ(outcome.exit_code, 0);
    // The menu fades in whole, step by step, and is still up when ESC comes.
    EXPECT_EQ(frame_at(1370).dac[63].red, 2);
    const Frame& menu = frame_at(100 + menu_ready_ms + 499);
    expect_list(menu, design_1, 1, 1);
    EXPECT_EQ(menu.dac[63].red, 63);
    EXPECT_FALSE(any_frame_shows("typed blind"));
    // The end time shows that only the later ESC ended the run: it comes at 2490 ms, and fading
    // out the menu and fading in the credits take 630 ms each, which gives 3750 ms.
    EXPECT_EQ(outcome.end_ms, 100 + menu_ready_ms + 500 + 1260);
  }
}

// ---- pieces

TEST(PieceDisplay, CopiesTheLinesFiftyMillisecondsApartThenPromptsAndRedrawsTheMenu) {
  ScratchDir dir;
  dir.write(piece_name(2), "\x1b[1;33mLine 1\r\nLine 2\r\nLine 3\r\nLine 4\r\nLine 5");
  const MenuKeysResult result = run_menu(key::one, {key::down, key::enter, key::space});
  const std::uint64_t open_ms = result.times[1];
  for (int line = 1; line <= 5; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    const std::string text = "Line " + std::to_string(line);
    const auto& frames = scripted::frames();
    // Finds the first frame in which the line is on its row, looking only from the Enter key on,
    // so the time checked is when the line appeared and not merely a time when it was visible.
    const auto shown = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) {
      return f.time_ms >= open_ms && f.text(line - 1, 0, 6) == text;
    });
    ASSERT_NE(shown, frames.end());
    EXPECT_EQ(shown->time_ms, open_ms + 50u * (line - 1));
  }
  const Frame& piece = frame_at(open_ms + 250);
  EXPECT_EQ(piece.attribute(0, 0), 0x0E);  // the piece's own colour escape acted
  EXPECT_EQ(piece.cursor_row, 7);          // two empty lines after the last
  ASSERT_EQ(scripted::tones().size(), 1u);
  EXPECT_EQ(scripted::tones()[0].hz, 2000);
  EXPECT_EQ(scripted::tones()[0].on_ms, open_ms + 250);
  const Frame& prompt = frame_at(result.times[2] - 1);
  EXPECT_EQ(prompt.text(23, 29, 19), "[[ Press Any Key ]]");
  EXPECT_EQ(prompt.attribute(23, 29), 0x09);  // no colour from the piece's escapes
  EXPECT_EQ(prompt.text(4, 0, 6), "Line 5");
  // The whole row is compared, so leftovers of the menu to the right of the piece's text would
  // fail the test.
  EXPECT_EQ(prompt.text(0, 0, 80), padded("Line 1", 80));
  expect_list(frame_at(result.times[3] - 1), design_1, 1, 2);
  EXPECT_EQ(frame_at(result.times[3] - 1).text(23, 0, 80), std::string(80, ' '));
}

TEST(PieceDisplay, AKeyStopsItAfterTheLineBeingWrittenAndDoesNotAnswerThePrompt) {
  ScratchDir dir;
  std::string piece;
  for (int line = 1; line <= 40; ++line)
    piece += "Line " + std::to_string(line) + "\r\n";
  dir.write(piece_name(1), piece);
  scripted::reset();
  scripted::schedule_key(0, key::one);
  scripted::schedule_key(3000, key::enter);
  scripted::schedule_key(3160, key::space);  // during the wait after line 4
  scripted::schedule_key(6000, key::enter);  // answers the prompt
  scripted::schedule_key(7000, key::escape);
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(frame_at(3200).text(4, 0, 6), "Line 5");
  EXPECT_FALSE(any_frame_shows("Line 6"));
  ASSERT_EQ(scripted::tones().size(), 1u);
  EXPECT_EQ(scripted::tones()[0].on_ms, 3200u);
  // The prompt still stands just before the second key, which shows that the Space that stopped
  // the piece was used up and did not answer the prompt as well.
  EXPECT_EQ(frame_at(5999).text(23, 29, 19), "[[ Press Any Key ]]");
  expect_list(frame_at(6999), design_1, 1, 1);
}

TEST(PieceDisplay, AMissingPieceShowsTheNoticeOverTheMenuAndKeepsTheSelection) {
  ScratchDir dir;
  // A directory of the piece's name is not a piece.
  std::filesystem::create_directory(dir.path() / piece_name(3));
  const MenuKeysResult result =
      run_menu(key::one, {key::down, key::down, key::enter, key::space, key::down});
  const Frame& notice = frame_at(result.times[3] - 1);
  EXPECT_EQ(notice.text(22, 31, 15), "File Not Found.");
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(notice.attribute(22, 31 + i), 0x09);
  EXPECT_EQ(notice.text(23, 29, 19), "[[ Press Any Key ]]");
  expect_list(notice, design_1, 1, 3);  // the menu stays around the notice
  const Frame& back = frame_at(result.times[4] - 1);
  expect_list(back, design_1, 1, 3);
  EXPECT_EQ(back.text(22, 0, 80), std::string(80, ' '));
  expect_list(frame_at(result.times[5] - 1), design_1, 1, 4);
}

// Runs `check` in a child process whose root directory is `root` and whose
// current directory is `current` inside it, so that a test can put a file
// where the drive's root directory lies without touching the host's own.
// Answers the child's verdict, or nothing when the system allows no private
// root directory.
std::optional<bool> in_private_root(const std::filesystem::path& root, const char* current,
                                    bool (*check)()) {
  // The root is changed in a child because a chroot cannot simply be undone and would affect every
  // later test. `check` is a plain function pointer, so a lambda passed here can capture nothing.
  const pid_t child = fork();
  if (child == 0) {
    // chroot needs a privilege. When it is refused, a new user namespace gives the child that
    // privilege within itself, and chroot is tried again. Status 77 reports that neither way
    // worked, which keeps it apart from 0 for a true verdict and 1 for a false one. _exit leaves
    // without running the parent's exit handlers or flushing its copied buffers.
    if (chroot(root.c_str()) != 0 &&
        (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || chroot(root.c_str()) != 0))
      _exit(77);
    // chroot leaves the current directory where it was, so the change to `current` must follow it
    // and resolves inside the new root. If it fails, `check` does not run and the verdict is
    // false.
    _exit(chdir(current) == 0 && check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return std::nullopt;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    return std::nullopt;
  // A child that was killed by a signal did not exit normally and counts as a false verdict, not
  // as a missing one, so a crash fails the test instead of skipping it.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PieceDisplay, APieceOnlyInTheRootDirectoryIsNotFound) {
  ScratchDir dir;
  dir.write(piece_name(1), "from the root directory\r\n");
  std::filesystem::create_directory(dir.path() / "pack");
  // The run happens in the child, and its frame log does not exist in the parent. The lambda
  // therefore has to examine the frames itself and return one verdict; a failed EXPECT inside
  // run_menu does not reach the parent's test result.
  const std::optional<bool> not_found = in_private_root(dir.path(), "/pack", [] {
    const MenuKeysResult result = run_menu(key::one, {key::enter, key::space});
    const Frame& notice = frame_at(result.times[1] - 1);
    return notice.text(22, 31, 15) == "File Not Found." &&
           !any_frame_shows("from the root directory");
  });
  if (!not_found)
    GTEST_SKIP() << "no private root directory can be made here";
  EXPECT_TRUE(*not_found);
}

// A pack unpacked from an archive may hold links: one that leads out of the
// pack is no piece, one within it is.
TEST(PieceDisplay, APieceThatLinksOutOfThePackIsNotFoundAndOneWithinItIsRead) {
  ScratchDir dir;
  // The target lies beside the scratch directory, with a name derived from it so that parallel
  // processes do not collide. ScratchDir removes only its own directory, so this file is removed
  // by hand, and only after the run has had the chance to follow the link.
  const std::filesystem::path outside =
      dir.path().parent_path() / (dir.path().filename().string() + "_outside");
  std::ofstream(outside, std::ios::binary) << "from outside the pack\r\n";
  std::filesystem::create_symlink(outside, dir.path() / piece_name(1));
  dir.write("within.txt", "from within the pack\r\n");
  std::filesystem::create_symlink("within.txt", dir.path() / piece_name(2));
  const MenuKeysResult result =
      run_menu(key::one, {key::enter, key::space, key::down, key::enter, key::space});
  std::filesystem::remove(outside);
  EXPECT_EQ(frame_at(result.times[1] - 1).text(22, 31, 15), "File Not Found.");
  EXPECT_FALSE(any_frame_shows("from outside the pack"));
  EXPECT_TRUE(any_frame_shows("from within the pack"));
}

TEST(PieceDisplay, AKeyStopsALineFarTooLongToReadAtTheNextLook) {
  ScratchDir dir;
  // A sparse piece far larger than could ever be read: after its first line,
  // one line of zero bytes.
  dir.write(piece_name(1), "first\r\n");
  // Growing the file to 2^40 bytes fills it with zeros that need not take up disk space. Code that
  // read the second line to its end before looking at the keyboard would not finish in reasonable
  // time.
  std::filesystem::resize_file(dir.path() / piece_name(1), std::uintmax_t{1} << 40);
  scripted::reset();
  scripted::schedule_key(0, key::one);
  scripted::schedule_key(first_menu_key_ms, key::enter);
  scripted::schedule_key(first_menu_key_ms + 20, key::space);  // during the first line's wait
  schedule_keys(first_menu_key_ms + 1000, key_gap_ms, {key::enter, key::escape});
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, 0);
  // The key acts as soon as the wait after the first line is over.
  ASSERT_EQ(scripted::tones().size(), 1u);
  // The key comes at 3020 ms, in the 50 ms wait after the first line, so the tone must start at
  // 3050 ms.
  EXPECT_EQ(scripted::tones()[0].on_ms, first_menu_key_ms + viewer::line_pause_ms);
  const Frame& prompt = frame_at(first_menu_key_ms + 999);
  EXPECT_EQ(prompt.text(0, 0, 6), "first ");
  EXPECT_EQ(prompt.text(23, 29, 19), "[[ Press Any Key ]]");
  expect_list(frame_at(first_menu_key_ms + 1999), design_1, 1, 1);
}

TEST(PieceDisplay, AnEmptyPieceWritesOneEmptyLineThenTheTwo) {
  ScratchDir dir;
  dir.write(piece_name(1), "");
  const MenuKeysResult result = run_menu(key::one, {key::enter, key::space});
  // The one empty line costs a full 50 ms wait like any other, so the piece is over at this time.
  // Rows 0 to 22 must be blank; row 23 is left out because the key prompt belongs there. The
  // cursor is on row 3 after one line end from the piece and two more.
  const Frame& shown = frame_at(result.times[0] + 50);
  for (int row = 0; row < 23; ++row)
    EXPECT_EQ(row_text(shown, row), std::string(80, ' '));
  EXPECT_EQ(shown.cursor_row, 3);
  EXPECT_EQ(shown.cursor_column, 0);
}

TEST(PieceDisplay, StopsAtCharacter26AndCutsLongLines) {
  ScratchDir dir;
  // Found whatever the case of its name, as DOS finds it.
  std::string upper_name = piece_name(1);
  // The capitals cover the extension too, while the catalogue keeps its own spelling, so the file
  // can be found only by a search that ignores case.
  std::transform(upper_name.begin(), upper_name.end(), upper_name.begin(), ::toupper);
  dir.write(upper_name, "A\r\n" + std::string(300, 'x') + "\r\nB\x1a" + "SAUCE00 hidden\r\n");
  const MenuKeysResult result = run_menu(key::one, {key::enter, key::space});
  const Frame& shown = frame_at(result.times[1] - 1);
  EXPECT_EQ(shown.text(0, 0, 2), "A ");
  int xs = 0;
  for (std::uint8_t cell : shown.cells)
    xs += cell == 'x';
  // Of the 300 characters 255 are kept and 45 are dropped. They fill rows 1 to 3 and 15 cells of
  // row 4 (3 * 80 + 15), so column 15 of row 4 is blank and "B" starts on row 5. Wrapping the
  // remainder would move "B" or raise the count.
  EXPECT_EQ(xs, 255);
  EXPECT_EQ(shown.text(4, 15, 1), " ");
  EXPECT_EQ(shown.text(5, 0, 2), "B ");
  EXPECT_FALSE(any_frame_shows("SAUCE00"));
}

TEST(PieceDisplay, EveryShippedPieceOpensAndEnds) {
  // This test reads the shipped pack instead of a ScratchDir, so it has to remember and restore
  // the current directory itself.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(LITPACK_PACK_DIR);
  scripted::reset();
  // The run covers 227 seconds of virtual time, 3 for the start and 8 for each of the 28 entries.
  // The limit is set to one virtual hour to leave room for that.
  scripted::set_time_limit(60 * 60 * 1000);
  scripted::schedule_key(0, key::one);
  // Time enough for a piece of 120 lines.
  constexpr std::uint64_t piece_ms = 8000;
  std::vector<std::uint64_t> answers;
  for (int entry = 1; entry <= 28; ++entry) {
    // Each entry gets a slot of 8000 ms: Enter opens the piece, Space answers its prompt after
    // 6000 ms, which is 120 lines at 50 ms, and Down moves on after 7000 ms. A longer piece would
    // take the Space as a request to stop, and the later keys would no longer fit their entries.
    const std::uint64_t t = first_menu_key_ms + piece_ms * static_cast<std::uint64_t>(entry - 1);
    scripted::schedule_key(t, key::enter);
    scripted::schedule_key(t + piece_ms - 2000, key::space);
    scripted::schedule_key(t + piece_ms - 1000, key::down);
    answers.push_back(t + piece_ms - 2000);
  }
  scripted::schedule_key(first_menu_key_ms + piece_ms * 28, key::escape);
  const auto outcome = scripted::run(viewer::run_viewer);
  std::filesystem::current_path(previous);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(any_frame_shows("Runtime error"));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(catalogue_data::entries[i].base_name);
    const Frame& end = frame_at(answers[i] - 1);
    EXPECT_EQ(end.text(23, 29, 19), "[[ Press Any Key ]]") << "the piece did not end in time";
    // A missing piece shows its notice over the menu; a shown one cleared it.
    EXPECT_FALSE(end.text(22, 31, 15) == "File Not Found." && end.attribute(22, 31) == 0x09);
    EXPECT_NE(end.text(9, 13, 8), "Filename");
  }
}

// ---- standard output and the end of the run

TEST(ViewerRun, RunsAgainInOneProcessFromItsLoadTimeState) {
  ScratchDir dir;
  dir.write(piece_name(1), "\x1b[1;31mred\r\n");
  const std::vector<std::uint16_t> keys = {key::down, key::enter, key::space, key::up};
  run_menu(key::one, keys);
  // A copy is needed here because the log belongs to the host and is replaced by the runs that
  // follow. The second log is read last, so a reference is enough for it.
  const std::vector<Frame> first = scripted::frames();
  // A different run in between leaves the palette, the catalogue and the
  // design in other states.
  scripted::reset();
  schedule_keys(0, 1000, {key::two, key::down});
  scripted::schedule_key(2500, key::escape);  // during the menu's fade in
  scripted::run(viewer::run_viewer);
  run_menu(key::one, keys);
  const std::vector<Frame>& again = scripted::frames();
  // The sizes must match before the loop starts, since it uses one index for both logs.
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(again[i].time_ms, first[i].time_ms) << i;
    ASSERT_EQ(again[i].cells, first[i].cells) << i;
    ASSERT_EQ(again[i].dac, first[i].dac) << i;
  }
}

TEST(ViewerRun, EndsWithTheCreditsTheNormalCursorAndExitCodeZero) {
  const auto start_dac = power_on_dac();
  const MenuKeysResult result = run_menu(key::two, {});
  const Frame& end = scripted::last_frame();
  EXPECT_EQ(end.text(11, 19, 42), "Viewer programmed by : Tarn Vesk [Morvane]");
  EXPECT_EQ(end.text(12, 16, 48), "ANSI by : Quillon [KRiX], Hollow-Fenix [Morvane]");
  EXPECT_EQ(end.cursor_shape, 0x0506);
  EXPECT_EQ(end.cursor_row, 21);
  EXPECT_EQ(end.cursor_column, 0);
  EXPECT_TRUE(dac_is(end, start_dac));
  // With no keys given, ESC is sent at 3000 ms and is times[0]. The fade out of the menu and the
  // fade in of the credits take 630 ms each, so the last frame is at 4260 ms.
  EXPECT_EQ(end.time_ms, result.times[0] + 1260);
}

TEST(ViewerRun, StandardOutputToAFileGetsTheMenuStreamsByteForByte) {
  ScratchDir dir;
  dir.write(piece_name(1), "\x1b[2JPiece line\r\n");
  scripted::reset();
  scripted::set_stdout(host::StdoutKind::file);
  scripted::schedule_key(0, key::one);
  schedule_keys(first_menu_key_ms, key_gap_ms,
                {key::letter_s, key::enter, key::space, key::escape});
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, 0);
  // The stream follows the keys: the first design at the start, the second after "s", the piece's
  // own bytes after Enter, and the second design again when the menu is redrawn. The prompt, the
  // title, the list, the notices and the credits must not appear in it.
  const std::string expected = design_bytes(menu_art::design_1) + design_bytes(menu_art::design_2) +
                               "\x1b[2JPiece line\r\n" + design_bytes(menu_art::design_2);
  EXPECT_EQ(scripted::stdout_bytes(), expected);
  // The list is painted over whatever the screen showed.
  expect_list(frame_at(first_menu_key_ms - 1), Design{12, 26, 52, 31}, 1, 1);
}

// `limit` is the number of bytes standard output takes before it fails, and `error` is what the
// failure reports. An error of 0, a write that is merely short, ends the run with 101; in the
// other case the error number itself becomes the exit code.
struct FailureCase {
  const char* what;
  std::size_t limit;
  int error;
  int exit_code;
};

class FailingStdout : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailingStdout, EndsTheRunWithTheRuntimeErrorNumber) {
  const FailureCase c = GetParam();
  ScratchDir dir;
  // The first line takes 52 bytes with its line end. With a limit of 60 bytes beyond the menu's
  // stream, the menu and the first line go through and the write fails 8 bytes into the second
  // line, so the failure happens inside the piece.
  dir.write(piece_name(1), std::string(50, 'p') + "\r\n" + std::string(200, 'q') + "\r\n");
  scripted::reset();
  scripted::set_stdout(host::StdoutKind::device);
  scripted::fail_stdout_after(c.limit, c.error);
  scripted::schedule_key(0, key::one);
  schedule_keys(first_menu_key_ms, key_gap_ms, {key::enter, key::space, key::escape});
  const auto outcome = scripted::run(viewer::run_viewer);
  EXPECT_EQ(outcome.exit_code, c.exit_code);
  EXPECT_LE(scripted::stdout_bytes().size(), c.limit);
  EXPECT_NE(scripted::last_frame().cursor_shape, 0x0506);  // the run never got to its end
}

INSTANTIATE_TEST_SUITE_P(Writes, FailingStdout,
                         ::testing::Values(FailureCase{"short_menu_write", 10, 0, 101},
                                           FailureCase{"refused_menu_write", 10, 5, 5},
                                           FailureCase{"short_piece_write",
                                                       design_bytes(menu_art::design_1).size() + 60,
                                                       0, 101}),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
