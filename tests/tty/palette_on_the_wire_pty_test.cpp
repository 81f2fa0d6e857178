// The terminal host on a pseudo-terminal whose far side plays a terminal
// behind a link (far_terminal.h): the PC's palette set in the terminal's own
// sixteen colours where it shows them set, in the form it takes, and its own
// put back on every way out, those first set late too, nothing changed
// where it does not; no answer left for the shell after Ctrl+C; and at 9600
// bit/s, never more than about a frame in the link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "far_terminal.h"
#include "host/host.h"
#include "host/tty/link/frame_pacing.h"
#include "host/tty/output/renderer.h"
#include "host/tty/output/terminal_palette.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace host::tty {
namespace {

constexpr std::uint32_t step_ms = 20;
constexpr int levels = 16;

// Text in every colour on every background, in a band of the screen small
// enough that drawing it again at the end takes any local link no time.
void draw_screen() {
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 16; ++column)
      pc::put_cell(row, column, static_cast<std::uint8_t>('A' + (row + column) % 26),
                   static_cast<std::uint8_t>(row << 4 | column));
}

pc::DacRegister power_on_dac[pc::dac_registers];

// The first 64 DAC registers at `level` sixteenths of the power-on values.
void set_level(int level) {
  set_dac_level(power_on_dac, level, levels);
}

void fade(bool in) {
  for (int step = 0; step <= levels; ++step) {
    set_level(in ? step : levels - step);
    host::delay(step_ms);
  }
}

void wait_for(char key) {
  while ((pc::wait_key() & 0xFF) != key) {
  }
}

// The screen, then once "g" is typed a fade out and in again; the end once
// "q" is.
void fade_on_key() {
  std::memcpy(power_on_dac, pc::machine().dac, sizeof power_on_dac);
  draw_screen();
  wait_for('g');
  fade(false);
  fade(true);
  wait_for('q');
}

// The screen fading out and in until "q" ends the run or "e" ends it with
// a runtime error.
void fade_until_key() {
  std::memcpy(power_on_dac, pc::machine().dac, sizeof power_on_dac);
  draw_screen();
  for (;;) {
    fade(false);
    fade(true);
    while (pc::key_waiting()) {
      const std::uint16_t key = pc::wait_key();
      if ((key & 0xFF) == 'q')
        host::terminate(0);
      if ((key & 0xFF) == 'e') {
        host::report("Runtime error 2 at 0000:0000.");
        host::terminate(2);
      }
    }
  }
}

// Rows of letters in every colour, shifted by `shift`: a picture as large
// as a menu's, that takes the link a while, the longer the more `rows`.
void draw_picture(int shift, int rows = 8) {
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < pc::screen_columns; ++column)
      pc::put_cell(row, column, static_cast<std::uint8_t>('A' + (row + column + shift) % 26),
                   static_cast<std::uint8_t>((row * 7 + column + shift) % 15 + 1));
}

// A picture, which tells the link's rate; then the palette at black, and a
// moment later another picture, which fades in at once, as a menu does; the
// end once "q" is typed.
void picture_fading_in() {
  std::memcpy(power_on_dac, pc::machine().dac, sizeof power_on_dac);
  draw_picture(0);
  host::delay(600);
  set_level(0);
  host::delay(step_ms);
  draw_picture(1);
  fade(true);
  wait_for('q');
}

ScreenImage last_image_of_fade_on_key() {
  pc::power_on();
  draw_screen();
  ScreenImage image{};
  image_from_machine(image, false);
  return image;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// What puts back the palette the far terminal answers with, xterm's, in
// the form it takes colours in.
std::string xterm_restore(PaletteForm form = PaletteForm::several) {
  constexpr const char* answers[16] = {
      "0000/0000/0000", "cdcd/0000/0000", "0000/cdcd/0000", "cdcd/cdcd/0000",
      "0000/0000/eeee", "cdcd/0000/cdcd", "0000/cdcd/cdcd", "e5e5/e5e5/e5e5",
      "7f7f/7f7f/7f7f", "ffff/0000/0000", "0000/ffff/0000", "ffff/ffff/0000",
      "5c5c/5c5c/ffff", "ffff/0000/ffff", "0000/ffff/ffff", "ffff/ffff/ffff"};
  UserPalette palette{};
  for (int i = 0; i < 16; ++i) {
    const std::string text = "4;" + std::to_string(i) + ";rgb:" + answers[i];
    int index = 0;
    parse_palette_answer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), index,
                         palette.colours[i]);
  }
  palette.answered = 0xFFFF;
  char bytes[palette_restore_capacity];
  return std::string(bytes, put_palette_restore(bytes, palette, 0xFFFF, form));
}

