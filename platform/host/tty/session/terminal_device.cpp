#include "host/tty/session/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "host/tty/session/held_signals.h"
#include "host/tty/session/monotonic_clock.h"

namespace host::tty {
namespace {

bool is_socket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// How long the end of a run waits on a file that takes nothing.
constexpr std::uint64_t leaving_patience_ms = 2000;
constexpr std::uint64_t never = ~std::uint64_t{0};

// Writes what the file takes now: a socket's send waits for nothing and
// raises no SIGPIPE, whatever the descriptor's flags, which the BBS shares.
ssize_t write_now(int fd, const char* p, std::size_t count) {
  const ssize_t n = send(fd, p, count, MSG_DONTWAIT | MSG_NOSIGNAL);
  return n < 0 && errno == ENOTSOCK ? write(fd, p, count) : n;
}

// Writes every byte, where the file would wait giving up once it has taken
// none for `patience_ms` or at `limit_at_ms`, and waiting with the signals
// of `wait_mask` blocked (null: as they are).
Delivery write_within(int fd, std::string_view bytes, std::uint64_t patience_ms,
                      std::uint64_t limit_at_ms, const sigset_t* wait_mask = nullptr) {
  const char* p = bytes.data();
  std::size_t count = bytes.size();
  std::uint64_t taken_at = now_ms();
  while (count > 0) {
    const ssize_t n = write_now(fd, p, count);
    if (n > 0) {
      p += n;
      count -= static_cast<std::size_t>(n);
      taken_at = now_ms();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      const std::uint64_t now = now_ms();
      const std::uint64_t stall_at = patience_ms == never ? never : taken_at + patience_ms;
      if (now >= limit_at_ms)
        return Delivery::limit;
      if (now >= stall_at)
        return Delivery::stalled;
      const std::uint64_t until = stall_at < limit_at_ms ? stall_at : limit_at_ms;
      const auto wait_ms = static_cast<long>(until - now);
      const timespec wait{wait_ms / 1000, wait_ms % 1000 * 1'000'000};
      pollfd ready{fd, POLLOUT, 0};
      ppoll(&ready, 1, until == never ? nullptr : &wait, wait_mask);
    } else {
      return Delivery::gone;  // nothing more can be shown
    }
  }
  return Delivery::all;
}

// While a door's write waits on the caller, the signals that end the run
// (the BBS's SIGHUP as the call drops, a SIGTERM) are taken at once, not
// held to the end of the wait: the frame they cut short matters no more.
void deliver(const TerminalDevice& device, std::string_view bytes) {
  if (device.delivery != Delivery::all)
    return;
  if (!device.door) {
    device.delivery = write_within(device.fd, bytes, never, never);
    return;
  }
  sigset_t ending_let_through;
  sigprocmask(SIG_BLOCK, nullptr, &ending_let_through);
  for (const int s : ending_signals)
    sigdelset(&ending_let_through, s);
  device.delivery =
      write_within(device.fd, bytes, caller_stall_ms, device.limit_at_ms, &ending_let_through);
}

// A call over a socket: the door asks the telnet options before all else.
void open_telnet(TerminalDevice& device) {
  device.speaks_telnet = true;
  std::uint8_t opening[telnet_opening_capacity];
  const std::size_t size = telnet_open(device.telnet, opening);
  deliver(device, {reinterpret_cast<const char*>(opening), size});
}

// A door's own way to write to its caller's terminal, which does not wait:
// /dev/tty opened anew, or standard output opened anew where it is no
// socket (whose sends do not wait anyway), so that the BBS's descriptor
// keeps its flags. Where it cannot be opened anew, writes may wait.
void write_without_waiting(TerminalDevice& device) {
  if (device.fd == STDOUT_FILENO && !is_socket(device.fd)) {
    const int own = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (own >= 0)
      device.fd = own;
    return;
  }
  const int flags = fcntl(device.fd, F_GETFL);
  if (flags >= 0 && !is_socket(device.fd))
    fcntl(device.fd, F_SETFL, flags | O_NONBLOCK);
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
  device.door = true;
  if (door.comm_type == launch::CommType::telnet) {
    device.fd = device.in = door.handle;
    open_telnet(device);
    return true;
  }
  if (isatty(STDIN_FILENO)) {
    if (!open_terminal(device))
      return false;
    write_without_waiting(device);
    return true;
  }
  device.in = STDIN_FILENO;
  device.fd = STDOUT_FILENO;
  write_without_waiting(device);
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
    deliver(device, {reinterpret_cast<const char*>(answers), answers_size});
  }
  return static_cast<long>(typed);
}

void write_all(int fd, std::string_view bytes) {
  write_within(fd, bytes, leaving_patience_ms, never);
}

void write_terminal(const TerminalDevice& device, std::string_view bytes) {
  const SignalsHeld held(handled_signal_set());
  if (!device.speaks_telnet) {
    deliver(device, bytes);
    return;
  }
  char escaped[4096];
  for (std::size_t at = 0; at < bytes.size(); at += sizeof escaped / 2) {
    const std::string_view piece = bytes.substr(at, sizeof escaped / 2);
    deliver(device, {escaped, telnet_escape(device.telnet, piece.data(), piece.size(), escaped)});
  }
}

}  // namespace host::tty
