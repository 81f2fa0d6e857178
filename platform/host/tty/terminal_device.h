// The user's terminal, /dev/tty: all terminal I/O goes there, so the viewer's
// standard output can be redirected while screen and keyboard stay put. The
// run holds the device; nothing else names the terminal's descriptor.
#pragma once

#include <string_view>

namespace host::tty {

struct TerminalDevice {
  int fd = -1;
};

// Opens the controlling terminal; false when there is none.
bool open_terminal(TerminalDevice& device);

// The terminal's size in cells; false when it does not say.
bool terminal_size(const TerminalDevice& device, int& columns, int& rows);

// Writes every byte unless the file is gone. Async-signal-safe.
void write_all(int fd, std::string_view bytes);

// Writes to the terminal with the handled signals held off.
void write_terminal(const TerminalDevice& device, std::string_view bytes);

}  // namespace host::tty
