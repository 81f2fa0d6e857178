#include "host/tty/terminal_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace host::tty {
namespace {

TEST(TerminalKind, ColourDepthAndErasesFromTheEnvironment) {
  struct Case {
    TerminalEnvironment env;
    ColourDepth depth;
    bool erase_fills_colour;
  } cases[] = {
      {{"xterm-256color", "truecolor", nullptr, nullptr, nullptr, nullptr, nullptr},
       ColourDepth::direct,
       true},
      {{"xterm-256color", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
       ColourDepth::indexed256,
       true},
      {{"xterm-kitty", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
       ColourDepth::direct,
       true},
      {{"xterm-256color", nullptr, nullptr, nullptr, "7600", nullptr, nullptr},
       ColourDepth::direct,
       true},
      {{"linux", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, ColourDepth::ansi16, true},
      {{"screen", nullptr, nullptr, "1234.pts-0", nullptr, nullptr, nullptr},
       ColourDepth::ansi16,
       false},
      {{"screen-256color", nullptr, "/tmp/tmux-0/default,1,0", nullptr, nullptr, nullptr, nullptr},
       ColourDepth::indexed256,
       true},
      {{"screen-256color", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
       ColourDepth::indexed256,
       false},
      // GNU screen run from a 24-bit terminal: what the outer terminal set is
      // still there, but screen cannot pass 24-bit colour on.
      {{"screen.xterm-256color", "truecolor", nullptr, "1234.pts-0", "7600", nullptr, nullptr},
       ColourDepth::indexed256,
       false},
      {{"screen", "truecolor", nullptr, "1234.pts-0", nullptr, "230800", nullptr},
       ColourDepth::ansi16,
       false},
      // tmux takes 24-bit colour and passes it on as the outer terminal allows.
      {{"tmux-256color", "truecolor", "/tmp/tmux-0/default,1,0", nullptr, nullptr, nullptr, "tmux"},
       ColourDepth::direct,
       true},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, ColourDepth::ansi16, true},
  };
  for (const Case& c : cases) {
    const TerminalKind kind = terminal_kind(c.env);
    const char* term = c.env.term ? c.env.term : "(none)";
    EXPECT_EQ(kind.depth, c.depth) << term;
    EXPECT_EQ(kind.erase_fills_colour, c.erase_fills_colour) << term;
  }
}

TEST(TerminalKind, WhatTermSaysTheTerminalCanDo) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool places_cursor;
    ColourDepth depth;
    bool asks_modes;
  } cases[] = {
      {"dumb", nullptr, false, ColourDepth::ansi16, true},
      {"dumb", "truecolor", false, ColourDepth::direct, true},
      {"unknown", nullptr, false, ColourDepth::ansi16, true},
      {"vt52", nullptr, false, ColourDepth::ansi16, true},
      // A DEC VT has no colour: sixteen at most, which it ignores, whatever
      // the terminal that runs the shell exported; and none of xterm's modes.
      {"vt100", "truecolor", true, ColourDepth::ansi16, false},
      {"vt220-8bit", "truecolor", true, ColourDepth::ansi16, false},
      {"vt102", nullptr, true, ColourDepth::ansi16, false},
      {"vt525", nullptr, true, ColourDepth::ansi16, true},
      {"vte-256color", nullptr, true, ColourDepth::indexed256, true},
      // 24-bit colour with COLORTERM empty, as mlterm and st leave it.
      {"mlterm", nullptr, true, ColourDepth::direct, true},
      {"st-256color", nullptr, true, ColourDepth::direct, true},
      {"st", nullptr, true, ColourDepth::direct, true},
      {"stterm-256color", nullptr, true, ColourDepth::direct, true},
      // rxvt-unicode takes 24-bit colour only to bring it down to its palette.
      {"rxvt-unicode-256color", nullptr, true, ColourDepth::indexed256, true},
      {"rxvt-unicode", nullptr, true, ColourDepth::ansi16, true},
      {"dumb-emacs-ansi", nullptr, true, ColourDepth::ansi16, true},
      // What is not known is taken to be able to do it all, as is no TERM.
      {"brand-new-terminal", "truecolor", true, ColourDepth::direct, true},
      {nullptr, nullptr, true, ColourDepth::ansi16, true},
      {"", nullptr, true, ColourDepth::ansi16, true},
  };
  for (const Case& c : cases) {
    const TerminalKind kind =
        terminal_kind({c.term, c.colorterm, nullptr, nullptr, nullptr, nullptr, nullptr});
    const std::string what =
        std::string(c.term ? c.term : "(none)") + " " + (c.colorterm ? c.colorterm : "");
    EXPECT_EQ(kind.places_cursor, c.places_cursor) << what;
    EXPECT_EQ(kind.depth, c.depth) << what;
    EXPECT_EQ(kind.asks_modes, c.asks_modes) << what;
  }
}

}  // namespace
}  // namespace host::tty
