// link_relay: runs a program on a pseudo-terminal as if over a thin remote
// link. What the program writes reaches the terminal at a set rate and after
// a set delay; what is typed reaches the program after the same delay. The
// terminal is the one link_relay runs in, or, with --capture, link_relay
// itself: it answers the program's queries as a terminal would, types what a
// key script says, and writes everything that arrived, with its time, to a
// capture file for a replay.
//
//   link_relay [--rate BITS_PER_S] [--delay MS] [--window BYTES] [--size COLSxROWS]
//              [--capture FILE [--keys FILE]] [--] program [args...]
//   link_relay [--rate BITS_PER_S] [--delay MS] --udp LISTEN_PORT:TARGET_PORT
//   link_relay [--rate BITS_PER_S] [--delay MS] [--window BYTES] --tcp LISTEN_PORT:TARGET_PORT
//
// With --udp or --tcp it is instead the link between the two ends of a
// program that talks over UDP (mosh) or TCP (ssh) on this machine, for
// comparing it on the same link.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "capture_format.h"
#include "loopback.h"
#include "osc_palette.h"

namespace {

std::uint64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

struct Options {
  std::uint64_t rate_bits = 0;  // 0: no limit
  std::uint64_t delay_us = 0;
  std::size_t window = 65536;
  int columns = 0;
  int rows = 0;
  const char* capture = nullptr;
  const char* keys = nullptr;
  int listen_port = 0;  // with --udp or --tcp: the port the client comes to, and the server's
  int target_port = 0;
  bool stream = false;  // --tcp
  char** command = nullptr;
};

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr,
               "link_relay: %s\n"
               "usage: link_relay [--rate BITS_PER_S] [--delay MS] [--window BYTES]\n"
               "                  [--size COLSxROWS] [--capture FILE [--keys FILE]]\n"
               "                  [--] program [args...]\n"
               "       link_relay [--rate BITS_PER_S] [--delay MS] --udp LISTEN_PORT:TARGET_PORT\n"
               "       link_relay [--rate BITS_PER_S] [--delay MS] [--window BYTES]\n"
               "                  --tcp LISTEN_PORT:TARGET_PORT\n",
               problem);
  std::exit(2);
}

std::uint64_t number(const char* text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != 0)
    usage((std::string("not a number for ") + what + ": " + text).c_str());
  return value;
}

Options parse_options(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc)
        usage((std::string(arg) + " needs a value").c_str());
      return argv[++i];
    };
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--rate") {
      options.rate_bits = number(value(), "--rate");
    } else if (arg == "--delay") {
      options.delay_us = number(value(), "--delay") * 1000;
    } else if (arg == "--window") {
      options.window = number(value(), "--window");
      if (options.window == 0)
        usage("--window must be at least 1");
    } else if (arg == "--size") {
      const char* text = value();
      if (std::sscanf(text, "%dx%d", &options.columns, &options.rows) != 2 || options.columns < 1 ||
          options.rows < 1)
        usage("--size wants COLSxROWS, e.g. 80x25");
    } else if (arg == "--capture") {
      options.capture = value();
    } else if (arg == "--keys") {
      options.keys = value();
    } else if (arg == "--udp" || arg == "--tcp") {
      const char* text = value();
      options.stream = arg == "--tcp";
      if (std::sscanf(text, "%d:%d", &options.listen_port, &options.target_port) != 2 ||
          options.listen_port < 1 || options.listen_port > 65535 || options.target_port < 1 ||
          options.target_port > 65535)
        usage((std::string(arg) + " wants LISTEN_PORT:TARGET_PORT, e.g. 60001:60000").c_str());
    } else if (arg.substr(0, 2) == "--") {
      usage((std::string("unknown option ") + std::string(arg)).c_str());
    } else {
      break;
    }
  }
  if (options.listen_port != 0) {
    if (i < argc || options.capture != nullptr)
      usage("--udp and --tcp take no program and no capture");
    return options;
  }
  if (i >= argc)
    usage("no program to run");
  if (options.keys != nullptr && options.capture == nullptr)
    usage("--keys goes with --capture");
  options.command = argv + i;
  return options;
}

