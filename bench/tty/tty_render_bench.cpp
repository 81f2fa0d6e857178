// The terminal renderer and key decoder in process: bytes and time of a first
// full frame of busy art in 24-bit colour, a fade step over it, one changed
// cell, and the diff and encoding of a whole new frame; and key decoding.
// Beside our byte counts stands what a plain cell-diff renderer (a cursor
// move per row, fg and bg at every attribute change) sends for the same screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "host/tty/input/key_decoder.h"
#include "host/tty/output/renderer.h"
#include "menu_art.h"
#include "pc/ansi_console.h"
#include "pc/byte_view.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace host::tty {
namespace {

constexpr TerminalTraits exact_24bit{ColourDepth::direct, true, true, true};

ScreenImage image_of_machine() {
  ScreenImage image{};
  image_from_machine(image, false);
  return image;
}

// Busy art of our own: runs of shade and half blocks in many colours on
// black, with some words between, as ANSI art screens are made.
ScreenImage synthetic_art() {
  pc::power_on();
  std::mt19937 random(7);
  const std::uint8_t glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, ' ', ' ', ' ', 'a'};
  for (int row = 0; row < pc::screen_rows; ++row) {
    int column = 0;
    while (column < pc::screen_columns) {
      const int run = 2 + static_cast<int>(random() % 7);
      const std::uint8_t glyph = glyphs[random() % sizeof glyphs];
      const auto attribute = static_cast<std::uint8_t>(
          (random() % 3 == 0 ? (random() % 8) << 4 : 0) | (1 + random() % 15));
      for (int k = 0; k < run && column < pc::screen_columns; ++k, ++column) {
        const std::uint8_t g =
            glyph == 'a' ? static_cast<std::uint8_t>('a' + random() % 26) : glyph;
        pc::put_cell(row, column, g, attribute);
      }
    }
  }
  return image_of_machine();
}

ScreenImage menu_screen(const menu_art::Design& design) {
  pc::power_on();
  for (const std::string_view piece : design.pieces)
    pc::ansi_console_write(pc::bytes_of(piece));
  return image_of_machine();
}

ScreenImage art(int which) {
  if (which == 1)
    return menu_screen(menu_art::design_1);
  if (which == 2)
    return menu_screen(menu_art::design_2);
  return synthetic_art();
}

// What a plain renderer sends for a first frame.
std::size_t plain_renderer_bytes(const ScreenImage& image) {
  std::size_t bytes = 0;
  char text[64];
  for (int row = 0; row < pc::screen_rows; ++row) {
    bytes += static_cast<std::size_t>(std::snprintf(text, sizeof text, "\x1b[%d;1H", row + 1));
    int last = -1;
    for (int column = 0; column < pc::screen_columns; ++column) {
      const std::uint8_t code = image.cells[pc::cell_offset(row, column)];
      const std::uint8_t attribute = image.cells[pc::cell_offset(row, column) + 1];
      if (attribute != last) {
        const std::uint8_t* f = image.rgb[attribute & 15];
        const std::uint8_t* b = image.rgb[(attribute >> 4) & 7];
        bytes += static_cast<std::size_t>(std::snprintf(text, sizeof text,
                                                        "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", f[0],
                                                        f[1], f[2], b[0], b[1], b[2]));
        last = attribute;
      }
      const char32_t u = pc::cp437_to_unicode(code);
      bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
  }
  return bytes;
}

// Where frames alternate between two kinds, the bytes of the last one alone
// would depend on how many ran: their mean is reported.
void average_bytes(benchmark::State& state, std::size_t total) {
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

const char* art_name(int which) {
  return which == 1 ? "menu_1" : which == 2 ? "menu_2" : "synthetic";
}

void BM_FirstFullFrame(benchmark::State& state) {
  const ScreenImage image = art(static_cast<int>(state.range(0)));
  auto renderer = std::make_unique<Renderer>();
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer_reset(*renderer, exact_24bit);
    bytes = render_frame(*renderer, image);
    benchmark::DoNotOptimize(renderer->out[renderer->start]);
  }
  state.SetLabel(art_name(static_cast<int>(state.range(0))));
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["plain_bytes"] = static_cast<double>(plain_renderer_bytes(image));
}
BENCHMARK(BM_FirstFullFrame)->Arg(0)->Arg(1)->Arg(2);

// The same in a terminal larger than 80x25, where an erase of the whole
// screen would colour more than the PC's screen: every cell is drawn.
void BM_FirstFullFrameLargerTerminal(benchmark::State& state) {
  const ScreenImage image = art(static_cast<int>(state.range(0)));
  auto renderer = std::make_unique<Renderer>();
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer_reset(*renderer, {ColourDepth::direct, true, true, false});
    bytes = render_frame(*renderer, image);
    benchmark::DoNotOptimize(renderer->out[renderer->start]);
  }
  state.SetLabel(art_name(static_cast<int>(state.range(0))));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstFullFrameLargerTerminal)->Arg(0)->Arg(1)->Arg(2);

