// The view of the PC's screen in the terminal: where it stands in windows of
// several sizes, and which row a 24-row window leaves out, judged over whole
// runs of both programs on every screen they show.
#include "host/tty/output/screen_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "appform_test_support.h"
#include "catalogue_entries.h"
#include "host/scripted/scripted_host.h"
#include "pc/cp437.h"
#include "viewer_driver.h"
#include "viewer_test_support.h"

namespace {

namespace scripted = host::scripted;
using host::tty::hidden_row;
using host::tty::ScreenCells;
using host::tty::ScreenView;
using host::tty::view_in;
using scripted::Frame;

TEST(ScreenView, StandsCentredAndLeavesARowOutOnlyBelow25Rows) {
  struct Case {
    int columns, rows;
    ScreenView view;
  };
  const Case cases[] = {
      {80, 25, {0, 0, 25, true}},  {80, 24, {0, 0, 24, true}},    {120, 40, {7, 20, 25, true}},
      {81, 26, {0, 0, 25, true}},  {100, 24, {0, 10, 24, true}},  {79, 25, {0, 0, 25, false}},
      {80, 23, {0, 0, 24, false}}, {200, 60, {17, 60, 25, true}},
  };
  for (const Case& c : cases) {
    const ScreenView v = view_in(c.columns, c.rows);
    EXPECT_EQ(v.top, c.view.top) << c.columns << "x" << c.rows;
    EXPECT_EQ(v.left, c.view.left) << c.columns << "x" << c.rows;
    EXPECT_EQ(v.rows, c.view.rows) << c.columns << "x" << c.rows;
    EXPECT_EQ(v.fits, c.view.fits) << c.columns << "x" << c.rows;
  }
}

// A screen of spaces on black, an x on each of the rows given (from 0), and
// row `blue` (when not -1) blank on blue.
struct SmallScreen {
  std::uint8_t cells[pc::text_buffer_size];
  SmallScreen(const std::vector<int>& rows_with_text, int blue) {
    for (std::size_t i = 0; i < sizeof cells; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
    for (int row : rows_with_text)
      cells[pc::cell_offset(row, 5)] = 'x';
    if (blue >= 0) {
      for (int column = 0; column < pc::screen_columns; ++column)
        cells[pc::cell_offset(blue, column) + 1] = 0x17;
    }
  }
};

TEST(ScreenView, TheRowLeftOutShowsNothingAndStaysWhileItCan) {
  std::vector<int> all_rows;
  for (int row = 0; row < pc::screen_rows; ++row)
    all_rows.push_back(row);
  struct Case {
    const char* what;
    std::vector<int> text_rows;
    int blue;
    int cursor_row;
    bool cursor_visible;
    int before;
    int hidden;
  };
  const Case cases[] = {
      {"an empty screen keeps the row", {}, -1, 0, false, 10, 10},
      {"the bottom first", {0, 10}, -1, 0, false, 10, 24},
      {"the top next", {10, 24}, -1, 0, false, 24, 0},
      {"then the highest empty row", {0, 1, 2, 24}, -1, 0, false, 24, 3},
      {"an empty row kept though an edge frees", {0}, -1, 0, false, 7, 7},
      {"never the visible cursor's row", {0}, -1, 24, true, 24, 1},
      {"a hidden cursor's row may go", {0}, -1, 24, false, 24, 24},
      {"a blank band of colour stays in the middle", {0, 1, 2, 24}, 3, 0, false, 24, 4},
      {"but may go at an edge", {0}, 24, 0, false, 24, 24},
      {"all full, the cursor low: the top goes", all_rows, -1, 24, false, 24, 0},
      {"all full, the cursor high: the bottom goes", all_rows, -1, 2, false, 12, 24},
      {"all full, the edge kept while the cursor is away", all_rows, -1, 20, false, 0, 0},
  };
  for (const Case& c : cases) {
    const SmallScreen screen(c.text_rows, c.blue);
    EXPECT_EQ(hidden_row({screen.cells, c.cursor_row, c.cursor_visible}, c.before), c.hidden)
        << c.what;
  }
}

bool draws_nothing(const Frame& frame, int row) {
  for (int column = 0; column < pc::screen_columns; ++column) {
    if (!pc::cp437_blank(frame.character(row, column)))
      return false;
  }
  return true;
}

ScreenCells cells_of(const Frame& frame) {
  return {frame.cells.data(), frame.cursor_row, pc::cursor_shape_visible(frame.cursor_shape)};
}

// Follows the row left out through every frame of the run just made, as the
// terminal host does, and checks what a user of a 24-row window sees: every
// row that draws something, the visible cursor's row, and a view that only
// moves when the row it left out comes to hold something.
void expect_nothing_hidden_and_no_jumps(const char* run) {
  int hidden = pc::screen_rows - 1;
  int moves = 0;
  const auto& frames = scripted::frames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& frame = frames[i];
    const ScreenCells screen = cells_of(frame);
    const int before = hidden;
    hidden = hidden_row(screen, before);
    ASSERT_TRUE(draws_nothing(frame, hidden))
        << run << ", frame " << i << " at " << frame.time_ms << " ms: row " << hidden + 1
        << " hidden, it shows '" << frame.text(hidden, 0, 80) << "'";
    ASSERT_FALSE(screen.cursor_visible && screen.cursor_row == hidden) << run << ", frame " << i;
    if (hidden != before) {
      ++moves;
      EXPECT_TRUE(!draws_nothing(frame, before) ||
                  (screen.cursor_visible && screen.cursor_row == before))
          << run << ", frame " << i << ": the view moved from row " << before + 1 << " to "
          << hidden + 1 << " with nothing to show on row " << before + 1;
    }
  }
  std::printf("%s: the view moved %d times in %zu frames\n", run, moves, frames.size());
}

bool shows(const Frame& frame, const std::string& text) {
  for (int row = 0; row < pc::screen_rows; ++row) {
    if (frame.text(row, 0, 80).find(text) != std::string::npos)
      return true;
  }
  return false;
}

// How many times `text` came on the screen.
int times_shown(const std::string& text) {
  int times = 0;
  bool before = false;
  for (const Frame& frame : scripted::frames()) {
    const bool now = shows(frame, text);
    times += now && !before ? 1 : 0;
    before = now;
  }
  return times;
}

bool shown_in_some_frame(const std::string& text) {
  return times_shown(text) > 0;
}

// Keys a second apart from `first_ms`, each after the screen it answers has settled.
void keys_from(std::uint64_t first_ms, std::initializer_list<std::uint16_t> keys) {
  viewer_test::schedule_keys(first_ms, 1000, keys);
}

namespace vkey = viewer_test::key;

TEST(ScreenViewOfTheViewer, EveryPieceBothDesignsAndTheCredits) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(LITPACK_PACK_DIR);
  scripted::reset();
  // Design 1: every piece read to its end (none takes 5 s), the bar moved on
  // after each; then design 2, a piece cut short by a key, and the credits.
  keys_from(0, {vkey::one});
  std::uint64_t t = 4000;
  for (std::size_t entry = 0; entry < std::size(catalogue_data::entries); ++entry, t += 10000) {
    keys_from(t, {vkey::enter});
    keys_from(t + 8000, {vkey::space, vkey::down});
  }
  keys_from(t, {vkey::letter_s, vkey::page_up, vkey::enter});
  keys_from(t + 3500, {vkey::space, vkey::space, vkey::escape});
  scripted::run(viewer::run_viewer);
  std::filesystem::current_path(previous);
  expect_nothing_hidden_and_no_jumps("viewer on the pack");
  for (const char* text :
       {"Filename", "File Name", "[[ Press Any Key ]]", "What is Morvane?", "Viewer programmed by"})
    EXPECT_TRUE(shown_in_some_frame(text)) << text;
}

