#include "host/tty/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/tty/held_signals.h"

namespace host::tty {
namespace {

int fd = -1;

}  // namespace

bool open_terminal() {
  fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && !isatty(fd)) {
    close(fd);
    fd = -1;
  }
  return fd >= 0;
}

int terminal_fd() {
  return fd;
}

void write_all(int out, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(out, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd ready{out, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

void write_terminal(const char* bytes, std::size_t count) {
  const SignalsHeld held(handled_signal_set());
  write_all(fd, bytes, count);
}

}  // namespace host::tty
