// The renderer's output read by libvterm: random frames, and the menus in
// every colour depth and kind of terminal, through a fade, with REP and
// without.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "host/tty/output/renderer.h"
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

// The menu with each DAC component at `step` eighths.
ScreenImage faded(const ScreenImage& menu, int step) {
  ScreenImage image = menu;
  for (auto& colour : image.rgb)
    for (auto& component : colour)
      component = pc::dac_component_to_8bit(
          static_cast<std::uint8_t>((component * 63 + 127) / 255 * step / 8));
  return image;
}

TEST(RendererThroughLibvterm, MenusFadeOutInEveryDepthAndKindOfTerminal) {
  const ScreenImage menus[] = {menu_screen(menu_art::design_1), menu_screen(menu_art::design_2)};
  auto renderer = std::make_unique<Renderer>();
  for (const ColourDepth depth :
       {ColourDepth::direct, ColourDepth::indexed256, ColourDepth::ansi16}) {
    // Kinds 4 and 5 draw in the terminal's sixteen colours, which show the
    // DAC's exactly whatever the depth: 4 sets several in a sequence, 5 one.
    for (int kind = 0; kind < 6; ++kind) {
      const bool palette = kind >= 4;
      const PaletteForm form = kind == 4 ? PaletteForm::several : PaletteForm::single;
      renderer_reset(*renderer, {.depth = depth,
                                 .erase_fills_colour = (kind & 1) != 0,
                                 .synchronized_output = false,
                                 .exact_fit = (kind & 2) != 0 || palette,
                                 .palette = palette,
                                 .palette_form = form});
      const ColourDepth shown_in = palette ? ColourDepth::direct : depth;
      VtermScreen screen;
      for (const ScreenImage& menu : menus) {
        for (int step = 8; step >= 0; --step) {
          const ScreenImage image = faded(menu, step);
          const std::size_t size = render_frame(*renderer, image);
          screen.feed(std::string_view(renderer->out + renderer->start, size));
          ASSERT_EQ(screen.mismatch(image, shown_in), "")
              << "depth " << static_cast<int>(depth) << ", kind " << kind << ", step " << step;
          // A step of the fade is the palette's new values alone, in under
          // 300 bytes where the terminal takes several a sequence.
          const std::string frame(renderer->out + renderer->start, size);
          if (palette && step < 8) {
            const std::size_t sets =
                frame.size() -
                std::regex_replace(frame, std::regex("\x1b\\]4;[^\x1b]*\x1b\\\\"), "").size();
            ASSERT_EQ(sets, frame.size()) << frame;
            if (form == PaletteForm::several) {
              ASSERT_LT(size, 300u);
            }
          }
        }
      }
    }
  }
}

// Drawn with REP, each menu and each step of its fade shows the same, and
// each frame that draws cells takes fewer bytes, whether the cells are in
// the PC's colours or the terminal's; a palette step or an erase, no more.
TEST(RendererThroughLibvterm, MenusWithRepeatAreTheSameScreensInFewerBytes) {
  const ScreenImage menus[] = {menu_screen(menu_art::design_1), menu_screen(menu_art::design_2)};
  auto with = std::make_unique<Renderer>();
  auto without = std::make_unique<Renderer>();
  for (const bool palette : {false, true}) {
    const TerminalTraits traits{.depth = ColourDepth::direct,
                                .erase_fills_colour = true,
                                .synchronized_output = true,
                                .exact_fit = true,
                                .palette = palette};
    renderer_reset(*without, traits);
    TerminalTraits repeating = traits;
    repeating.repeat = true;
    renderer_reset(*with, repeating);
    VtermScreen screen;
    for (const ScreenImage& menu : menus) {
      for (int step = 8; step >= 0; step -= 2) {
        SCOPED_TRACE("palette " + std::to_string(palette) + ", step " + std::to_string(step));
        const ScreenImage image = faded(menu, step);
        const std::size_t plain = render_frame(*without, image);
        const std::size_t size = render_frame(*with, image);
        screen.feed(std::string_view(with->out + with->start, size));
        ASSERT_EQ(screen.mismatch(image, ColourDepth::direct), "");
        if (plain > 256)
          EXPECT_LT(size, plain);
        else
          EXPECT_LE(size, plain);
      }
    }
  }
}

// The bytes as a BBS terminal behind a BBS reads them: every LF made CR LF,
// as a BBS does with a door's output and a terminal in newline mode with
// what it reads, and the cursor homed by an erase of the screen, as DOS's
// ANSI driver and SyncTERM do.
std::string as_bbs_terminal_reads(std::string_view bytes) {
  std::string converted;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n')
      converted += '\r';
    converted += bytes[i];
    if (bytes.substr(0, i + 1).ends_with("\x1b[2J"))
      converted += "\x1b[H";
  }
  return converted;
}

// Two lines in the middle of a screen erased, as the viewer's credits are.
ScreenImage two_lines() {
  pc::power_on();
  pc::ansi_console_write(
      pc::bytes_of("\x1b[2J\x1b[12;20H\x1b[1;34mViewer programmed by\x1b[13;17H\x1b[0mANSI by"));
  ScreenImage image{};
  image_from_machine(image, false);
  return image;
}

// Drawn for a terminal that may be a BBS terminal behind a BBS, the menus,
// their changes and a screen erased for two lines show as they are; the
// moves that count on a bare line feed keeping the column, or on an erase
// keeping the cursor, show them wrong there.
TEST(RendererThroughLibvterm, ABbsTerminalBehindABbsShowsTheScreens) {
  // The erase comes with the cursor on the row of the first line.
  ScreenImage cursor_on_the_row = menu_screen(menu_art::design_2);
  cursor_on_the_row.cursor_row = 11;
  cursor_on_the_row.cursor_column = 2;
  cursor_on_the_row.cursor_visible = true;
  const ScreenImage screens[] = {menu_screen(menu_art::design_1), cursor_on_the_row, two_lines(),
                                 menu_screen(menu_art::design_1), two_lines()};
  auto renderer = std::make_unique<Renderer>();
  for (const bool keeps_column : {false, true}) {
    for (const ColourDepth depth : {ColourDepth::direct, ColourDepth::ansi16}) {
      for (const bool repeat : {false, true}) {
        renderer_reset(*renderer, {.depth = depth,
                                   .erase_fills_colour = true,
                                   .synchronized_output = false,
                                   .exact_fit = true,
                                   .repeat = repeat,
                                   .line_feed_keeps_column = keeps_column,
                                   .erase_keeps_cursor = keeps_column});
        VtermScreen screen;
        std::string first_mismatch;
        for (const ScreenImage& shown : screens) {
          for (const int step : {8, 4}) {
            const ScreenImage image = faded(shown, step);
            const std::size_t size = render_frame(*renderer, image);
            screen.feed(as_bbs_terminal_reads({renderer->out + renderer->start, size}));
            if (first_mismatch.empty())
              first_mismatch = screen.mismatch(image, depth);
          }
        }
        const std::string what =
            "depth " + std::to_string(static_cast<int>(depth)) + (repeat ? ", with REP" : "");
        if (keeps_column)
          EXPECT_NE(first_mismatch, "") << what << ": the BBS terminal's ways went unseen";
        else
          EXPECT_EQ(first_mismatch, "") << what;
      }
    }
  }
}

}  // namespace
}  // namespace host::tty
