// What puts the user's sixteen colours back, on every way out of the run,
// Ctrl+C among them: the colours as the terminal answered for them, which
// of them the run set since it last gave them back, and the form in which
// the terminal takes them. Each change builds the bytes anew and hands them
// to the terminal modes (restore_palette_with), where the signal handlers
// find them and write them before the modes are undone (leave_terminal).
#pragma once

#include <cstdint>

#include "host/tty/output/terminal_palette.h"
#include "host/tty/session/terminal_modes.h"

namespace host::tty {

struct PaletteRestore {
  UserPalette user{};
  std::uint16_t set = 0;  // a bit for each of the terminal's colours
  PaletteForm form = PaletteForm::single;
};

// The terminal's `colours` (a bit for each) are set by the run, or about to
// be: every way out gives them back from now on.
void palette_restore_add(PaletteRestore& restore, TerminalModes& modes, std::uint16_t colours);

// The terminal takes colours in `form`, which gives them back too.
void palette_restore_use_form(PaletteRestore& restore, TerminalModes& modes, PaletteForm form);

// The colours were given back, as a stop gives the terminal back: none is
// the run's until it sets one again.
void palette_restore_given_back(PaletteRestore& restore, TerminalModes& modes);

}  // namespace host::tty
