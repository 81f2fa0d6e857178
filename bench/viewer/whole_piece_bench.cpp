// Real time another pack's piece takes to be drawn whole at once, per byte,
// at the size a pack's piece is read up to: art that draws one screen over
// and over, a piece that is nothing but clears of the screen in changing
// colours, and binary text (cut at the canvas's last row).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/scripted/scripted_host.h"
#include "pc/byte_view.h"
#include "pc/keyboard.h"
#include "reader/piece_reader.h"

namespace {

constexpr std::size_t piece_size = 16 * 1024 * 1024;

std::string piece;
const char* piece_name = "";

std::string repeated(const std::string& unit) {
  std::string bytes;
  bytes.reserve(piece_size + unit.size());
  while (bytes.size() < piece_size)
    bytes += unit;
  return bytes;
}

void read_the_piece() {
  viewer::reader::read_piece_whole(pc::bytes_of(piece), piece_name);
}

void read_whole(benchmark::State& state, const std::string& unit, const char* name) {
  piece = repeated(unit);
  piece_name = name;
  viewer::reader::set_piece_pace(0);
  for (auto _ : state) {
    host::scripted::reset();
    host::scripted::schedule_key(1, pc::key::escape);
    host::scripted::run(read_the_piece);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
}

std::string screen_of_art() {
  std::string screen = "\x1b[H";
  for (int row = 0; row < 24; ++row) {
    screen += "\x1b[1;33;44m";
    screen += std::string(40, '\xdb');
    screen += "\x1b[0;36m";
    screen += std::string(39, '\xb1');
    screen += "\r\n";
  }
  return screen;
}

void BM_WholePieceArt(benchmark::State& state) {
  read_whole(state, screen_of_art(), "A.ANS");
}
BENCHMARK(BM_WholePieceArt)->Unit(benchmark::kMillisecond);

void BM_WholePieceClears(benchmark::State& state) {
  read_whole(state, "\x1b[44m\x1b[2J\x1b[40m\x1b[2J", "C.ANS");
}
BENCHMARK(BM_WholePieceClears)->Unit(benchmark::kMillisecond);

void BM_WholePieceBinaryText(benchmark::State& state) {
  read_whole(state, "\xdb\x1e\xb1\x4f", "B.BIN");
}
BENCHMARK(BM_WholePieceBinaryText)->Unit(benchmark::kMillisecond);

}  // namespace
