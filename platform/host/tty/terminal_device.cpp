#include "host/tty/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/tty/held_signals.h"

namespace host::tty {
namespace {

bool is_socket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A call over a socket: the door asks the telnet options before all else.
void open_telnet(TerminalDevice& device) {
  device.speaks_telnet = true;
  std::uint8_t opening[telnet_opening_capacity];
  const std::size_t size = telnet_open(device.telnet, opening);
  write_all(device.fd, {reinterpret_cast<const char*>(opening), size});
}

}  // namespace

bool open_terminal(TerminalDevice& device) {
  device.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (device.fd >= 0 && !isatty(device.fd)) {
    close(device.fd);
    device.fd = -1;
  }
  device.in = device.fd;
  device.has_termios = device.fd >= 0;
  return device.fd >= 0;
}

bool open_door(TerminalDevice& device, const launch::DoorFile& door) {
  if (door.comm_type == launch::CommType::telnet) {
    device.fd = device.in = door.handle;
    open_telnet(device);
    return true;
  }
  if (isatty(STDIN_FILENO))
    return open_terminal(device);
  device.in = STDIN_FILENO;
  device.fd = STDOUT_FILENO;
  if (is_socket(STDIN_FILENO))
    open_telnet(device);
  return true;
}

bool terminal_size(const TerminalDevice& device, int& columns, int& rows) {
  winsize size{};
  if (ioctl(device.fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

long read_terminal(TerminalDevice& device, std::uint8_t* bytes, std::size_t capacity) {
  // The terminal's raw mode reads without waiting; a socket or a pipe
  // would wait for more.
  pollfd ready{device.in, POLLIN, 0};
  if (!device.has_termios && poll(&ready, 1, 0) == 0)
    return 0;
  constexpr std::size_t most = 4096;
  const std::size_t wanted = capacity < most ? capacity : most;
  ssize_t n = 0;
  do {
    n = read(device.in, bytes, wanted);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN)
    return 0;
  if (n <= 0)
    return -1;  // end of file or an error: the terminal, or the call, has gone
  if (!device.speaks_telnet)
    return n;
  std::uint8_t answers[most + telnet_answers_extra];
  std::size_t answers_size = 0;
  const std::size_t typed = telnet_receive(device.telnet, bytes, static_cast<std::size_t>(n), bytes,
                                           answers, answers_size);
  if (answers_size > 0) {
    const SignalsHeld held(handled_signal_set());
    write_all(device.fd, {reinterpret_cast<const char*>(answers), answers_size});
  }
  return static_cast<long>(typed);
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
  if (!device.speaks_telnet) {
    write_all(device.fd, bytes);
    return;
  }
  char escaped[4096];
  for (std::size_t at = 0; at < bytes.size(); at += sizeof escaped / 2) {
    const std::string_view piece = bytes.substr(at, sizeof escaped / 2);
    write_all(device.fd,
              {escaped, telnet_escape(device.telnet, piece.data(), piece.size(), escaped)});
  }
}

}  // namespace host::tty
