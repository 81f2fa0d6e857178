// The real viewer on a pseudo-terminal. The CPU it uses while its menu waits
// for a key: it gets "1", and once the menu is up its CPU time is read from
// /proc over a few seconds of waiting; it must block, not spin. And the wall
// time from "1" to the title on the terminal, most of it the prompt's fade
// out of 63 steps of 10 ms, as the viewer means it to be. And the wall time
// from the start of the process to its prompt, on a terminal that answers
// the start's query of its device attributes as any terminal does.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Time the process has run on a CPU, in nanoseconds; -1 when unknown.
long long cpu_ns(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(schedstat >> ns))
    return -1;
  return ns;
}

// The process's state letter (S sleeping, R running, Z ended).
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Reads what the program draws for `seconds`, or until it has drawn `stop`
// when that is given, so that it never blocks on a full terminal; answers the
// bytes.
std::string drain(int master, double seconds, const std::string& stop = {}) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::string drawn;
  char buffer[4096];
  while (Clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5) <= 0)
      continue;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0)
      break;
    drawn.append(buffer, static_cast<std::size_t>(got));
    if (!stop.empty() && drawn.find(stop) != std::string::npos)
      break;
  }
  return drawn;
}

// Starts litview in the pack on a new 80x25 pseudo-terminal; answers its
// process id (negative on failure) and the terminal's master side.
pid_t start_litview(int& master) {
  winsize size{25, 80, 0, 0};
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(LITPACK_PACK_DIR) != 0)
      _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl(LITVIEW_PATH, "litview", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Ends the run, if the program has not ended it itself; answers its wait status.
int stop_litview(pid_t pid, int master) {
  kill(pid, SIGTERM);
  drain(master, 0.2);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return status;
}

void BM_MenuWaitingForAKey(benchmark::State& state) {
  constexpr double measured_s = 5.0;
  for (auto _ : state) {
    int master = -1;
    const pid_t pid = start_litview(master);
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      return;
    }
    drain(master, 0.5);
    if (write(master, "1", 1) != 1)
      state.SkipWithError("could not type 1");
    const std::string menu = drain(master, 3.5);  // the title and the menu's fade in
    const long long before = cpu_ns(pid);
    const auto start = Clock::now();
    drain(master, measured_s);
    const long long after = cpu_ns(pid);
    const char waiting_state = process_state(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(wall);
    const double ms = static_cast<double>(after - before) / 1e6;
    state.counters["cpu_us"] = ms * 1000.0;
    state.counters["cpu_percent"] = ms / (wall * 10.0);
    if (write(master, "\x1b", 1) != 1)
      state.SkipWithError("could not type ESC");
    drain(master, 3.0);
    const int status = stop_litview(pid, master);
    if (menu.find("LIT Artist") == std::string::npos)
      state.SkipWithError("the menu did not come up");
    else if (before < 0 || after < 0)
      state.SkipWithError("could not read the CPU time");
    else if (waiting_state != 'S')
      state.SkipWithError("the viewer was not asleep waiting for a key");
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("ESC did not end the viewer with exit code 0");
  }
}

// Reads until `text` has been drawn or `seconds` have passed; answers whether it was.
bool read_until(int master, const std::string& text, double seconds) {
  return drain(master, seconds, text).find(text) != std::string::npos;
}

void BM_KeyOneToTitleOnTheTerminal(benchmark::State& state) {
  for (auto _ : state) {
    int master = -1;
    const pid_t pid = start_litview(master);
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      return;
    }
    const bool prompt = read_until(master, "Choose menu interface", 5.0);
    drain(master, 0.3);
    const auto start = Clock::now();
    const bool typed = write(master, "1", 1) == 1;
    const bool title = typed && read_until(master, "What is Morvane?", 5.0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    stop_litview(pid, master);
    if (!prompt || !title)
      state.SkipWithError("the prompt or the title did not show");
  }
}

void BM_StartToPromptOnTheTerminal(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    int master = -1;
    const pid_t pid = start_litview(master);
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      return;
    }
    const bool asked = read_until(master, "\x1b[c", 5.0);
    const bool answered = asked && write(master, "\x1b[?62;c", 7) == 7;
    const bool prompt = answered && read_until(master, "Choose menu interface", 5.0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    stop_litview(pid, master);
    if (!prompt)
      state.SkipWithError("the device attributes were not asked for or the prompt did not show");
  }
}

BENCHMARK(BM_StartToPromptOnTheTerminal)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyOneToTitleOnTheTerminal)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuWaitingForAKey)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
