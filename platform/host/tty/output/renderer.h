// The emulated screen drawn in a terminal. The renderer keeps what the
// terminal shows and, for each new image, encodes only what looks different:
// changed cells as glyphs in the terminal's character set, colours through the PC's palette in the
// terminal's colour depth, the fewest cursor moves and colour sequences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/tty/output/cell_look.h"
#include "host/tty/output/terminal_palette.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace host::tty {

struct TerminalTraits {
  ColourDepth depth;
  bool erase_fills_colour;   // erasing paints the current background (most terminals)
  bool synchronized_output;  // large frames are bracketed so they never tear
  bool exact_fit;  // the terminal is the size of what is drawn, so an erase of it stays there
  GlyphEncoding encode_glyph = pc::cp437_to_utf8;  // the terminal's character set
  bool bright_backgrounds = false;                 // for ansi_bbs: the blink attribute gives them
  // The cells are drawn in the terminal's sixteen colours, which each frame
  // sets to the PC's, as far as the cells on the screen use them.
  bool palette = false;
  // How the terminal takes colours set; until a probe shows more, one a
  // sequence, which every terminal that sets them takes.
  PaletteForm palette_form = PaletteForm::single;
  bool repeat = false;  // REP: "CSI n b" writes the glyph before it n times more
  // A bare line feed keeps the column; where it may come as CR LF, no move
  // counts on it.
  bool line_feed_keeps_column = true;
  // Erasing the screen leaves the cursor where it was; else its place is
  // not known after it.
  bool erase_keeps_cursor = true;
};

inline constexpr int cell_count = pc::screen_columns * pc::screen_rows;

// What is to be shown: the cells, the sixteen colours as the palette and DAC
// make them (8 bits a component), the cursor, and the blink phase.
struct ScreenImage {
  std::uint8_t cells[pc::text_buffer_size];
  std::uint8_t rgb[16][3];
  std::uint8_t cursor_row;
  std::uint8_t cursor_column;
  bool cursor_visible;
  bool blink_hidden;    // blinking cells are in their phase without foreground
  bool blink_disabled;  // the adapter's blink bit is clear: bit 7 is a bright background
};

// The image of the emulated PC as it stands.
void image_from_machine(ScreenImage& image, bool blink_hidden);

// Whether two images have the same cells (as the blink bit shows them) and
// cursor, whatever their colours and blink phase.
bool same_cells_and_cursor(const ScreenImage& a, const ScreenImage& b);

// Whether a cell that blinks shows anything that blinking would change.
bool image_has_blink(const ScreenImage& image);

inline constexpr std::size_t frame_capacity = 160 * 1024;
inline constexpr std::size_t frame_prefix = 16;
// Room after a frame for a query that goes in one write with it.
inline constexpr std::size_t frame_suffix = 8;

struct Renderer {
  TerminalTraits traits;
  // Where the image stands in the terminal: the terminal row and column of
  // its top left cell, and how many of its rows, from the top, are drawn.
  int top;
  int left;
  int rows;
  bool valid;  // `shown` is what the terminal holds
  CellLook shown[cell_count];
  int cursor_row;        // where the terminal's cursor is, -1 when not known
  int cursor_column;     // -1 when not known
  std::uint32_t sgr_fg;  // the colours SGR last set, no_colour when not known
  std::uint32_t sgr_bg;
  int cursor_state;  // -1 not known, 0 hidden, 1 shown
  // With traits.palette: the PC colours whose terminal colour is known to be
  // set (a bit for each), and to what.
  std::uint16_t palette_set;
  std::uint8_t palette_rgb[16][3];
  // The encoded frame is out[start, start + size), frame_suffix bytes free after it.
  std::size_t start;
  std::size_t size;
  char out[frame_capacity + frame_suffix];
};

// Forgets everything the terminal shows, its colours too: the next frame is
// drawn whole, in the top left corner, every row.
void renderer_reset(Renderer& renderer, const TerminalTraits& traits);
void renderer_invalidate(Renderer& renderer);

// Draws from the next frame on with the image's top left cell at terminal
// row `top` and column `left` (from 0), its first `rows` rows only; a move
// draws the next frame whole.
void renderer_place(Renderer& renderer, int top, int left, int rows);

// Encodes what `image` changes on the terminal; answers the byte count (0 when
// nothing changed). The bytes are at renderer.out + renderer.start.
std::size_t render_frame(Renderer& renderer, const ScreenImage& image);

// The terminal colour for an RGB colour in the given depth; of the first
// eight alone for a background the terminal has no bright ones for.
std::uint32_t terminal_colour(ColourDepth depth, const std::uint8_t rgb[3]);
std::uint32_t terminal_background(const TerminalTraits& traits, const std::uint8_t rgb[3]);

}  // namespace host::tty
