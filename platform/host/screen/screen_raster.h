// The PC's text screen drawn in pixels, as its VGA shows it: 80x25 cells of
// 8x16 glyphs in the colours the attribute palette and the DAC make, the
// blink of text and cursor in a given phase. Any host that shows pixels (the
// web page, the screenshots) draws through this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/screen/glyph_atlas.h"
#include "pc/machine.h"

namespace host {

inline constexpr int raster_width = pc::screen_columns * cell_width;  // 640
inline constexpr int raster_height = pc::screen_rows * cell_height;   // 400
// Red, green, blue and alpha bytes, row after row from the top left.
inline constexpr std::size_t raster_bytes =
    static_cast<std::size_t>(raster_width) * raster_height * 4;

struct BlinkPhase {
  bool text_hidden;    // blinking cells show only their background
  bool cursor_hidden;  // the cursor is in its dark half
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

// Draws the screen of pc::machine() into `rgba` (raster_bytes of them).
void draw_screen(std::uint8_t* rgba, BlinkPhase phase);

// What the blink would change on the screen as it stands: blinking cells
// whose glyph shows, and a visible cursor.
bool text_blink_shows();
bool cursor_shows();

}  // namespace host
