// The user's terminal, /dev/tty: all terminal I/O goes there, so the viewer's
// standard output can be redirected while screen and keyboard stay put.
#pragma once

#include <cstddef>

namespace host::tty {

// Opens the controlling terminal; false when there is none.
bool open_terminal();
int terminal_fd();

// Writes every byte unless the file is gone. Async-signal-safe.
void write_all(int fd, const char* bytes, std::size_t count);

// Writes to the terminal with the handled signals held off.
void write_terminal(const char* bytes, std::size_t count);

}  // namespace host::tty
