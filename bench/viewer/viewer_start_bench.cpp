// Real time the viewer's own computation takes from the key "1" to the title,
// on the scripted host, where every wait costs nothing. The run is cut off
// by the virtual time limit: at 725 ms the prompt has faded out (63 steps)
// and the title's first frame is the next thing drawn; at 735 ms all three
// title flashes have been drawn.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "host/scripted/scripted_host.h"
#include "viewer_driver.h"

namespace {

void run_until(benchmark::State& state, std::uint64_t limit_ms) {
  for (auto _ : state) {
    host::scripted::reset();
    host::scripted::schedule_key(0, 0x0231);  // "1"
    host::scripted::set_time_limit(limit_ms);
    try {
      host::scripted::run(viewer::run_viewer);
      state.SkipWithError("the run ended before the time limit");
    } catch (const std::runtime_error&) {
    }
    benchmark::DoNotOptimize(host::scripted::frames().size());
  }
}

void BM_KeyOneToPromptFadedOut(benchmark::State& state) {
  run_until(state, 725);
}
void BM_KeyOneToTitleFlashesDrawn(benchmark::State& state) {
  run_until(state, 735);
}

BENCHMARK(BM_KeyOneToPromptFadedOut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyOneToTitleFlashesDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
