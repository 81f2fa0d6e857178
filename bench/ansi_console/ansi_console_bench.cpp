// Throughput of the ANSI console on a menu-like ANSI picture and on a
// stream built to make a driver work hard for nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "pc/ansi_console.h"
#include "pc/byte_view.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace {

const std::string esc = "\x1b";

// A full-screen menu picture as art editors write them: clear, row positions,
// colour runs of shade blocks, cursor forward over gaps, saved places for
// captions, and a reset at the end. No line feeds, so it never scrolls.
std::string menu_screen(int variant) {
  static const char* const colours[] = {"0;34", "1;34", "0;36", "1;36", "1;37", "0;37", "1;30"};
  static const unsigned char blocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4, 0xCD};
  std::string s = esc + "[0m" + esc + "[2J";
  for (int row = 1; row <= 24; ++row) {
    s += esc + "[" + std::to_string(row) + ";1H";
    int column = 1;
    int run = 0;
    while (column < 80) {
      const int width = 3 + (row * 7 + run * 5 + variant) % 9;
      if ((run + row) % 4 == 3) {
        const int gap = 1 + (run + variant) % 4;
        s += esc + "[" + std::to_string(gap) + "C";
        column += gap;
      } else {
        s += esc + "[" + colours[(row + run + variant) % 7] + "m";
        if ((run + row) % 6 == 1)
          s += esc + "[44m";
        for (int i = 0; i < width && column < 80; ++i, ++column)
          s += static_cast<char>(blocks[(i + run + row) % 8]);
      }
      ++run;
    }
    if (row % 5 == 0)
      s += esc + "[s" + esc + "[" + std::to_string(row) + ";30H" + esc + "[1;33m Menu item " +
           std::to_string(row) + " " + esc + "[u";
  }
  s += esc + "[25;1H" + esc + "[0;37mpress a key for the list" + esc + "[0m";
  return s;
}

std::string art_stream() {
  std::string s;
  for (int variant = 0; s.size() < (1u << 20); ++variant)
    s += menu_screen(variant);
  return s;
}

std::string hostile_stream() {
  std::string s;
  while (s.size() < (1u << 20)) {
    s += esc + "[";
    for (int i = 0; i < 3000; ++i)
      s += "4294967295;";
    s += "m";
    s += esc + "[" + std::string(2000, '9') + "C";
    s += esc + "[99999;99999H";
    for (int i = 0; i < 500; ++i)
      s += esc + "[" + std::to_string(i) + ";=?" + std::to_string(i * 7) + "X";
    s += esc + esc + esc + "[?7l" + esc + "[6n";
    s += std::string(300, '\x01') + "\x08\x08\t\t\r\n";
  }
  return s;
}

void write_stream(benchmark::State& state, const std::string& stream) {
  pc::power_on();
  const std::span<const std::uint8_t> bytes = pc::bytes_of(stream);
  for (auto _ : state) {
    pc::ansi_console_write(bytes);
    pc::clear_keys();  // cursor reports would fill the buffer
    benchmark::DoNotOptimize(pc::machine().text_buffer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(stream.size()));
}

void BM_AnsiConsoleArt(benchmark::State& state) {
  static const std::string stream = art_stream();
  write_stream(state, stream);
}
BENCHMARK(BM_AnsiConsoleArt);

void BM_AnsiConsoleHostile(benchmark::State& state) {
  static const std::string stream = hostile_stream();
  write_stream(state, stream);
}
BENCHMARK(BM_AnsiConsoleHostile);

// Text with line feeds down the screen, so that every line scrolls.
void BM_AnsiConsoleScrollingText(benchmark::State& state) {
  static const std::string stream = [] {
    std::string s;
    while (s.size() < (1u << 20))
      s += esc + "[1;32m" + std::string(60, 'x') + esc + "[0m and the rest of the line\r\n";
    return s;
  }();
  write_stream(state, stream);
}
BENCHMARK(BM_AnsiConsoleScrollingText);

}  // namespace
