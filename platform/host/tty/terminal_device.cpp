#include "host/tty/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "host/tty/held_signals.h"

namespace host::tty {

bool open_terminal(TerminalDevice& device) {
  device.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (device.fd >= 0 && !isatty(device.fd)) {
    close(device.fd);
    device.fd = -1;
  }
  return device.fd >= 0;
}

bool terminal_size(const TerminalDevice& device, int& columns, int& rows) {
  winsize size{};
  if (ioctl(device.fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

void write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t count = bytes.size();
  while (count > 0) {
    const ssize_t n = write(fd, p, count);
    if (n > 0) {
      p += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

void write_terminal(const TerminalDevice& device, std::string_view bytes) {
  const SignalsHeld held(handled_signal_set());
  write_all(device.fd, bytes);
}

}  // namespace host::tty
