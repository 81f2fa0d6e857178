// How soon a lone ESC is taken as the ESC key by the terminal host on a
// pseudo-terminal, on a local terminal and on links whose answers come a
// round trip late: the time from the ESC reaching the host's terminal to its
// key value in the BIOS buffer. A second case checks on each link that a
// sequence split across reads, its pieces 5 ms apart, still gives its one key.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "host/host.h"
#include "host_on_pty.h"
#include "pc/keyboard.h"

namespace {

int report_fd = -1;

struct Report {
  std::uint16_t key;
  double arrived_at_s;
};

// The program in the child: waits for one key and says which and when.
void waiting_program() {
  const std::uint16_t key = pc::wait_key();
  const Report report{key, now_s()};
  if (write(report_fd, &report, sizeof report) != sizeof report)
    _exit(2);
  host::terminate(0);
}

// range(0): the link's round trip in ms (0: local); range(1): 0 types a lone
// ESC, 1 types Up as ESC and then "[A" 5 ms later.
void BM_LoneEscape(benchmark::State& state) {
  const double round_trip_s = static_cast<double>(state.range(0)) / 1e3;
  const bool in_pieces = state.range(1) != 0;
  for (auto _ : state) {
    HostOnPty child;
    if (!start_host_on_pty(waiting_program, report_fd, child)) {
      state.SkipWithError("could not start the host on a pseudo-terminal");
      return;
    }
    PtyTerminal terminal{child.master, round_trip_s};
    terminal.serve(round_trip_s + 0.3);  // the start, its queries answered
    const double sent = now_s();
    terminal.type("\x1b");
    if (in_pieces) {
      terminal.serve(0.005);
      terminal.type("[A");
    }
    Report report{};
    pollfd p{child.reports, POLLIN, 0};
    while (poll(&p, 1, 0) <= 0)
      terminal.serve(0.0005);
    const bool got = read(child.reports, &report, sizeof report) == sizeof report;
    terminal.serve(0.2);
    const bool ended = finish_host_on_pty(child);
    const std::uint16_t expected = in_pieces ? pc::key::up : pc::key::escape;
    if (!got || !ended || report.key != expected) {
      state.SkipWithError(in_pieces ? "the sequence in pieces was split"
                                    : "the ESC key did not come");
      return;
    }
    state.SetIterationTime(report.arrived_at_s - sent);
    state.counters["key_ms"] = (report.arrived_at_s - sent) * 1e3;
  }
  state.SetLabel(std::string(state.range(0) == 0
                                 ? "local"
                                 : "round trip " + std::to_string(state.range(0)) + " ms") +
                 (in_pieces ? ", Up in two pieces" : ", lone ESC"));
}
BENCHMARK(BM_LoneEscape)
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({160, 0})
    ->Args({0, 1})
    ->Args({100, 1})
    ->Args({160, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
