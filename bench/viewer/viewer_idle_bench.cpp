// CPU the real viewer uses while its menu waits for a key: litview runs on a
// pseudo-terminal, gets "1", and once the menu is up its CPU time is read
// from /proc over a few seconds of waiting. It must block, not spin.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// utime + stime of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i)
    fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

// Reads and drops what the program draws for `seconds`, so that it never
// blocks on a full terminal.
void drain(int master, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  char buffer[4096];
  while (Clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0)
      return;
  }
}

void BM_MenuWaitingForAKey(benchmark::State& state) {
  constexpr double measured_s = 5.0;
  for (auto _ : state) {
    int master = -1;
    winsize size{25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      return;
    }
    if (pid == 0) {
      if (chdir(LITPACK_PACK_DIR) != 0)
        _exit(127);
      setenv("TERM", "xterm-256color", 1);
      execl(LITVIEW_PATH, "litview", static_cast<char*>(nullptr));
      _exit(127);
    }
    drain(master, 0.5);
    if (write(master, "1", 1) != 1)
      state.SkipWithError("could not type 1");
    drain(master, 3.5);  // the title and the menu's fade in
    const long before = cpu_ticks(pid);
    const auto start = Clock::now();
    drain(master, measured_s);
    const long after = cpu_ticks(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(wall);
    const double ms = static_cast<double>(after - before) * 1000.0 / sysconf(_SC_CLK_TCK);
    state.counters["cpu_ms"] = ms;
    state.counters["cpu_percent"] = ms / (wall * 10.0);
    if (write(master, "\x1b", 1) != 1)
      state.SkipWithError("could not type ESC");
    drain(master, 3.0);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    if (before < 0 || after < 0)
      state.SkipWithError("could not read the CPU time");
  }
}

BENCHMARK(BM_MenuWaitingForAKey)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
