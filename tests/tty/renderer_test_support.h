// Screens for the renderer's tests, and random frames that any model of a
// terminal can replay.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>

#include "host/tty/output/renderer.h"
#include "pc/machine.h"

namespace host::tty {

// The sixteen colours of a VGA in 8 bits a component.
inline constexpr std::uint8_t vga[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};

inline ScreenImage blank_image() {
  ScreenImage image{};
  for (std::size_t i = 0; i < sizeof image.cells; i += 2) {
    image.cells[i] = ' ';
    image.cells[i + 1] = 0x07;
  }
  std::memcpy(image.rgb, vga, sizeof vga);
  image.cursor_visible = true;
  return image;
}

inline void put(ScreenImage& image, int row, int column, std::uint8_t code,
                std::uint8_t attribute) {
  image.cells[pc::cell_offset(row, column)] = code;
  image.cells[pc::cell_offset(row, column) + 1] = attribute;
}

// Random screens, palettes and cursor moves, frame after frame, on four kinds
// of terminal in turn, the last drawn in its own sixteen colours, which the
// frames set, each without REP and then with it: `begin(traits)` as each
// starts, then `shows(image, bytes, frame)` for every frame, which answers
// whether to go on. Whatever the renderer chooses to send, the terminal must
// end up showing the image. The cursor stays on the first `drawn_rows` rows.
template <typename Begin, typename Shows>
void play_random_frames(Renderer& renderer, Begin begin, Shows shows,
                        int drawn_rows = pc::screen_rows) {
  std::mt19937 random(1234);
  for (const TerminalTraits kind_of_terminal :
       {TerminalTraits{ColourDepth::direct, true, true, true},
        TerminalTraits{ColourDepth::direct, true, false, false},
        TerminalTraits{ColourDepth::direct, false, false, true},
        TerminalTraits{.depth = ColourDepth::direct,
        .erase_fills_colour = true,
        .synchronized_output = true,
        .exact_fit = true,
        .palette = true}}) {
    for (const bool repeat : {false, true}) {
      TerminalTraits traits = kind_of_terminal;
      traits.repeat = repeat;
      renderer_reset(renderer, traits);
      begin(traits);
      ScreenImage image = blank_image();
      const std::uint8_t codes[] = {' ', 0, 0xFF, 'a', 'Z', 0xDB, 0xB0, 0xC4, 0x01, 0x7F, 0xE1};
      for (int frame = 0; frame < 200; ++frame) {
        const int kind = static_cast<int>(random() % 10);
        int changes = static_cast<int>(random() % 200);
        if (kind == 0)
          changes = 2000;
        else if (kind < 5)
          changes = 1 + static_cast<int>(random() % 8);
        else if (kind < 7)
          changes = 0;
        for (int k = 0; k < changes; ++k) {
          const int cell = static_cast<int>(random() % 2000);
          const int row = cell / 80, column = cell % 80;
          const auto code = codes[random() % sizeof codes];
          // Few attributes, so that runs and repeats happen.
          const std::uint8_t attributes[] = {0x07, 0x1F, 0x17, 0x70, 0x8E, 0x44, 0x0C, 0x00};
          put(image, row, column, code, attributes[random() % 8]);
        }
        if (kind == 5) {  // a column of changes, one under the other
          const int column = static_cast<int>(random() % 80);
          for (int row = static_cast<int>(random() % 10); row < 25; row += 1 + frame % 2)
            put(image, row, column, 'v', static_cast<std::uint8_t>(1 + random() % 15));
        }
        if (kind == 6 && image.cursor_column >= 2) {  // just left of where the cursor stood
          put(image, image.cursor_row, image.cursor_column - 1 - frame % 2, 'l', 0x1F);
        }
        if (kind == 9) {  // a palette step, of DAC components as a fade makes them
          const int scale = static_cast<int>(random() % 9);
          for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 3; ++j)
              image.rgb[i][j] = pc::dac_component_to_8bit(
                  static_cast<std::uint8_t>(vga[i][j] * 63 / 255 * scale / 8));
        }
        image.blink_hidden = random() % 4 == 0;
        image.cursor_visible = random() % 3 != 0;
        image.cursor_row = static_cast<std::uint8_t>(random() % drawn_rows);
        image.cursor_column = static_cast<std::uint8_t>(random() % 80);
        const std::size_t size = render_frame(renderer, image);
        if (!shows(image, std::string_view(renderer.out + renderer.start, size), frame))
          return;
      }
    }
  }
}

}  // namespace host::tty
