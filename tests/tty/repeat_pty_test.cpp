// The terminal host on a pseudo-terminal whose far side plays a terminal
// (far_terminal.h): one whose cursor shows that it repeats a glyph (REP) gets
// the runs of a glyph as REP; one whose cursor shows it does not gets none,
// and both show the same screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <iterator>
#include <regex>
#include <string>

#include "far_terminal.h"
#include "host/tty/output/renderer.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace host::tty {
namespace {

// Rows of blocks and lines, as the menus draw them, beside a little text.
void draw_runs() {
  for (int row = 2; row < 12; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool text = column >= 30 && column < 36;
      pc::put_cell(row, column,
                   text      ? static_cast<std::uint8_t>('a' + column - 30)
                   : row % 2 ? 0xDB
                             : 0xC4,
                   static_cast<std::uint8_t>(text ? 0x1F : row));
    }
  }
}

void draw_runs_until_q() {
  draw_runs();
  while ((pc::wait_key() & 0xFF) != 'q') {
  }
}

ScreenImage image_of_runs() {
  pc::power_on();
  draw_runs();
  ScreenImage image{};
  image_from_machine(image, false);
  return image;
}

// "CSI n b" sequences, the start's own query among them.
long repeats_in(const std::string& bytes) {
  const std::regex repeat("\x1b\\[[0-9]*b");
  return std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), repeat),
                       std::sregex_iterator());
}

TEST(RepeatOnTheWire, ATerminalWhoseCursorShowsThatItRepeatsGetsRunsAsRepeats) {
  struct Case {
    const char*
        cursor_position;  // the answer to the start's query; empty: libvterm's, which repeats
    bool repeats;
  };
  for (const Case c : {Case{"", true}, Case{"\x1b[2;2R", false}}) {
    SCOPED_TRACE(c.repeats ? "repeats" : "does not repeat");
    FarTerminal terminal;
    terminal.cursor_position = c.cursor_position;
    ASSERT_TRUE(terminal.start(draw_runs_until_q, EndScreen::keep));
    const ScreenImage last = image_of_runs();
    ASSERT_TRUE(terminal.play_until(
        [&] { return terminal.screen.mismatch(last, ColourDepth::direct).empty(); }));
    terminal.type("q");
    const int status = terminal.play_to_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(repeats_in(terminal.arrived) > 1, c.repeats);
    EXPECT_EQ(terminal.screen.mismatch(last, ColourDepth::direct), "");
  }
}

}  // namespace
}  // namespace host::tty
