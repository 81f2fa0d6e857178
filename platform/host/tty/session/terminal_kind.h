// What the terminal can do, judged from the environment it gives its
// programs: whether it can be drawn on at all, the colour depth, whether
// erasing paints the current background colour (GNU screen, by default, does
// not), whether it is worth asking the modes of xterm and kitty, and whether
// it reads UTF-8 or, as a BBS terminal does, code page 437. A TERM that is not
// known is taken to be a terminal of today, able to do it all.
#pragma once

#include <optional>

#include "host/tty/input/terminal_charset.h"
#include "host/tty/output/cell_look.h"

namespace host::tty {

struct TerminalKind {
  bool places_cursor;  // ANSI cursor addressing: without it nothing can be drawn
  ColourDepth depth;
  bool erase_fills_colour;
  bool asks_modes;  // false for a DEC VT or a BBS terminal, which know none of them
  Charset charset;
  // Whether a bare line feed reaches the terminal as it is, keeping the
  // column: a terminal of today does, as the run's raw mode turns the line
  // discipline's output processing (onlcr) off, and there the one byte is
  // the shortest move to the row below. A BBS that relays a door's output,
  // or a BBS terminal in its newline mode, may make it CR LF.
  bool line_feed_keeps_column = true;
  // Whether erasing the screen leaves the cursor where it is, as ECMA-48
  // has it; a BBS terminal homes it, as DOS's ANSI driver did.
  bool erase_keeps_cursor = true;
};

// The variables that tell; a null pointer for one that is not set.
struct TerminalEnvironment {
  const char* term;
  const char* colorterm;
  const char* tmux;                  // TMUX
  const char* screen_session;        // STY
  const char* vte_version;           // VTE_VERSION
  const char* konsole_version;       // KONSOLE_VERSION
  const char* term_program;          // TERM_PROGRAM
  const char* mm_charset = nullptr;  // MM_CHARSET, the character set a BBS terminal names
};

// The terminal as its environment says, reading `charset` when that is
// given, else the character set its environment says.
TerminalKind terminal_kind(const TerminalEnvironment& environment,
                           std::optional<Charset> charset = std::nullopt);
TerminalKind terminal_kind_from_environment(std::optional<Charset> charset = std::nullopt);

// A door's caller, of whose terminal nothing is known but that it takes ANSI
// and reads `charset`, nor of the BBS between, which may make a line feed
// CR LF: it may be a BBS terminal.
TerminalKind door_caller_kind(Charset charset);

// The same terminal found to read `charset`. One that reads code page 437 is
// a BBS terminal: its sixteen colours are set the BBS way, it knows none of
// xterm's modes, a line feed may reach it as CR LF, and erasing the screen
// homes its cursor.
TerminalKind with_charset(TerminalKind kind, Charset charset);

}  // namespace host::tty
