#include "host/tty/session/terminal_kind.h"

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

TEST(TerminalKind, BbsTerminalsReadCodePage437) {
  struct Case {
    const char* term;
    const char* mm_charset;
    Charset charset;
  } cases[] = {
      {"syncterm", "CP437", Charset::cp437}, {"syncterm", nullptr, Charset::cp437},
      {"ansi-bbs", nullptr, Charset::cp437}, {"pcansi-25", nullptr, Charset::cp437},
      {"xterm", "cp437", Charset::cp437},    {"xterm", "ibm437", Charset::cp437},
      {"xterm", "UTF-8", Charset::utf8},     {"xterm-256color", nullptr, Charset::utf8},
      {"ansi", nullptr, Charset::utf8},      {nullptr, nullptr, Charset::utf8},
  };
  for (const Case& c : cases) {
    // What the terminal a BBS terminal runs in passed on does not count.
    const TerminalKind kind = terminal_kind(
        {c.term, "truecolor", nullptr, nullptr, "7600", nullptr, nullptr, c.mm_charset});
    const std::string what = std::string(c.term ? c.term : "(none)") + " " +
                             (c.mm_charset ? c.mm_charset : "(no MM_CHARSET)");
    EXPECT_EQ(kind.charset, c.charset) << what;
    if (c.charset == Charset::cp437) {
      EXPECT_EQ(kind.depth, ColourDepth::ansi_bbs) << what;
      EXPECT_FALSE(kind.asks_modes) << what;
    }
  }
}

TEST(TerminalKind, TheCommandLineNamesTheCharacterSet) {
  const TerminalEnvironment syncterm{"syncterm", nullptr, nullptr, nullptr,
                                     nullptr,    nullptr, nullptr, "CP437"};
  const TerminalEnvironment xterm{"xterm-256color", "truecolor", nullptr, nullptr,
                                  nullptr,          nullptr,     nullptr};
  const TerminalKind forced_utf8 = terminal_kind(syncterm, Charset::utf8);
  EXPECT_EQ(forced_utf8.charset, Charset::utf8);
  EXPECT_EQ(forced_utf8.depth, ColourDepth::ansi16);
  const TerminalKind forced_cp437 = terminal_kind(xterm, Charset::cp437);
  EXPECT_EQ(forced_cp437.charset, Charset::cp437);
  EXPECT_EQ(forced_cp437.depth, ColourDepth::ansi_bbs);
  EXPECT_FALSE(forced_cp437.asks_modes);
  EXPECT_EQ(terminal_kind(xterm, Charset::utf8).depth, ColourDepth::direct);
  // A door's caller is a BBS terminal unless the command line says otherwise.
  EXPECT_EQ(door_caller_kind(Charset::cp437).depth, ColourDepth::ansi_bbs);
  EXPECT_EQ(door_caller_kind(Charset::utf8).depth, ColourDepth::ansi16);
  EXPECT_TRUE(door_caller_kind(Charset::utf8).places_cursor);
}

}  // namespace
}  // namespace host::tty