// Bytes on their way, due at the other end at `due_us`.
struct Piece {
  std::uint64_t due_us;
  std::string bytes;
};

// One direction of the link: bytes leave one after another at the rate and
// arrive after the delay.
class Direction {
 public:
  Direction(std::uint64_t rate_bits, std::uint64_t delay_us)
      : rate_bits_(rate_bits), delay_us_(delay_us) {}

  void send(std::string_view bytes, std::uint64_t now) {
    // Pieces of at most 5 ms on the link, and 256 bytes, so that the far
    // end sees a long write arrive over time, and a query in it when its
    // own bytes have come, not those after it.
    std::size_t piece_size = 256;
    if (rate_bits_ != 0 && rate_bits_ / 8 / 200 < piece_size)
      piece_size = rate_bits_ / 8 / 200 > 0 ? rate_bits_ / 8 / 200 : 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece_size)
      send_whole(bytes.substr(at, piece_size), now);
  }

  // A piece that arrives whole or not at all: a datagram.
  void send_whole(std::string_view piece, std::uint64_t now) {
    std::uint64_t leaves = free_at_ > now ? free_at_ : now;
    if (rate_bits_ != 0)
      leaves += piece.size() * 8 * 1000000 / rate_bits_;
    free_at_ = leaves;
    pieces_.push_back({leaves + delay_us_, std::string(piece)});
    held_ += piece.size();
  }

  // Hands every piece due by `now` to `arrive`.
  template <typename Arrive>
  void deliver(std::uint64_t now, Arrive arrive) {
    while (!pieces_.empty() && pieces_.front().due_us <= now) {
      arrive(pieces_.front());
      held_ -= pieces_.front().bytes.size();
      pieces_.pop_front();
    }
  }

  // Milliseconds until the next piece is due, or -1.
  int timeout_ms(std::uint64_t now) const {
    if (pieces_.empty())
      return -1;
    const std::uint64_t due = pieces_.front().due_us;
    return due <= now ? 0 : static_cast<int>((due - now + 999) / 1000);
  }

  std::size_t held() const { return held_; }
  bool empty() const { return pieces_.empty(); }

 private:
  std::uint64_t rate_bits_;
  std::uint64_t delay_us_;
  std::uint64_t free_at_ = 0;
  std::size_t held_ = 0;
  std::deque<Piece> pieces_;
};

// The key script of a capture: each line "+MS TEXT" types TEXT MS after the
// previous line's, "quiet MS TEXT" once nothing has arrived for MS since
// something did (a program reached through ssh says nothing while it
// connects) and since the line before was typed. TEXT takes \e, \r, \n, \t, \\ and \xHH.
struct Key {
  bool after_quiet;
  std::uint64_t ms;
  std::string text;
};

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'e')
      out += '\x1b';
    else if (c == 'r')
      out += '\r';
    else if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'x' && i + 2 < text.size() &&
             std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
             std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::deque<Key> read_keys(const char* path) {
  std::deque<Key> keys;
  if (path == nullptr)
    return keys;
  std::ifstream in(path);
  if (!in)
    usage((std::string("cannot read the key script ") + path).c_str());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    Key key{};
    std::size_t at = 0;
    if (line.rfind("quiet ", 0) == 0) {
      key.after_quiet = true;
      at = 6;
    } else if (line[0] == '+') {
      at = 1;
    } else {
      usage(("a key script line starts with + or quiet: " + line).c_str());
    }
    const std::size_t space = line.find(' ', at);
    if (space == std::string::npos)
      usage(("a key script line wants a time and a text: " + line).c_str());
    key.ms = number(line.substr(at, space - at).c_str(), "a key script time");
    key.text = unescape(line.substr(space + 1));
    keys.push_back(key);
  }
  return keys;
}

