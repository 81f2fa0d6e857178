// Frames of any shape (cells, palette, cursor, blink phase), each drawn over
// what the frames before it left, in every colour depth and kind of terminal,
// now and then over a screen the renderer no longer knows: libvterm, reading
// what the renderer sends, shows every image, and an image drawn again sends
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/tty/output/renderer.h"
#include "renderer_test_support.h"
#include "vterm_screen.h"

namespace {

using namespace host::tty;

// The input a byte at a time; zeros once it runs out.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;

  bool empty() const { return at >= size; }
  std::uint8_t next() { return at < size ? data[at++] : 0; }
};

// What something else left on the screen: text in colours, anywhere.
void scribble(VtermScreen& screen, Input& in) {
  std::string junk = "\x1b[" + std::to_string(1 + in.next() % 25) + ";" +
                     std::to_string(1 + in.next() % 80) + "H\x1b[38;5;" +
                     std::to_string(in.next()) + ";48;2;" + std::to_string(in.next()) + ";0;" +
                     std::to_string(in.next()) + "m";
  for (int k = in.next() % 64; k > 0; --k)
    junk += static_cast<char>(0x21 + in.next() % 94);
  screen.feed(junk);
}

void check(bool holds, const std::string& what) {
  if (!holds) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
  }
}

void draw(Renderer& renderer, VtermScreen& screen, const ScreenImage& image) {
  const std::size_t size = render_frame(renderer, image);
  check(renderer.start + size <= frame_capacity, "frame past the buffer");
  screen.feed(std::string_view(renderer.out + renderer.start, size));
  // In the terminal's own sixteen colours, the screen shows them as set.
  const ColourDepth depth = renderer.traits.palette ? ColourDepth::direct : renderer.traits.depth;
  const std::string mismatch = screen.mismatch(image, depth);
  check(mismatch.empty(), mismatch);
  check(render_frame(renderer, image) == 0, "an image drawn again sends bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Renderer renderer;  // too large for the fuzzer's stack
  Input in{data, size, 0};
  // The terminal: erases in colour (bit 0), synchronized output (bit 1),
  // exactly 80x25 (bit 2), its colour depth above, drawn in its own sixteen
  // colours (bit 6), and repeating glyphs (REP, bit 7).
  const std::uint8_t kind = in.next();
  const bool palette = (kind & 0x40) != 0;
  renderer_reset(renderer, {.depth = static_cast<ColourDepth>((kind >> 3) % 3),
                            .erase_fills_colour = (kind & 1) != 0,
                            .synchronized_output = (kind & 2) != 0,
                            .exact_fit = (kind & 4) != 0,
                            .palette = palette,
                            .repeat = (kind & 0x80) != 0});
  VtermScreen screen;
  ScreenImage image = blank_image();
  while (!in.empty()) {
    switch (in.next() % 8) {
      case 0: {  // one cell
        const int row = in.next() % 25;
        const int column = in.next() % 80;
        const std::uint8_t code = in.next();
        put(image, row, column, code, in.next());
        break;
      }
      case 1: {  // a run along a row
        const int row = in.next() % 25;
        const int from = in.next() % 80;
        const int to = from + in.next() % 80;
        const std::uint8_t code = in.next();
        const std::uint8_t attribute = in.next();
        for (int column = from; column < to && column < 80; ++column)
          put(image, row, column, code, attribute);
        break;
      }
      case 2: {  // a palette colour, of a DAC's components where the terminal's colours show it
        std::uint8_t* colour = image.rgb[in.next() % 16];
        for (int k = 0; k < 3; ++k)
          colour[k] = palette ? pc::dac_component_to_8bit(in.next() & 0x3F) : in.next();
        break;
      }
      case 3:
        image.cursor_row = static_cast<std::uint8_t>(in.next() % 25);
        image.cursor_column = static_cast<std::uint8_t>(in.next() % 80);
        image.cursor_visible = (in.next() & 1) != 0;
        break;
      case 4:
        image.blink_hidden = !image.blink_hidden;
        break;
      case 5: {  // a new screen: codes and attributes stepping cell by cell
        const std::uint8_t code = in.next();
        const std::uint8_t code_step = in.next() % 4;
        const std::uint8_t attribute = in.next();
        const std::uint8_t attribute_step = in.next() % 4;
        for (int i = 0; i < cell_count; ++i)
          put(image, i / 80, i % 80, static_cast<std::uint8_t>(code + i * code_step),
              static_cast<std::uint8_t>(attribute + i / 7 * attribute_step));
        break;
      }
      case 6:
        renderer_invalidate(renderer);
        scribble(screen, in);
        break;
      default:
        draw(renderer, screen, image);
    }
  }
  draw(renderer, screen, image);
  return 0;
}
