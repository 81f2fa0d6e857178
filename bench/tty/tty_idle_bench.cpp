// The terminal host on a pseudo-terminal, as the programs run on it: the CPU
// it uses while a program waits ten seconds for a key on a static screen (it
// must block in poll, not spin), and on a screen with a blinking cell (a few
// wake-ups a second); and the time from a key's bytes reaching the terminal
// to its key value being in the BIOS buffer.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

#include "host/host.h"
#include "host_on_pty.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

constexpr double waited_s = 10.0;

int report_fd = -1;
bool with_blink = false;

double cpu_s() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Report {
  double cpu_waiting_s;
  double wall_waiting_s;
  double key_in_buffer_at_s;
  long wakeups;  // voluntary context switches while waiting
};

// The program in the child: a busy screen, then a wait for one key.
void waiting_program() {
  for (int row = 0; row < pc::screen_rows; ++row)
    for (int column = 0; column < pc::screen_columns; ++column)
      pc::put_cell(row, column, static_cast<std::uint8_t>(0xB0 + (row + column) % 3),
                   static_cast<std::uint8_t>(1 + (row * 7 + column) % 15));
  if (with_blink)
    pc::put_cell(12, 40, '*', 0x8F);
  host::poll_input();
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const double cpu0 = cpu_s();
  const double wall0 = now_s();
  pc::wait_key();
  const double arrived = now_s();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const Report report{cpu_s() - cpu0, arrived - wall0, arrived, after.ru_nvcsw - before.ru_nvcsw};
  if (write(report_fd, &report, sizeof report) != sizeof report)
    _exit(2);
  host::terminate(0);
}

void BM_WaitingForAKey(benchmark::State& state) {
  with_blink = state.range(0) != 0;
  for (auto _ : state) {
    HostOnPty child;
    if (!start_host_on_pty(waiting_program, report_fd, child)) {
      state.SkipWithError("could not start the host on a pseudo-terminal");
      return;
    }
    PtyTerminal terminal{child.master};
    terminal.serve(waited_s + 0.5);
    const double sent = now_s();
    if (write(child.master, "a", 1) != 1)
      state.SkipWithError("could not type");
    Report report{};
    pollfd p{child.reports, POLLIN, 0};
    while (poll(&p, 1, 0) <= 0)
      terminal.serve(0.001);
    const bool got = read(child.reports, &report, sizeof report) == sizeof report;
    terminal.serve(0.2);
    if (!finish_host_on_pty(child) || !got) {
      state.SkipWithError("the waiting program did not report");
      return;
    }
    state.SetIterationTime(report.wall_waiting_s);
    state.counters["cpu_ms"] = report.cpu_waiting_s * 1e3;
    state.counters["cpu_percent"] = 100.0 * report.cpu_waiting_s / report.wall_waiting_s;
    state.counters["wakeups"] = static_cast<double>(report.wakeups);
    state.counters["key_latency_us"] = (report.key_in_buffer_at_s - sent) * 1e6;
  }
  state.SetLabel(with_blink ? "blinking cell on screen" : "static screen");
}
BENCHMARK(BM_WaitingForAKey)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