// The terminal that a capture plays: it answers the queries a terminal host
// asks (device attributes, status, cursor position, whether a mode is
// known, the colours of its palette) as a modern xterm-like terminal does;
// libvterm, fed what arrives, keeps its cursor, which it moves as xterm
// does, REP included. Its palette starts as xterm's and follows what sets
// and resets it.
class AnsweringTerminal {
 public:
  AnsweringTerminal(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    vterm_state_reset(vterm_obtain_state(vt_), 1);
    reset_palette();
  }
  ~AnsweringTerminal() { vterm_free(vt_); }
  AnsweringTerminal(const AnsweringTerminal&) = delete;
  AnsweringTerminal& operator=(const AnsweringTerminal&) = delete;

  // Takes bytes that arrived; appends the answers they ask for to `answers`.
  void take(std::string_view bytes, std::string& answers) {
    std::size_t fed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (in_string_) {
        string_byte(c, answers);
        continue;
      }
      if (c == '\x1b') {
        sequence_ = "\x1b";
        continue;
      }
      if (sequence_.empty())
        continue;
      sequence_ += c;
      if (sequence_.size() == 2 && c == ']') {
        in_string_ = true;
        sequence_.clear();
      } else if (sequence_.size() == 2 && c != '[') {
        sequence_.clear();
      } else if (sequence_.size() > 2 && c >= 0x40 && c <= 0x7E) {
        // The cursor as the query found it.
        vterm_input_write(vt_, bytes.data() + fed, i + 1 - fed);
        fed = i + 1;
        answer(sequence_, answers);
        sequence_.clear();
      } else if (sequence_.size() > 32) {
        sequence_.clear();
      }
    }
    vterm_input_write(vt_, bytes.data() + fed, bytes.size() - fed);
  }

 private:
  // A byte of an operating system command, which BEL or ESC \ ends; its
  // answer ends the same way.
  void string_byte(char c, std::string& answers) {
    if (string_escape_) {
      string_escape_ = false;
      in_string_ = false;
      if (c == '\\')
        command(string_, "\x1b\\", answers);
      string_.clear();
      return;
    }
    if (c == '\a') {
      in_string_ = false;
      command(string_, "\a", answers);
      string_.clear();
    } else if (c == '\x1b') {
      string_escape_ = true;
    } else if (string_.size() < 4096) {
      string_ += c;
    }
  }

  // OSC 4 sets and asks colours; OSC 104 puts them back.
  void command(const std::string& text, const char* end, std::string& answers) {
    if (text == "104") {
      reset_palette();
      return;
    }
    osc_palette::for_each_pair(text, [&](int index, const std::string& spec) {
      if (index < 0 || index >= 16)
        return;
      osc_palette::Component components[3];
      if (spec == "?") {
        answers += "\x1b]4;" + std::to_string(index) + ";" + palette_[index] + end;
      } else if (osc_palette::read_rgb(spec, components)) {
        // Kept as xterm answers it: 16 bits a component, in four digits.
        char kept[20];
        std::snprintf(kept, sizeof kept, "rgb:%04lx/%04lx/%04lx",
                      components[0].value * 0xFFFF / components[0].most,
                      components[1].value * 0xFFFF / components[1].most,
                      components[2].value * 0xFFFF / components[2].most);
        palette_[index] = kept;
      }
    });
  }

  void reset_palette() {
    static const char* const xterm[16] = {
        "0000/0000/0000", "cdcd/0000/0000", "0000/cdcd/0000", "cdcd/cdcd/0000",
        "0000/0000/eeee", "cdcd/0000/cdcd", "0000/cdcd/cdcd", "e5e5/e5e5/e5e5",
        "7f7f/7f7f/7f7f", "ffff/0000/0000", "0000/ffff/0000", "ffff/ffff/0000",
        "5c5c/5c5c/ffff", "ffff/0000/ffff", "0000/ffff/ffff", "ffff/ffff/ffff"};
    for (int i = 0; i < 16; ++i)
      palette_[i] = std::string("rgb:") + xterm[i];
  }

  void answer(const std::string& s, std::string& answers) const {
    if (s == "\x1b[c" || s == "\x1b[0c") {
      answers += "\x1b[?62;22c";
    } else if (s == "\x1b[5n") {
      answers += "\x1b[0n";
    } else if (s == "\x1b[6n") {
      VTermPos cursor;
      vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
      answers +=
          "\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.col + 1) + "R";
    } else if (s.size() > 5 && s.compare(0, 3, "\x1b[?") == 0 &&
               s.compare(s.size() - 2, 2, "$p") == 0) {
      const std::string mode = s.substr(3, s.size() - 5);
      // Synchronized output is known and off; the others are unknown.
      answers += "\x1b[?" + mode + (mode == "2026" ? ";2$y" : ";0$y");
    }
  }

  VTerm* vt_;
  std::string sequence_;
  bool in_string_ = false;
  bool string_escape_ = false;  // an ESC inside the string, which may end it
  std::string string_;
  std::string palette_[16];
};

