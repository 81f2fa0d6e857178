// What the terminal can do, judged from the environment it gives its
// programs: the colour depth, and whether erasing paints the current
// background colour (GNU screen, by default, does not).
#pragma once

#include "host/tty/renderer.h"

namespace host::tty {

struct TerminalKind {
  ColourDepth depth;
  bool erase_fills_colour;
};

// The variables that tell; a null pointer for one that is not set.
struct TerminalEnvironment {
  const char* term;
  const char* colorterm;
  const char* tmux;             // TMUX
  const char* screen_session;   // STY
  const char* vte_version;      // VTE_VERSION
  const char* konsole_version;  // KONSOLE_VERSION
  const char* term_program;     // TERM_PROGRAM
};

TerminalKind terminal_kind(const TerminalEnvironment& environment);
TerminalKind terminal_kind_from_environment();

}  // namespace host::tty
