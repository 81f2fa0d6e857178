// Real time the viewer's own computation takes from the key "1" to the title,
// on the scripted host, where every wait costs nothing. The run is cut off
// by the virtual time limit: with "1" at 0 ms the prompt's fade out makes its
// 63rd step at 620 ms, so a limit of 625 ms stops the run just before the
// title's first frame, two palette steps later; 635 ms lets all three title
// flashes be drawn.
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

void BM_KeyOneToFirstFadeStep(benchmark::State& state) {
  run_until(state, 5);
}
void BM_KeyOneToPromptFadedOut(benchmark::State& state) {
  run_until(state, 625);
}
void BM_KeyOneToTitleFlashesDrawn(benchmark::State& state) {
  run_until(state, 635);
}

BENCHMARK(BM_KeyOneToFirstFadeStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyOneToPromptFadedOut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyOneToTitleFlashesDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