termios outer_saved{};
bool outer_raw = false;

void restore_outer() {
  if (outer_raw)
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &outer_saved);
}

void on_end_signal(int signal_number) {
  restore_outer();
  _exit(128 + signal_number);
}

volatile sig_atomic_t window_changed = 0;

void on_window_change(int) {
  window_changed = 1;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

class CaptureFile {
 public:
  explicit CaptureFile(const char* path) {
    if (path == nullptr)
      return;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_)
      usage((std::string("cannot write the capture ") + path).c_str());
    out_.write(capture_format::magic, sizeof capture_format::magic);
  }

  void record(char kind, std::uint64_t at_us, std::string_view bytes) {
    if (!out_.is_open())
      return;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    out_.put(kind);
    out_.write(reinterpret_cast<const char*>(&at_us), sizeof at_us);
    out_.write(reinterpret_cast<const char*>(&length), sizeof length);
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  bool close() {
    if (!out_.is_open())
      return true;
    out_.close();
    return !out_.fail();
  }

 private:
  std::ofstream out_;
};

winsize starting_size(const Options& options, bool interactive) {
  winsize size{25, 80, 0, 0};
  if (options.columns > 0) {
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
  } else if (interactive) {
    winsize outer{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &outer) == 0 && outer.ws_col > 0)
      size = outer;
  }
  return size;
}

void take_outer_terminal() {
  if (tcgetattr(STDIN_FILENO, &outer_saved) != 0)
    return;
  termios raw = outer_saved;
  cfmakeraw(&raw);
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0)
    outer_raw = true;
  struct sigaction end {};
  end.sa_handler = on_end_signal;
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    sigaction(s, &end, nullptr);
  struct sigaction resize {};
  resize.sa_handler = on_window_change;
  sigaction(SIGWINCH, &resize, nullptr);
}

int exit_status_of(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

volatile sig_atomic_t relay_ending = 0;

void on_relay_end(int) {
  relay_ending = 1;
}

void end_relay_on_signals() {
  struct sigaction end {};
  end.sa_handler = on_relay_end;
  for (int s : {SIGTERM, SIGINT})
    sigaction(s, &end, nullptr);
}

int udp_socket(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::perror("link_relay: udp");
    std::exit(1);
  }
  return fd;
}

// The shorter of two poll timeouts, -1 being none.
int sooner(int a, int b) {
  return a < 0 || (b >= 0 && b < a) ? b : a;
}

