// The caller's link to a BBS, for the tests: listens on 127.0.0.1, joins the
// one call that comes to the board's port there and passes each side's bytes
// on as they come, except that where the board's bytes hold SEQUENCE, what
// comes before it goes on and it and all after it are held, until a line on
// standard input lets them go on to the next SEQUENCE. So the caller's
// terminal shows the board's screen just before SEQUENCE for as long as the
// test needs to read it, whatever the board does meanwhile.
//
//   board_relay DIR BOARD_PORT SEQUENCE
//
// DIR gets `port` (the port listened on, once listening) and `held`, a line
// added each time the board's bytes are held. A line while nothing is held
// lets nothing go. Ends when the caller hangs up, or the board does and all
// it sent has gone on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The board's bytes on their way to the caller: passed on up to SEQUENCE,
// held from there until let go.
class BoardStream {
 public:
  BoardStream(int caller, std::string sequence, std::string held_file)
      : caller_(caller), sequence_(std::move(sequence)), held_file_(std::move(held_file)) {}

  bool holding() const { return holding_; }
  bool empty() const { return pending_.empty(); }

  void take(std::string_view bytes) {
    pending_ += bytes;
    pass_on(false);
  }

  // With `all`, the board has hung up: what cannot start SEQUENCE any more goes too.
  void pass_on(bool all) {
    if (holding_)
      return;
    const std::size_t at = pending_.find(sequence_, skip_);
    if (at != std::string::npos) {
      send(at);
      holding_ = true;
      skip_ = 1;  // the SEQUENCE held is let go with the rest
      std::ofstream(held_file_, std::ios::app) << "held\n";
      return;
    }
    send(all ? pending_.size() : pending_.size() - unfinished_start());
  }

  void let_go() {
    if (!holding_)
      return;
    holding_ = false;
    pass_on(false);
  }

 private:
  // The longest end of the bytes not passed on that SEQUENCE could begin with.
  std::size_t unfinished_start() const {
    for (std::size_t n = std::min(sequence_.size() - 1, pending_.size()); n > 0; --n) {
      if (std::string_view(pending_).substr(pending_.size() - n) ==
          std::string_view(sequence_).substr(0, n))
        return n;
    }
    return 0;
  }

  void send(std::size_t n) {
    write_all(caller_, std::string_view(pending_).substr(0, n));
    pending_.erase(0, n);
    skip_ = 0;
  }

  int caller_;
  std::string sequence_;
  std::string held_file_;
  std::string pending_;
  std::size_t skip_ = 0;  // where in `pending_` SEQUENCE is looked for
  bool holding_ = false;
};

int fail(const char* what) {
  std::perror(what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || argv[3][0] == '\0') {
    std::fprintf(stderr, "usage: board_relay DIR BOARD_PORT SEQUENCE\n");
    return 2;
  }
  const std::string dir = argv[1];
  signal(SIGPIPE, SIG_IGN);
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail("board_relay: listen");
  {
    std::ofstream(dir + "/port.tmp") << ntohs(address.sin_port) << "\n";
    if (std::rename((dir + "/port.tmp").c_str(), (dir + "/port").c_str()) != 0)
      return fail("board_relay: port file");
  }
  const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  const int board = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in board_address = loopback(std::atoi(argv[2]));
  if (caller < 0 || board < 0 ||
      connect(board, reinterpret_cast<const sockaddr*>(&board_address), sizeof board_address) != 0)
    return fail("board_relay: the call");
  const int yes = 1;
  for (int fd : {caller, board})
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

  BoardStream to_caller(caller, argv[3], dir + "/held");
  bool board_open = true;
  bool input_open = true;
  char buffer[16384];
  for (;;) {
    if (!board_open) {
      to_caller.pass_on(true);
      if (to_caller.empty())
        break;
    }
    pollfd fds[3] = {{caller, POLLIN, 0},
                     {board_open ? board : -1, POLLIN, 0},
                     {input_open ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR)
        continue;
      return fail("board_relay: poll");
    }
    if (fds[0].revents != 0) {
      const ssize_t n = read(caller, buffer, sizeof buffer);
      if (n <= 0 || !write_all(board, std::string_view(buffer, static_cast<std::size_t>(n))))
        break;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = read(board, buffer, sizeof buffer);
      if (n > 0)
        to_caller.take(std::string_view(buffer, static_cast<std::size_t>(n)));
      else
        board_open = false;
    }
    if (fds[2].revents != 0) {
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0)
        input_open = false;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n')
          to_caller.let_go();
      }
    }
  }
  close(caller);
  close(board);
  return 0;
}