// Whether the terminal's palette was put back after the last time the run set it.
bool palette_put_back(const std::string& arrived, PaletteForm form = PaletteForm::several) {
  const std::string restore = xterm_restore(form);
  const std::size_t at = arrived.rfind(restore);
  return at != std::string::npos && arrived.rfind("\x1b]4;") < at + restore.size();
}

TEST(PaletteOnTheWire, ATerminalThatShowsItsColoursSetFadesByThemAndGetsItsOwnBack) {
  using Sets = VtermScreen::ColourSets;
  struct Case {
    const char* what;
    Sets sets;
    const char* answer_end;
    std::uint64_t delay_us = 0;
  };
  for (const Case c :
       {Case{"as xterm", Sets::as_xterm, "\x1b\\"}, Case{"as mlterm", Sets::as_mlterm, "\x1b\\"},
        Case{"as st, which sets the first of several alone", Sets::as_st, "\x1b\\"},
        Case{"as urxvt, its answers ended by a lone ESC", Sets::as_xterm, "\x1b"},
        Case{"as xterm, its answers over a second away", Sets::as_xterm, "\x1b\\", 550'000}}) {
    SCOPED_TRACE(c.what);
    const PaletteForm form = c.sets == Sets::as_st ? PaletteForm::single : PaletteForm::several;
    FarTerminal terminal;
    terminal.answers_colours = true;
    terminal.screen.colour_sets = c.sets;
    terminal.colour_answer_end = c.answer_end;
    terminal.delay_us = c.delay_us;
    ASSERT_TRUE(terminal.start(fade_on_key, EndScreen::keep));
    const ScreenImage last = last_image_of_fade_on_key();
    ASSERT_TRUE(terminal.play_until(
        [&] { return terminal.screen.mismatch(last, ColourDepth::direct).empty(); }));
    const std::size_t drawn = terminal.arrived.size();
    terminal.type("g");
    // Every step of the fades shown, and their end.
    bool faded = false;
    ASSERT_TRUE(terminal.play_until([&] {
      const bool full = terminal.screen.mismatch(last, ColourDepth::direct).empty();
      faded = faded || !full;
      return faded && full && terminal.queries_answered == terminal.queries;
    }));
    terminal.type("q");
    const int status = terminal.play_to_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The screen was drawn in the terminal's sixteen colours, and each step
    // of the fades was their new values alone: nothing but OSC 4 and the
    // queries after them, until the end.
    const std::string picture = terminal.arrived.substr(0, drawn);
    EXPECT_TRUE(std::regex_search(picture, std::regex("\x1b\\[9[0-7](;4[0-7])?m")));
    EXPECT_FALSE(std::regex_search(picture, std::regex("[34]8;[25];")));
    const std::size_t restore = terminal.arrived.rfind("\x1b[0m\x1b]104");
    const std::size_t last_step =
        terminal.arrived.find("\x1b\\", terminal.arrived.rfind("\x1b]4;", restore));
    const std::string fades = terminal.arrived.substr(drawn, last_step + 2 - drawn);
    EXPECT_GT(count(fades, "\x1b]4;"), 1);
    EXPECT_EQ(count(fades, "\x1b["), count(fades, "\x1b[c"));
    // The terminal's palette is its own again.
    EXPECT_TRUE(palette_put_back(terminal.arrived, form));
  }
}

// A picture larger than a menu's, which tells the link's rate as the
// programs' pictures do, then the screen alone, and the end once "q" is typed.
void picture_then_screen_until_q() {
  constexpr int rows = 16;
  draw_picture(0, rows);
  host::delay(600);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < pc::screen_columns; ++column)
      pc::put_cell(row, column, ' ', 0x07);
  draw_screen();
  wait_for('q');
}

TEST(PaletteOnTheWire, TheLastPictureStaysInColoursOfItsOwnWhereTheRunEndsAsItShould) {
  struct Case {
    std::uint64_t bytes_per_s;
    const char* key;
    bool drawn_again;
  };
  // At the end the picture is drawn again in colours of its own at any rate,
  // so that the screen that stays is the PC's; Ctrl+C ends the run at once,
  // and at 9600 bit/s, where that would take a second, leaves it in the
  // terminal's own colours.
  for (const Case c :
       {Case{125'000, "q", true}, Case{1200, "q", true}, Case{1200, "\x03", false}}) {
    SCOPED_TRACE(std::to_string(c.bytes_per_s) + " " + c.key);
    FarTerminal terminal;
    terminal.answers_colours = true;
    terminal.bytes_per_s = c.bytes_per_s;
    terminal.delay_us = 50'000;
    ASSERT_TRUE(terminal.start(picture_then_screen_until_q, EndScreen::keep));
    const ScreenImage last = last_image_of_fade_on_key();
    ASSERT_TRUE(terminal.play_until(
        [&] { return terminal.screen.mismatch(last, ColourDepth::direct).empty(); }, 30));
    terminal.type(c.key);
    const int status = terminal.play_to_end(30);
    if (*c.key == 'q') {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    }
    EXPECT_TRUE(palette_put_back(terminal.arrived));
    EXPECT_EQ(terminal.arrived.find("38;2;") != std::string::npos, c.drawn_again);
    if (c.drawn_again) {
      EXPECT_EQ(terminal.screen.mismatch(last, ColourDepth::direct), "");
    }
  }
}

// A terminal that does not answer for its colours, or answers but shows
// none set (it takes neither form), is drawn in 24-bit colour as before.
TEST(PaletteOnTheWire, ATerminalThatCannotBeShownToSetColoursIsDrawnAsBefore) {
  for (const bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "answers, shows none set" : "does not answer");
    FarTerminal terminal;
    terminal.answers_colours = answers;
    terminal.screen.colour_sets = VtermScreen::ColourSets::none;
    ASSERT_TRUE(terminal.start(fade_on_key, EndScreen::keep));
    const ScreenImage last = last_image_of_fade_on_key();
    ASSERT_TRUE(terminal.play_until(
        [&] { return terminal.screen.mismatch(last, ColourDepth::direct).empty(); }));
    terminal.type("g");
    terminal.type("q");
    EXPECT_EQ(terminal.play_to_end(), 0);
    EXPECT_NE(terminal.arrived.find("38;2;"), std::string::npos);
    EXPECT_FALSE(std::regex_search(terminal.arrived, std::regex("\x1b\\[9[0-7](;4[0-7])?m")));
    EXPECT_EQ(terminal.screen.mismatch(last, ColourDepth::direct), "");
    if (answers) {
      // The two colours the probe set, had they been taken, given back.
      EXPECT_NE(terminal.arrived.rfind("\x1b]104;0;8\x1b\\\x1b]4;0;rgb:00/00/00\x1b\\"
                                       "\x1b]4;8;rgb:7f/7f/7f\x1b\\"),
                std::string::npos);
    } else {
      // Asked once, never set nor put back.
      EXPECT_EQ(count(terminal.arrived, "\x1b]4;"), 1);
      EXPECT_EQ(terminal.arrived.find("\x1b]104"), std::string::npos);
    }
  }
}

TEST(PaletteOnTheWire, EveryWayOutPutsTheTerminalsPaletteBack) {
  enum class Way { end, runtime_error, ctrl_c, ctrl_backslash, term, hang_up, suspend };
  struct Case {
    Way way;
    int exit_code;  // -1: ended by `signal_number`
    int signal_number;
  };
  for (const Case c :
       {Case{Way::end, 0, 0}, Case{Way::runtime_error, 2, 0}, Case{Way::ctrl_c, -1, SIGINT},
        Case{Way::ctrl_backslash, -1, SIGQUIT}, Case{Way::term, -1, SIGTERM},
        Case{Way::hang_up, -1, SIGHUP}, Case{Way::suspend, 0, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.way));
    FarTerminal terminal;
    terminal.answers_colours = true;
    terminal.delay_us = 5000;
    ASSERT_TRUE(terminal.start(fade_until_key, EndScreen::keep));
    // In the middle of a fade.
    ASSERT_TRUE(terminal.play_until([&] { return count(terminal.arrived, "\x1b]4;") > 8; }));
    switch (c.way) {
      case Way::end:
        terminal.type("q");
        break;
      case Way::runtime_error:
        terminal.type("e");
        break;
      case Way::ctrl_c:
        terminal.type("\x03");
        break;
      case Way::ctrl_backslash:
        terminal.type("\x1c");
        break;
      case Way::term:
        terminal.signal(SIGTERM);
        break;
      case Way::hang_up:
        terminal.signal(SIGHUP);
        break;
      case Way::suspend: {
        // A process group of its own session, with no shell to stop it for:
        // the suspend gives the terminal back and takes it again at once,
        // the palette set again as the run goes on.
        terminal.type("\x1a");
        const std::size_t typed = terminal.arrived.size();
        std::size_t given_back = std::string::npos;
        ASSERT_TRUE(terminal.play_until([&] {
          given_back = terminal.arrived.find(xterm_restore(), typed);
          return given_back != std::string::npos &&
                 terminal.arrived.find("\x1b]4;0;", given_back + 8) != std::string::npos;
        }));
        terminal.type("q");
        break;
      }
    }
    const int status = terminal.play_to_end();
    if (c.exit_code >= 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_code) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
    }
    EXPECT_TRUE(palette_put_back(terminal.arrived));
  }
}

// A first picture of two colours, then once "g" is typed one of every
// colour; the end once "q" is.
void colours_on_key() {
  for (int column = 0; column < 16; ++column)
    pc::put_cell(0, column, 'A', 0x07);
  wait_for('g');
  draw_screen();
  wait_for('q');
}

TEST(PaletteOnTheWire, ColoursFirstSetInALaterFrameAreGivenBackToo) {
  for (const bool ctrl_c : {false, true}) {
    SCOPED_TRACE(ctrl_c ? "Ctrl+C" : "the end");
    FarTerminal terminal;
    terminal.answers_colours = true;
    ASSERT_TRUE(terminal.start(colours_on_key, EndScreen::keep));
    pc::power_on();
    for (int column = 0; column < 16; ++column)
      pc::put_cell(0, column, 'A', 0x07);
    ScreenImage first{};
    image_from_machine(first, false);
    ASSERT_TRUE(terminal.play_until(
        [&] { return terminal.screen.mismatch(first, ColourDepth::direct).empty(); }));
    terminal.type("g");
    const ScreenImage last = last_image_of_fade_on_key();
    ASSERT_TRUE(terminal.play_until(
        [&] { return terminal.screen.mismatch(last, ColourDepth::direct).empty(); }));
    terminal.type(ctrl_c ? "\x03" : "q");
    const int status = terminal.play_to_end();
    if (ctrl_c) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(palette_put_back(terminal.arrived));
  }
}

TEST(PaletteOnTheWire, CtrlCLeavesNoAnswerForTheShellHoweverLateTheAnswersCome) {
  for (const std::uint64_t answer_ms : {20u, 150u}) {
    for (const bool with_an_answer : {false, true}) {
      SCOPED_TRACE(std::to_string(answer_ms) + (with_an_answer ? " ms, with an answer" : " ms"));
      FarTerminal terminal;
      terminal.delay_us = answer_ms * 1000 / 2;
      ASSERT_TRUE(terminal.start(fade_until_key, EndScreen::restore));
      // Right after a frame's query has reached the terminal, its answer on
      // its way; or in one read with that answer.
      ASSERT_TRUE(terminal.play_until(
          [&] { return terminal.queries > 4 && terminal.answer_on_its_way(); }));
      if (with_an_answer)
        terminal.type_with_next_answer("\x03");
      else
        terminal.type("\x03");
      const int status = terminal.play_to_end();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
      EXPECT_EQ(terminal.left_for_shell(), "");
    }
  }
}

// Answers that take longer than the start waits for them: Ctrl+C as the run
// starts ends it before any has come, and the end takes them in as they do.
TEST(PaletteOnTheWire, CtrlCAtTheStartLeavesNoAnswerForTheShellWhenTheyTakeOverASecond) {
  FarTerminal terminal;
  terminal.answers_colours = true;
  terminal.delay_us = 700'000;
  ASSERT_TRUE(terminal.start(fade_until_key, EndScreen::restore));
  terminal.type("\x03");
  const int status = terminal.play_to_end();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(terminal.left_for_shell(), "");
}

TEST(PaletteOnTheWire, At9600BitsASecondNoFrameWaitsBehindAnotherAndTheFadeEndsExact) {
  FarTerminal terminal;
  terminal.answers_colours = true;
  terminal.bytes_per_s = 1200;
  terminal.delay_us = 150'000;
  ASSERT_TRUE(terminal.start(fade_on_key, EndScreen::restore));
  const ScreenImage last = last_image_of_fade_on_key();
  ASSERT_TRUE(terminal.play_until(
      [&] { return terminal.screen.mismatch(last, ColourDepth::direct).empty(); }, 30));
  const std::size_t first_frame = terminal.arrived.size();
  terminal.most_in_link = 0;
  terminal.type("g");
  // The fades' last step, the palette at full again, shows before the end.
  bool faded = false;
  ASSERT_TRUE(terminal.play_until(
      [&] {
        const bool full = terminal.screen.mismatch(last, ColourDepth::direct).empty();
        faded = faded || !full;
        return faded && full;
      },
      30));
  // Each step is the palette alone, at most palette_capacity bytes and its query: about
  // one of them was on the link at any time, never a queue of them (two, as
  // this side may be slow to read what a busy machine wrote apart).
  EXPECT_LE(terminal.most_in_link, 2 * (palette_capacity + attributes_query_size));
  EXPECT_GT(first_frame, 300u);
  terminal.type("q");
  const int status = terminal.play_to_end(30);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(palette_put_back(terminal.arrived));
}

TEST(PaletteOnTheWire, AFadeThatStartsWhileItsPictureCrossesShowsEveryStepAfterIt) {
  // 256 kbit/s: the picture takes the link about a tenth of a second, in
  // which the fade has taken several steps; they are kept, and follow it
  // one by one, not skipped, nor sent to wait on the link behind it.
  FarTerminal terminal;
  terminal.answers_colours = true;
  terminal.bytes_per_s = 32'000;
  terminal.delay_us = 40'000;
  ASSERT_TRUE(terminal.start(picture_fading_in, EndScreen::restore));
  pc::power_on();
  draw_picture(1);
  ScreenImage last{};
  image_from_machine(last, false);
  ASSERT_TRUE(terminal.play_until(
      [&] { return terminal.screen.mismatch(last, ColourDepth::direct).empty(); }, 30));
  // The frames as they came, each ended by its query: the picture is the
  // last large one, the steps those after it.
  std::size_t picture = 0;
  int steps_after = 0;
  const std::string query(attributes_query, attributes_query_size);
  for (std::size_t from = 0, end; (end = terminal.arrived.find(query, from)) != std::string::npos;
       from = end + query.size()) {
    if (end - from > 1500) {
      picture = end - from;
      steps_after = 0;
    } else if (terminal.arrived.compare(from, 4, "\x1b]4;") == 0) {
      ++steps_after;
    }
  }
  ASSERT_GT(picture, 1500u);
  EXPECT_GE(steps_after, levels);
  EXPECT_LE(terminal.most_in_link, picture + 2 * (palette_capacity + attributes_query_size));
  terminal.type("q");
  const int status = terminal.play_to_end(30);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace host::tty