// One step of a fade out of 63 steps, the first and largest of them: every
// colour one 6-bit level darker.
void BM_FadeStep(benchmark::State& state) {
  const ScreenImage bright = art(static_cast<int>(state.range(0)));
  ScreenImage darker = bright;
  for (auto& colour : darker.rgb)
    for (auto& component : colour) {
      const int level = component * 63 / 255;
      component = static_cast<std::uint8_t>((level > 0 ? level - 1 : 0) * 255 / 63);
    }
  auto renderer = std::make_unique<Renderer>();
  renderer_reset(*renderer, exact_24bit);
  std::size_t bytes = 0;
  bool dark = false;
  render_frame(*renderer, bright);
  for (auto _ : state) {
    dark = !dark;
    bytes += render_frame(*renderer, dark ? darker : bright);
    benchmark::DoNotOptimize(renderer->out[renderer->start]);
  }
  state.SetLabel(art_name(static_cast<int>(state.range(0))));
  average_bytes(state, bytes);
}
BENCHMARK(BM_FadeStep)->Arg(0)->Arg(1)->Arg(2);

// One cell of the art changes its character: in the colours of the cell
// before it (typing), or in colours of its own.
void BM_OneChangedCell(benchmark::State& state) {
  const bool own_colours = state.range(0) != 0;
  ScreenImage image = art(1);
  auto renderer = std::make_unique<Renderer>();
  renderer_reset(*renderer, exact_24bit);
  image.cursor_visible = true;
  image.cursor_row = 20;
  image.cursor_column = 30;
  render_frame(*renderer, image);
  const std::size_t at = pc::cell_offset(20, 30);
  std::size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    image.cells[at] = flip ? 'x' : 'y';
    image.cells[at + 1] = own_colours ? (flip ? 0x4E : 0x1B) : image.cells[at - 1];
    image.cursor_column = flip ? 31 : 30;
    bytes += render_frame(*renderer, image);
    benchmark::DoNotOptimize(renderer->out[renderer->start]);
  }
  state.SetLabel(own_colours ? "own colours" : "colours of its neighbour");
  average_bytes(state, bytes);
}
BENCHMARK(BM_OneChangedCell)->Arg(0)->Arg(1);

// A whole new screen over the last one: diff and encoding together.
void BM_DiffAndEncodeFullFrame(benchmark::State& state) {
  const ScreenImage a = art(0);
  const ScreenImage b = art(1);
  auto renderer = std::make_unique<Renderer>();
  renderer_reset(*renderer, exact_24bit);
  render_frame(*renderer, a);
  bool flip = false;
  std::size_t bytes = 0;
  for (auto _ : state) {
    flip = !flip;
    bytes += render_frame(*renderer, flip ? b : a);
    benchmark::DoNotOptimize(renderer->out[renderer->start]);
  }
  average_bytes(state, bytes);
}
BENCHMARK(BM_DiffAndEncodeFullFrame);

// Bytes in, key value out, for a mix of what terminals send.
void BM_KeyDecode(benchmark::State& state) {
  const std::string input = "a\x1b[A\x1bOP\x1b[1;5C\xc3\xa9\x1b[113;3u\x1b[57407u\r\x1b[15~";
  constexpr std::size_t keys_in_input = 9;
  KeyDecoder decoder;
  decoder_reset(decoder);
  std::size_t keys = 0;
  for (auto _ : state) {
    decoder_feed(decoder, pc::bytes_of(input), 0, [&keys](DecodedInput decoded) {
      if (decoded.kind == InputKind::key)
        ++keys;
    });
  }
  if (keys != keys_in_input * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("keys lost");
  state.SetItemsProcessed(static_cast<std::int64_t>(keys));
}
BENCHMARK(BM_KeyDecode);

}  // namespace
}  // namespace host::tty
