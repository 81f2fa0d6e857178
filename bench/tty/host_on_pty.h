// A benchmark's program run by the terminal host in a child process on a new
// 80x25 pseudo-terminal, with a pipe on which the child reports what it
// measured, and the terminal's side that the parent plays.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "host/tty/session/tty_host.h"

struct HostOnPty {
  pid_t pid = -1;
  int master = -1;   // the terminal's side
  int reports = -1;  // the read end of the child's report pipe
};

// Starts `program` in the child, where `report_fd` is then the pipe's write
// end; false when the child could not be started.
inline bool start_host_on_pty(void (*program)(), int& report_fd, HostOnPty& host) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0)
    return false;
  winsize size{25, 80, 0, 0};
  host.pid = forkpty(&host.master, nullptr, nullptr, &size);
  if (host.pid == 0) {
    close(pipe_fds[0]);
    report_fd = pipe_fds[1];
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    _exit(host::tty::run(program, host::tty::EndScreen::keep));
  }
  close(pipe_fds[1]);
  host.reports = pipe_fds[0];
  return host.pid > 0;
}

// Waits for the child to end and closes both ends; true when it exited 0.
inline bool finish_host_on_pty(HostOnPty& host) {
  int status = 0;
  waitpid(host.pid, &status, 0);
  close(host.master);
  close(host.reports);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds on the monotonic clock, in either process.
inline double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The terminal's side: reads what the host writes for `seconds`, so that it
// never blocks on a full terminal, and answers each of its device-attributes
// queries `round_trip_s` after it was asked.
struct PtyTerminal {
  int master;
  double round_trip_s = 0;
  std::deque<double> answers_at_s{};

  void serve(double seconds) {
    const double end = now_s() + seconds;
    char buffer[8192];
    for (double now = now_s(); now < end; now = now_s()) {
      while (!answers_at_s.empty() && now >= answers_at_s.front()) {
        const char answer[] = "\x1b[?62;22c";
        if (write(master, answer, sizeof answer - 1) < 0)
          return;
        answers_at_s.pop_front();
      }
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 1) <= 0)
        continue;
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0)
        return;
      const std::string read_bytes(buffer, static_cast<std::size_t>(got));
      for (std::size_t at = read_bytes.find("\x1b[c"); at != std::string::npos;
           at = read_bytes.find("\x1b[c", at + 1))
        answers_at_s.push_back(now_s() + round_trip_s);
    }
  }

  void type(const char* bytes) const {
    if (write(master, bytes, std::string(bytes).size()) < 0)
      std::abort();
  }
};
