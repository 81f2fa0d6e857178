// Real time from opening another pack to its list on the screen, for a zip
// of 10 pieces and one of 1,000, each piece a couple of kilobytes of ANSI
// with its SAUCE record, on the scripted host, where the fade in costs
// nothing: the run ends where the list waits for a key. The process's peak
// resident memory is reported beside it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/scripted/scripted_host.h"
#include "pack/pack_source.h"
#include "pack_catalogue.h"
#include "pack_menu.h"
#include "pack_viewer.h"
#include "test_archives.h"

namespace {

std::string make_pack(int pieces) {
  std::vector<pack_test::File> files;
  files.push_back({.name = "FILE_ID.DIZ", .bytes = "A PACK OF THE BENCHMARK\r\n"});
  for (int i = 0; i < pieces; ++i) {
    std::string body;
    for (int line = 0; line < 40; ++line)
      body += "\x1b[1;3" + std::to_string(line % 8) + "m" + std::string(48, '\xdb') + "\r\n";
    const std::string number = std::to_string(i);
    files.push_back(
        {.name = "ART" + number + ".ANS",
         .bytes = pack_test::with_sauce(body, "Piece " + number, "Artist " + number, "Bench"),
         .deflated = true});
  }
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("pack_open_bench_" + std::to_string(::getpid()) + "_" + std::to_string(pieces) + ".zip"))
          .string();
  pack_test::write_file(path, pack_test::zip(files));
  return path;
}

void BM_OpenToList(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  const std::string path = make_pack(pieces);
  for (auto _ : state) {
    pack::Problem problem{};
    if (!pack::open_pack(path.c_str(), problem)) {
      state.SkipWithError(problem.text);
      break;
    }
    viewer::packs::set_pack_name(path);
    host::scripted::reset();
    try {
      host::scripted::run(viewer::packs::run_pack_viewer);
      state.SkipWithError("the run ended before its list waited for a key");
    } catch (const std::runtime_error&) {
    }
    if (viewer::packs::pack_entry_count != pieces + 1)
      state.SkipWithError("not every piece was listed");
    pack::close_pack();
  }
  std::filesystem::remove(path);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_OpenToList)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
