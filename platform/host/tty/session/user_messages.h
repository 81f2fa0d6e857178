// What the terminal host tells the user on standard error, a line each that
// starts with the program's name: why a run cannot start, and a report that
// standard output did not bring to the screen, once the run is over.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/tty/session/terminal_device.h"

namespace host::tty {

void say_no_terminal();
// The terminal takes no raw input, or the signals that give it back cannot
// be caught, for the reason `error` (an errno): the run does not start, or
// ends after a stop.
void say_cannot_take_terminal(int error);
void say_cannot_place_cursor(const char* term);

// A door's caller whose terminal is plain ASCII: told so on it, in plain
// text, and the sysop on standard error.
void say_needs_ansi(const TerminalDevice& device);

// A door's caller who took nothing of the screen for `seconds`: the sysop
// is told that the call is taken as dropped, on standard error, unless that
// is the caller's terminal (a BBS that runs its doors on a terminal of its
// own gives them that for all three), where the line could wait for ever.
void say_caller_stalled(const TerminalDevice& device, int seconds);

// A line kept to be said when the run ends.
struct KeptReport {
  char line[128] = {};
  std::size_t length = 0;
};

// Keeps a line (without its line end); a second one takes the place of the first.
void keep_report(KeptReport& report, std::string_view line);

// Says the kept line, if any, with the terminal already given back: on
// standard error, or on the terminal where standard error is the file that
// standard output is, which gets no more than the program wrote.
void say_kept_report(const KeptReport& report, const TerminalDevice& device);

}  // namespace host::tty
