// The screens that settle on a slow link are the PC's, cell for cell, as on
// a direct one: after a key pressed in a fade, after a piece drawn row by
// row, and the last, at 9600 and 2400 bit/s, on a terminal that answers for
// its sixteen colours and on one that does not (far_terminal.h).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "far_terminal.h"
#include "host/host.h"
#include "host/tty/output/renderer.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace host::tty {
namespace {

constexpr int levels = 16;
pc::DacRegister power_on_dac[pc::dac_registers];

void set_level(int level) {
  set_dac_level(power_on_dac, level, levels);
}

// A band of letters in eight colours, shifted by `shift`: small, so that a
// run at 2400 bit/s takes seconds, not minutes.
void draw_band(int shift) {
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 16; ++column)
      pc::put_cell(row, column, static_cast<std::uint8_t>('A' + (row + column + shift) % 26),
                   static_cast<std::uint8_t>((row * 4 + column / 4 + shift) % 15 + 1));
}

void clear() {
  for (int row = 0; row < pc::screen_rows; ++row)
    for (int column = 0; column < pc::screen_columns; ++column)
      pc::put_cell(row, column, ' ', 0x07);
}

// A piece as the viewer shows one: its rows one after another.
void draw_piece_row(int row) {
  for (int column = 0; column < 16; ++column)
    pc::put_cell(row + 6, column + 4, static_cast<std::uint8_t>('a' + (row * 3 + column) % 26),
                 static_cast<std::uint8_t>(row % 2 ? 0x1E : 0x4F));
}

void draw_last() {
  for (int column = 0; column < 12; ++column)
    pc::put_cell(20, column, static_cast<std::uint8_t>("Thank you ;)"[column]), 0x0B);
}

void wait_for(char key) {
  while ((pc::wait_key() & 0xFF) != key) {
  }
}

// The band fading in from black until a key, which ends the fade at once
// and shows the band shifted; "p" the piece; "q" a fade out, and the last
// screen in full colour.
void settling_run() {
  std::memcpy(power_on_dac, pc::machine().dac, sizeof power_on_dac);
  set_level(0);
  draw_band(0);
  for (int level = 1; level <= levels && !pc::key_waiting(); ++level) {
    set_level(level);
    host::delay(20);
  }
  pc::wait_key();
  set_level(levels);
  draw_band(1);
  wait_for('p');
  clear();
  for (int row = 0; row < 4; ++row) {
    draw_piece_row(row);
    host::delay(30);
  }
  wait_for('q');
  for (int level = levels; level >= 0; --level) {
    set_level(level);
    host::delay(20);
  }
  clear();
  draw_last();
  set_level(levels);
}

// The PC's screen at each place the run settles.
struct Settled {
  ScreenImage after_key{};
  ScreenImage after_piece{};
  ScreenImage last{};
};

Settled settled_screens() {
  Settled s;
  pc::power_on();
  draw_band(1);
  image_from_machine(s.after_key, false);
  clear();
  for (int row = 0; row < 4; ++row)
    draw_piece_row(row);
  image_from_machine(s.after_piece, false);
  clear();
  draw_last();
  image_from_machine(s.last, false);
  return s;
}

// The run on a link of `bytes_per_s` and `delay_us` each way, on a terminal
// that answers for its colours and on one that does not: each screen that
// settles is the PC's, the last one too.
void expect_the_pcs_screens(std::uint64_t bytes_per_s, std::uint64_t delay_us) {
  const Settled pc_screens = settled_screens();
  for (const bool answers_colours : {true, false}) {
    SCOPED_TRACE(answers_colours ? "colours answered" : "colours not answered");
    FarTerminal terminal;
    terminal.bytes_per_s = bytes_per_s;
    terminal.delay_us = delay_us;
    terminal.answers_colours = answers_colours;
    ASSERT_TRUE(terminal.start(settling_run, EndScreen::keep));
    // Pressed as the fade begins.
    terminal.type("k");
    const auto shows = [&](const ScreenImage& image) {
      return terminal.play_until(
          [&] { return terminal.screen.mismatch(image, ColourDepth::direct).empty(); }, 60);
    };
    EXPECT_TRUE(shows(pc_screens.after_key))
        << terminal.screen.mismatch(pc_screens.after_key, ColourDepth::direct);
    terminal.type("p");
    EXPECT_TRUE(shows(pc_screens.after_piece))
        << terminal.screen.mismatch(pc_screens.after_piece, ColourDepth::direct);
    terminal.type("q");
    const int status = terminal.play_to_end(60);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(terminal.screen.mismatch(pc_screens.last, ColourDepth::direct), "");
  }
}

TEST(SettledScreens, OnADirectLinkAreThePcs) {
  expect_the_pcs_screens(0, 0);
}

TEST(SettledScreens, At9600BitsASecondAreThePcs) {
  expect_the_pcs_screens(1200, 150'000);
}

TEST(SettledScreens, At2400BitsASecondAreThePcs) {
  expect_the_pcs_screens(240, 300'000);
}

}  // namespace
}  // namespace host::tty
