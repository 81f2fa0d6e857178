// The renderer's output read by libvterm: random frames, and the menus in
// every colour depth and kind of terminal, through a fade.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/tty/renderer.h"
#include "menu_art.h"
#include "pc/ansi_console.h"
#include "pc/byte_view.h"
#include "pc/power_on.h"
#include "renderer_test_support.h"
#include "vterm_screen.h"

namespace host::tty {
namespace {

TEST(RendererThroughLibvterm, RandomFramesAlwaysLeaveTheTerminalShowingTheImage) {
  auto renderer = std::make_unique<Renderer>();
  std::unique_ptr<VtermScreen> screen;
  ColourDepth depth{};
  play_random_frames(
      *renderer,
      [&](const TerminalTraits& traits) {
        screen = std::make_unique<VtermScreen>();
        depth = traits.depth;
      },
      [&](const ScreenImage& image, std::string_view bytes, int frame) {
        screen->feed(bytes);
        const std::string mismatch = screen->mismatch(image, depth);
        EXPECT_EQ(mismatch, "") << "frame " << frame;
        return mismatch.empty();
      });
}

ScreenImage menu_screen(const menu_art::Design& design) {
  pc::power_on();
  for (const std::string_view piece : design.pieces)
    pc::ansi_console_write(pc::bytes_of(piece));
  ScreenImage image{};
  image_from_machine(image, false);
  return image;
}

TEST(RendererThroughLibvterm, MenusFadeOutInEveryDepthAndKindOfTerminal) {
  const ScreenImage menus[] = {menu_screen(menu_art::design_1), menu_screen(menu_art::design_2)};
  auto renderer = std::make_unique<Renderer>();
  for (const ColourDepth depth :
       {ColourDepth::direct, ColourDepth::indexed256, ColourDepth::ansi16}) {
    for (int kind = 0; kind < 4; ++kind) {
      renderer_reset(*renderer, {depth, (kind & 1) != 0, false, (kind & 2) != 0});
      VtermScreen screen;
      for (const ScreenImage& menu : menus) {
        for (int step = 8; step >= 0; --step) {
          ScreenImage image = menu;
          for (auto& colour : image.rgb)
            for (auto& component : colour)
              component = static_cast<std::uint8_t>(component * step / 8);
          const std::size_t size = render_frame(*renderer, image);
          screen.feed(std::string_view(renderer->out + renderer->start, size));
          ASSERT_EQ(screen.mismatch(image, depth), "")
              << "depth " << static_cast<int>(depth) << ", kind " << kind << ", step " << step;
        }
      }
    }
  }
}

}  // namespace
}  // namespace host::tty
