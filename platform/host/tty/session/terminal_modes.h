// The modes the run puts the terminal in, and their undoing. Each mode is a
// row of one table with the bytes that set it and the bytes that undo it;
// what puts the terminal back is built from the rows in force, in one place,
// into a record that the signal handlers can write.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/tty/output/terminal_palette.h"
#include "host/tty/session/terminal_device.h"
#include "pc/machine.h"

namespace host::tty {

enum class TerminalMode : std::uint8_t {
  alternate_screen,    // the user's screen is kept aside and comes back at the end
  pc_page,             // no autowrap, pastes bracketed, the cursor hidden until drawn
  kitty_keyboard,      // keys in the kitty keyboard protocol's unambiguous form
  meta_escape,         // xterm's Alt+key as ESC and the key
  bright_backgrounds,  // CTerm's blink attribute as a bright background
  cleared_at_end,      // for a terminal without an alternate screen: no picture left behind
};
inline constexpr std::size_t terminal_mode_count = 6;

// The run's side of the modes: the raw termios it sets, the modes in force,
// the row below which a run that keeps its screen leaves the cursor, and
// what gives the user's palette back once the run sets the terminal's.
struct TerminalModes {
  termios raw{};
  bool in_force[terminal_mode_count] = {};
  int picture_bottom = pc::screen_rows;
  char palette_undo[palette_restore_capacity] = {};
  std::size_t palette_undo_length = 0;
};

// Reads the user's termios, which every way out puts back, and sets up the
// modes of a run that keeps its last screen or gives the user's back: on its
// alternate screen, or by clearing it at the end where it has none. False
// when a terminal has no termios.
bool start_terminal_modes(TerminalModes& modes, const TerminalDevice& device, bool screen_back,
                          bool alternate_screen);

// The terminal turned out to have no alternate screen: a run that gives the
// user's screen back clears it at the end instead.
void clear_instead_of_alternate_screen(TerminalModes& modes);

// Raw input and the modes in force; false, and nothing set, where the
// terminal does not take raw input.
bool take_terminal(const TerminalModes& modes, const TerminalDevice& device);

// After a stop: a suspend gave the terminal back, so it is taken again; a stop
// that could not be caught (SIGSTOP) left the modes set, and setting them twice
// would push the keyboard mode and save the user's cursor a second time, so
// only the termios, which the shell may have changed meanwhile, is set again.
// False where the terminal does not take raw input again.
bool retake_terminal(const TerminalModes& modes, const TerminalDevice& device);

// A mode the terminal turned out to need: set now, undone on every way out.
void turn_on_mode(TerminalModes& modes, const TerminalDevice& device, TerminalMode mode);

// The terminal row (from 1) of the picture's last row, below which a run that
// keeps its screen leaves the cursor when it cannot say where.
void set_picture_bottom(TerminalModes& modes, int row);

// Whether the run keeps its last picture, rather than giving the user's
// screen back.
bool run_keeps_screen(const TerminalModes& modes);

// The bytes that give the user's palette back, once the run sets the
// terminal's: written on every way out, before the modes are undone.
void restore_palette_with(TerminalModes& modes, std::string_view bytes);

// The answers to the frames' queries still on their way, `count` of them,
// the last of which is overdue at `overdue_at_us` on the monotonic clock:
// every way out takes them in before the termios goes back, so that they
// never reach the shell as typing.
void await_answers(int count, std::uint64_t overdue_at_us);

// The same for the start's queries, which come before any frame's.
void await_start_answers(int count, std::uint64_t overdue_at_us);

// The modes undone, the answers awaited taken in and the user's termios
// back, for a suspend. Async-signal-safe.
void give_terminal_back();

// The modes undone and the user's termios back for good, the cursor left
// below the picture (or the user's screen back); only the first call acts.
// Async-signal-safe.
void leave_terminal();

// As leave_terminal(), with the cursor placed by `placement` (at most
// placement_capacity bytes) instead when the run keeps its last screen.
inline constexpr std::size_t placement_capacity = 32;
static_assert(sizeof "\x1b[4294967295;1H\r\n" - 1 <= placement_capacity);
void leave_terminal_at(std::string_view placement);

// Whether the terminal was left for good.
bool terminal_left();

}  // namespace host::tty