TEST(ScreenViewOfTheViewer, FileNotFoundAndItsKeyPrompt) {
  viewer_test::ScratchDir empty;
  scripted::reset();
  keys_from(0, {vkey::two});
  keys_from(4000, {vkey::enter, vkey::space, vkey::down, vkey::enter, vkey::space, vkey::escape});
  scripted::run(viewer::run_viewer);
  expect_nothing_hidden_and_no_jumps("viewer without pieces");
  EXPECT_TRUE(shown_in_some_frame("File Not Found."));
}

// Started on the blank screen of a PC just powered on, as in the terminal,
// where the user's own screen is kept aside by the terminal.
class ScreenViewOfTheFormGenerator : public appform_test::InTemporaryDirectory {};

TEST_F(ScreenViewOfTheFormGenerator, SelectionFormsMessagesAndClosingPanels) {
  using namespace appform_test;
  KeyScript script;
  // The generic-data message, then a writer's form filled and saved.
  choose(script, "writer");
  script.key(f10);
  script.key(enter);
  fill(script, read_fields("writer_sample"));
  script.key(f10);
  // A courier's form and a dist site's, both shredded.
  choose(script, "courier");
  script.text("half");
  script.key(escape);
  choose(script, "dist_site");
  fill(script, read_fields("dist_site_one_char"));
  script.key(escape);
  // Out through the thanks and the upload panels.
  script.keys({escape, enter, enter});
  scripted::run(appform::entry);
  expect_nothing_hidden_and_no_jumps("form generator");
  for (const char* text : {"Apply for position of: Courier", "You MUST fill out ALL the Generic",
                           "Morvane Writer Application", "Morvane Courier Application",
                           "Morvane Dist Site Application", "Thank you for your interest",
                           "Please upload this .ZIP file to:"})
    EXPECT_TRUE(shown_in_some_frame(text)) << text;
}

TEST_F(ScreenViewOfTheFormGenerator, TheOtherClosingPanels) {
  using namespace appform_test;
  {
    KeyScript script;
    script.keys({escape, enter});
    scripted::run(appform::entry);
    expect_nothing_hidden_and_no_jumps("nothing saved");
    EXPECT_TRUE(shown_in_some_frame("Why run the damn generator"));
  }
  ASSERT_EQ(mkdir("A-MORV.APP", 0755), 0);
  KeyScript script;
  choose(script, "courier");
  fill(script, read_fields("courier_one_char"));
  script.keys({f10, enter});
  scripted::run(appform::entry);
  expect_nothing_hidden_and_no_jumps("a failed save");
  EXPECT_TRUE(shown_in_some_frame("I'm sorry to report"));
}

}  // namespace