// The link between a program that talks over UDP on this machine (mosh's
// client and server) and its far end: datagrams that come to the listening
// port go on to the target port after the delay, and the target's answers
// come back at the rate and after the delay, to whoever sent last. Says
// "listening" on its output once the client may send. Runs until SIGTERM
// or SIGINT.
int relay_datagrams(const Options& options) {
  end_relay_on_signals();
  const int near = udp_socket(options.listen_port);  // the client's side
  const int far = udp_socket(0);                     // towards the target
  std::puts("listening");
  std::fflush(stdout);
  const sockaddr_in target = loopback(options.target_port);
  sockaddr_in client{};
  bool client_known = false;
  Direction to_client(options.rate_bits, options.delay_us);
  Direction to_target(0, options.delay_us);
  char datagram[65536];
  while (!relay_ending) {
    const std::uint64_t now = now_us();
    to_target.deliver(now, [&](const Piece& piece) {
      sendto(far, piece.bytes.data(), piece.bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target);
    });
    to_client.deliver(now, [&](const Piece& piece) {
      if (client_known)
        sendto(near, piece.bytes.data(), piece.bytes.size(), 0,
               reinterpret_cast<const sockaddr*>(&client), sizeof client);
    });
    const int timeout = sooner(to_target.timeout_ms(now), to_client.timeout_ms(now));
    pollfd fds[2] = {{near, POLLIN, 0}, {far, POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0 && errno != EINTR)
      return 1;
    socklen_t length = sizeof client;
    for (ssize_t n; (n = recvfrom(near, datagram, sizeof datagram, 0,
                                  reinterpret_cast<sockaddr*>(&client), &length)) > 0;
         length = sizeof client) {
      client_known = true;
      to_target.send_whole({datagram, static_cast<std::size_t>(n)}, now_us());
    }
    for (ssize_t n; (n = recv(far, datagram, sizeof datagram, 0)) > 0;)
      to_client.send_whole({datagram, static_cast<std::size_t>(n)}, now_us());
  }
  return 0;
}

// The link of a program that talks over TCP on this machine (ssh's client
// and server): the one connection that comes to the listening port is
// joined to the target port; what the client sends reaches the target
// after the delay, and what the target sends comes to the client at the
// rate and after the delay. The target is read only while the link holds
// less than its window, so the rest waits in the sockets' buffers, as it
// would before a slow line. Says "listening" on its output once the client
// may come. Runs until a side closes, SIGTERM or SIGINT.
int relay_stream(const Options& options) {
  end_relay_on_signals();
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in near_address = loopback(options.listen_port);
  if (listener < 0 ||
      bind(listener, reinterpret_cast<const sockaddr*>(&near_address), sizeof near_address) != 0 ||
      listen(listener, 1) != 0) {
    std::perror("link_relay: tcp");
    return 1;
  }
  // The client may come now.
  std::puts("listening");
  std::fflush(stdout);
  const int near = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  const int far = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in far_address = loopback(options.target_port);
  if (near < 0 || far < 0 ||
      connect(far, reinterpret_cast<const sockaddr*>(&far_address), sizeof far_address) != 0) {
    std::perror("link_relay: tcp");
    return 1;
  }
  // Each side's writes go on as they come, as the link takes them.
  for (int fd : {near, far}) {
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  Direction to_client(options.rate_bits, options.delay_us);
  Direction to_target(0, options.delay_us);
  bool client_open = true;
  bool target_open = true;
  char buffer[16384];
  while (!relay_ending && (target_open || !to_client.empty()) &&
         (client_open || !to_target.empty())) {
    const std::uint64_t now = now_us();
    to_target.deliver(now, [&](const Piece& piece) { write_all(far, piece.bytes); });
    to_client.deliver(now, [&](const Piece& piece) { write_all(near, piece.bytes); });
    const int timeout = sooner(to_target.timeout_ms(now), to_client.timeout_ms(now));
    const bool room = to_client.held() < options.window;
    pollfd fds[2] = {{client_open ? near : -1, POLLIN, 0},
                     {target_open && room ? far : -1, POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0 && errno != EINTR)
      return 1;
    const auto take = [&](const pollfd& p, bool& open, Direction& direction) {
      if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        return;
      const ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n > 0)
        direction.send(std::string_view(buffer, static_cast<std::size_t>(n)), now_us());
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        open = false;
    };
    take(fds[0], client_open, to_target);
    take(fds[1], target_open, to_client);
  }
  close(near);
  close(far);
  return 0;
}

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (options.listen_port != 0)
    return options.stream ? relay_stream(options) : relay_datagrams(options);
  const bool interactive = options.capture == nullptr;
  std::deque<Key> keys = read_keys(options.keys);
  CaptureFile capture(options.capture);

  winsize size = starting_size(options, interactive && isatty(STDOUT_FILENO));
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("link_relay: forkpty");
    return 1;
  }
  if (child == 0) {
    execvp(options.command[0], options.command);
    std::fprintf(stderr, "link_relay: cannot run %s: %s\n", options.command[0],
                 std::strerror(errno));
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const bool typing = interactive && isatty(STDIN_FILENO);
  if (typing)
    take_outer_terminal();

  const std::uint64_t start = now_us();
  Direction to_terminal(options.rate_bits, options.delay_us);
  Direction to_program(0, options.delay_us);
  AnsweringTerminal answering(size.ws_row, size.ws_col);
  std::uint64_t last_arrival = start;
  std::uint64_t last_key = start;
  std::uint64_t bytes_sent = 0;
  bool program_open = true;
  bool stdin_open = typing;
  char buffer[16384];

  for (;;) {
    const std::uint64_t now = now_us();
    to_terminal.deliver(now, [&](const Piece& piece) {
      capture.record(capture_format::arrived, piece.due_us - start, piece.bytes);
      if (interactive) {
        write_all(STDOUT_FILENO, piece.bytes);
      } else {
        std::string answers;
        answering.take(piece.bytes, answers);
        if (!answers.empty()) {
          capture.record(capture_format::answered, piece.due_us - start, answers);
          to_program.send(answers, piece.due_us);
        }
      }
      last_arrival = piece.due_us;
    });
    to_program.deliver(now, [&](const Piece& piece) {
      if (program_open)
        write_all(master, piece.bytes);
    });
    // The key script types when its line's time has come.
    while (!keys.empty()) {
      const Key& key = keys.front();
      const std::uint64_t quiet_from = last_arrival > last_key ? last_arrival : last_key;
      const std::uint64_t due = (key.after_quiet ? quiet_from : last_key) + key.ms * 1000;
      if (now < due || (key.after_quiet && (!to_terminal.empty() || last_arrival == start)))
        break;
      capture.record(capture_format::typed, now - start, key.text);
      to_program.send(key.text, now);
      last_key = now;
      keys.pop_front();
    }
    // The run is over once the program has ended and all it wrote has arrived.
    if (!program_open && to_terminal.empty())
      break;
    if (window_changed) {
      window_changed = 0;
      if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        ioctl(master, TIOCSWINSZ, &size);
    }

    int timeout = sooner(to_terminal.timeout_ms(now), to_program.timeout_ms(now));
    if (!keys.empty())
      timeout = timeout < 0 || timeout > 5 ? 5 : timeout;
    // The program's writes wait while the link holds a window's worth.
    const bool room = to_terminal.held() < options.window;
    pollfd fds[2] = {{program_open && room ? master : -1, POLLIN, 0},
                     {stdin_open ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0 && errno != EINTR)
      break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        to_terminal.send(std::string_view(buffer, static_cast<std::size_t>(n)), now_us());
        bytes_sent += static_cast<std::uint64_t>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        program_open = false;  // the program has ended and its output is all read
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0)
        to_program.send(std::string_view(buffer, static_cast<std::size_t>(n)), now_us());
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        stdin_open = false;
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  restore_outer();
  close(master);
  const bool captured = capture.close();
  std::fprintf(stderr, "link_relay: %llu bytes to the terminal in %.3f s\n",
               static_cast<unsigned long long>(bytes_sent),
               static_cast<double>(now_us() - start) / 1e6);
  if (!captured) {
    std::fprintf(stderr, "link_relay: the capture could not be written\n");
    return 1;
  }
  return exit_status_of(status);
}
