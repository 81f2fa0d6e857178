// Real time the piece reader takes per byte, read through the emulated DOS
// from a file in a scratch directory: a piece of ordinary lines of art, and a
// sparse file that is one line of zero bytes, read to its end while the
// reader looks at the keyboard now and then.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "crt/crt.h"
#include "host/scripted/scripted_host.h"

namespace {

crt::TextChannel channel;
crt::ShortString line;

// A scratch directory made current for the benchmarks' whole run.
class ScratchPieces {
 public:
  ScratchPieces() {
    path_ = std::filesystem::temp_directory_path() /
            ("piece_reader_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchPieces() {
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(path_);
  }
  ScratchPieces(const ScratchPieces&) = delete;
  ScratchPieces& operator=(const ScratchPieces&) = delete;

 private:
  std::filesystem::path path_;
};

ScratchPieces pieces;

constexpr std::uintmax_t art_bytes = 64u << 20;
constexpr std::uintmax_t long_line_bytes = 1u << 30;

// Lines of 80 characters with colour escapes, as art pieces have them.
void write_art(const char* name) {
  std::ofstream out(name, std::ios::binary);
  const std::string art_line =
      "\x1b[1;33m" + std::string(60, '\xdb') + "\x1b[0;36m" + std::string(6, '\xb1') + "\r\n";
  for (std::uintmax_t written = 0; written < art_bytes; written += art_line.size())
    out << art_line;
}

void write_long_line(const char* name) {
  std::ofstream(name, std::ios::binary).close();
  std::filesystem::resize_file(name, long_line_bytes);
}

const char* name_read;

void read_to_end() {
  crt::console_start();
  crt::text_open_read(channel, name_read);
  while (!crt::text_eof(channel))
    crt::text_read_line(channel, line);
  crt::text_close(channel);
}

void read_piece(benchmark::State& state, const char* name, void (*write)(const char*)) {
  write(name);
  name_read = name;
  for (auto _ : state) {
    host::scripted::reset();
    host::scripted::run(read_to_end);
    benchmark::DoNotOptimize(line.length);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(name)));
  std::filesystem::remove(name);
}

void BM_ReadArtPiece(benchmark::State& state) {
  read_piece(state, "art.lit", write_art);
}
void BM_ReadOneSparseLine(benchmark::State& state) {
  read_piece(state, "line.lit", write_long_line);
}

BENCHMARK(BM_ReadArtPiece)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOneSparseLine)->Unit(benchmark::kMillisecond);

}  // namespace
