// What the terminal can do, judged from the environment it gives its
// programs: whether it can be drawn on at all, the colour depth, whether
// erasing paints the current background colour (GNU screen, by default, does
// not), and whether it is worth asking the modes of xterm and kitty. A TERM
// that is not known is taken to be a terminal of today, able to do it all.
#pragma once

#include "host/tty/cell_look.h"

namespace host::tty {

struct TerminalKind {
  bool places_cursor;  // ANSI cursor addressing: without it nothing can be drawn
  ColourDepth depth;
  bool erase_fills_colour;
  bool asks_modes;  // false for a DEC VT, which knows none of them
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
