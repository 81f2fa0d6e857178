// A benchmark's program run by the terminal host in a child process on a new
// 80x25 pseudo-terminal, with a pipe on which the child reports what it
// measured.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "host/tty/tty_host.h"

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
