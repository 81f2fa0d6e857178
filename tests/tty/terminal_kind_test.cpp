#include "host/tty/terminal_kind.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace host::tty
