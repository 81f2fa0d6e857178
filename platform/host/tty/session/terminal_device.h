// Where the run's screen goes and its keys come from: the user's terminal,
// /dev/tty, so that the viewer's standard output can be redirected while
// screen and keyboard stay put; or, for a BBS door, the caller, over the
// socket the drop file names or on standard input and output, speaking
// telnet on a socket. The run holds the device; nothing else names its
// descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/launch/door_file.h"
#include "host/tty/session/telnet.h"

namespace host::tty {

// How the writes to the terminal have gone: every byte taken; or, for a
// door, none taken for `caller_stall_ms`, or none by the time a limit of the
// caller's ends the run; or the terminal gone. Once not `all`, nothing more
// is written.
enum class Delivery : std::uint8_t { all, stalled, limit, gone };

// How long a door's caller may take nothing of what waits for it before the
// call is taken as dropped.
inline constexpr int caller_stall_ms = 60'000;

struct TerminalDevice {
  int fd = -1;  // the screen, and the keys unless `in` is another
  int in = -1;
  bool has_termios = false;  // a terminal, whose modes the run sets
  bool speaks_telnet = false;
  // A door's writes never wait on the caller for longer than the stall
  // limit, nor past `limit_at_ms`, when the caller's time or idle limit ends
  // the run.
  bool door = false;
  std::uint64_t limit_at_ms = ~std::uint64_t{0};
  // What the writes found; written by them, through the const device that
  // the drawing hands them.
  mutable Delivery delivery = Delivery::all;
  Telnet telnet{};
};

// Opens the controlling terminal; false when there is none.
bool open_terminal(TerminalDevice& device);

// Reaches a door's caller as the drop file says: its socket, which is asked
// the telnet options first; or for a local call the terminal, or standard
// input and output when they are not one. False when there is no caller.
bool open_door(TerminalDevice& device, const launch::DoorFile& door);

// The terminal's size in cells; false when it does not say.
bool terminal_size(const TerminalDevice& device, int& columns, int& rows);

// Reads the keys that came, at most `capacity` bytes, without waiting:
// answers how many (0 for none yet), or -1 once the terminal or the caller
// is gone.
long read_terminal(TerminalDevice& device, std::uint8_t* bytes, std::size_t capacity);

// Writes every byte unless the file is gone, or takes none for a while
// where it would wait (a door's, at the end of the run). Async-signal-safe.
void write_all(int fd, std::string_view bytes);

// Writes to the terminal with the handled signals held off; for a door
// within its limits, the outcome kept in `delivery`.
void write_terminal(const TerminalDevice& device, std::string_view bytes);

}  // namespace host::tty
