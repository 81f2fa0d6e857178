#include "host/tty/output/renderer.h"

#include <cstring>

#include "host/tty/output/frame_encoder.h"
#include "host/tty/output/row_by_colour.h"
#include "host/tty/output/terminal_palette.h"
#include "pc/cp437.h"

namespace host::tty {
namespace {

constexpr int columns = pc::screen_columns;
constexpr int rows = pc::screen_rows;
constexpr std::uint8_t space = 0x20;

// Above this many bytes a frame is bracketed as one synchronized update.
constexpr std::size_t synchronized_threshold = 256;
// Cells an erase of the whole screen must save before it is used on a frame
// that is not the first.
constexpr int erase_saving_margin = 40;
// Below this many changed cells an erase of the whole screen cannot pay.
constexpr int erase_trial_cells = 200;
// A row drawn in more bytes than this is also tried colour by colour.
constexpr std::size_t row_colour_trial_bytes = 48;
// Unchanged cells further apart than this are never written again to cross them.
constexpr int refill_reach = 12;
// A blank run shorter than this is written rather than erased.
constexpr int erase_run_cells = 10;

using Changed = bool[rows][columns];

// Only blank cells have no foreground.
bool is_blank(const CellLook& look) {
  return look.fg == no_colour;
}

// How each cell of the image is to look: its glyph in its colours, or a
// space in its background where no foreground would show; answers the PC
// colours the cells use (a bit for each). In the terminal's palette a glyph
// is drawn whatever its colours are now, so that the palette alone shows it
// once they differ.
std::uint16_t build_want(CellLook want[cell_count], const ScreenImage& image,
                         const TerminalTraits& traits) {
  std::uint32_t colours[16];
  std::uint32_t backgrounds[16];
  for (std::uint8_t i = 0; i < 16; ++i)
    colours[i] = traits.palette ? terminal_index(i) : terminal_colour(traits.depth, image.rgb[i]);
  for (std::uint8_t i = 0; i < 16; ++i)
    backgrounds[i] = traits.palette ? terminal_index(i) : terminal_background(traits, image.rgb[i]);
  std::uint16_t used = 0;
  for (int i = 0; i < cell_count; ++i) {
    const std::uint8_t code = image.cells[2 * i];
    const std::uint8_t attribute = image.cells[2 * i + 1];
    const int fg_colour = attribute & 0x0F;
    const int bg_colour = pc::background_colour(attribute, !image.blink_disabled);
    const std::uint32_t fg = colours[fg_colour];
    const std::uint32_t bg = backgrounds[bg_colour];
    const bool hidden =
        fg == bg || (pc::attribute_blinks(attribute, !image.blink_disabled) && image.blink_hidden);
    const bool blank = pc::cp437_blank(code) || hidden;
    want[i] = blank ? CellLook{no_colour, bg, space} : CellLook{fg, bg, code};
    used = static_cast<std::uint16_t>(used | 1u << bg_colour | (blank ? 0u : 1u << fg_colour));
  }
  return used;
}

// The colours used that the terminal does not hold yet, set in the form it takes.
void encode_palette(Renderer& renderer, const ScreenImage& image, std::uint16_t used, char*& p) {
  std::uint16_t stale = 0;
  for (int c = 0; c < 16; ++c) {
    const bool set = (renderer.palette_set >> c & 1) != 0 &&
                     std::memcmp(renderer.palette_rgb[c], image.rgb[c], 3) == 0;
    if ((used >> c & 1) != 0 && !set)
      stale = static_cast<std::uint16_t>(stale | 1u << c);
  }
  p = put_palette(p, image.rgb, stale, renderer.traits.palette_form);
  renderer.palette_set |= stale;
  for (int c = 0; c < 16; ++c) {
    if ((stale >> c & 1) != 0)
      std::memcpy(renderer.palette_rgb[c], image.rgb[c], 3);
  }
}

// Marks the first `cells` cells that do not look as they should; answers how
// many there are.
int mark_changed(const CellLook* shown, const CellLook* want, int cells, Changed& changed) {
  int count = 0;
  for (int i = 0; i < cells; ++i) {
    const bool differs = !(shown[i] == want[i]);
    changed[i / columns][i % columns] = differs;
    count += differs ? 1 : 0;
  }
  return count;
}

// The colour most of the first `cells` blank cells have (of equal counts, the
// one met first), or no_colour when no cell is blank.
std::uint32_t dominant_blank_background(const CellLook* want, int cells) {
  std::uint32_t colour[16];  // blank cells take one of the eight backgrounds
  int count[16];
  int kinds = 0;
  for (int i = 0; i < cells; ++i) {
    if (!is_blank(want[i]))
      continue;
    int k = 0;
    while (k < kinds && colour[k] != want[i].bg)
      ++k;
    if (k == kinds) {
      colour[kinds] = want[i].bg;
      count[kinds++] = 0;
    }
    ++count[k];
  }
  std::uint32_t best = no_colour;
  int most = 0;
  for (int k = 0; k < kinds; ++k) {
    if (count[k] > most) {
      most = count[k];
      best = colour[k];
    }
  }
  return best;
}

// Whether the first `cells` cells are all blank in one colour: a screen the
// PC erased, or one a fade took to black (not one of blinking text in its
// phase without it, which comes back at once).
bool is_erased(const CellLook* want, int cells) {
  for (int i = 0; i < cells; ++i) {
    if (!is_blank(want[i]) || want[i].bg != want[0].bg)
      return false;
  }
  return true;
}

// Whether a new screen is shorter as an erase to `background` and what stands
// on it: when the erase would clear more changed cells than it costs cells
// that stand unchanged and would have to be drawn again.
bool erase_pays(const CellLook* want, int cells, const Changed& changed, std::uint32_t background) {
  const CellLook erased{no_colour, background, space};
  int cleared = 0;
  int redrawn = 0;
  for (int i = 0; i < cells; ++i) {
    const bool is_changed = changed[i / columns][i % columns];
    if (want[i] == erased)
      cleared += is_changed ? 1 : 0;
    else
      redrawn += is_changed ? 0 : 1;
  }
  return cleared > redrawn + erase_saving_margin;
}

// Erases the whole screen, to `background` where it is a colour: the
// terminal's own background is not known, so otherwise every cell gets drawn.
void encode_erased_screen(Encoder& encoder, CellLook* shown, std::uint32_t background) {
  CellLook erased{no_colour, background, space};
  if (background != no_colour) {
    set_sgr(encoder, no_colour, background);
    encoder.p = put_text(encoder.p, "\x1b[2J");
  } else {
    encoder.p = put_text(encoder.p, "\x1b[0m\x1b[2J");
    encoder.fg = no_colour;
    encoder.bg = no_colour;
    erased = {no_colour, no_colour, 0};
  }
  if (!encoder.erase_keeps_cursor)
    encoder.cursor_row = encoder.cursor_column = -1;
  for (int i = 0; i < cell_count; ++i)
    shown[i] = erased;
}

// Whether writing again the unchanged cells from the cursor to `column` of
// its row, with their colours, takes no more bytes than `move`.
bool refill_is_shorter(const Encoder& encoder, int row, int column, const CursorMove& move) {
  const int from = encoder.cursor_column;
  if (encoder.cursor_row != row || from < 0 || from >= column || column - from > refill_reach)
    return false;
  return refill_cost(encoder, row, column) <= move.length;
}

// A row drawn left to right.
void encode_row(Encoder& encoder, int row, const bool changed[columns]) {
  const int row_start = row * columns;
  const CellLook* want = encoder.want + row_start;
  const CellLook* shown = encoder.shown + row_start;
  int c = 0;
  while (true) {
    while (c < columns && !changed[c])
      ++c;
    if (c == columns)
      return;
    if (encoder.cursor_row != row || encoder.cursor_column != c) {
      const CursorMove move = cursor_move(encoder, row, c);
      cross_gap(encoder, row, c, refill_is_shorter(encoder, row, c, move), move);
    }
    if (encoder.erase_fills_colour && is_blank(want[c])) {
      // A blank run is erased rather than written where that is shorter;
      // it need only reach the last cell in it that changes.
      int run = 1;
      int reach = 1;
      while (c + run < columns && want[c + run] == want[c]) {
        if (!(shown[c + run] == want[c]))
          reach = run + 1;
        ++run;
      }
      if (reach >= erase_run_cells) {
        erase_cells(encoder, row_start + c, reach);
        c += reach;
        continue;
      }
    }
    put_cell(encoder, row_start + c);
    ++c;
  }
}

// Each row is drawn left to right and colour by colour, the first pass in
// the colours SGR holds or in those of the row's first cell to draw, and
// the shortest kept; each leaves the row as it should look, which is then
// what the terminal shows.
void encode_cells(Encoder& encoder, CellLook* shown, int drawn_rows, const Changed& changed) {
  constexpr std::size_t row_capacity = 8192;
  char by_colour[row_capacity];
  for (int row = 0; row < drawn_rows; ++row) {
    bool any = false;
    for (int c = 0; c < columns; ++c)
      any = any || changed[row][c];
    if (!any)
      continue;
    Encoder a = encoder;
    encode_row(a, row, changed[row]);
    send_copies(a);
    const auto a_length = static_cast<std::size_t>(a.p - encoder.p);
    if (a_length > row_colour_trial_bytes && a.colour_changes - encoder.colour_changes >= 2) {
      int first_changed = 0;
      while (!changed[row][first_changed])
        ++first_changed;
      // Where the colours SGR holds suit that cell, the two are one.
      const bool one_way = suits(encoder, encoder.want[row * columns + first_changed]);
      std::size_t shortest = a_length;
      for (const int first : {-1, first_changed}) {
        if (first >= 0 && one_way)
          break;
        Encoder b = encoder;
        b.p = by_colour;
        encode_row_by_colour(b, row, changed[row], first);
        send_copies(b);
        const auto b_length = static_cast<std::size_t>(b.p - by_colour);
        if (b_length < shortest) {
          shortest = b_length;
          std::memcpy(encoder.p, by_colour, b_length);
          b.p = encoder.p + b_length;
          a = b;
        }
      }
    }
    encoder = a;
    std::memcpy(shown + row * columns, encoder.want + row * columns, columns * sizeof *shown);
  }
}

void encode_cursor(Renderer& renderer, const ScreenImage& image, char*& p) {
  if (image.cursor_visible) {
    const CursorMove move = cursor_move(renderer.cursor_row, renderer.cursor_column,
                                        image.cursor_row, image.cursor_column, renderer.top,
                                        renderer.left, renderer.traits.line_feed_keeps_column);
    std::memcpy(p, move.bytes, static_cast<std::size_t>(move.length));
    p += move.length;
    renderer.cursor_row = image.cursor_row;
    renderer.cursor_column = image.cursor_column;
    if (renderer.cursor_state != 1) {
      p = put_text(p, "\x1b[?25h");
      renderer.cursor_state = 1;
    }
  } else if (renderer.cursor_state != 0) {
    p = put_text(p, "\x1b[?25l");
    renderer.cursor_state = 0;
  }
}

// A large frame that draws cells is one synchronized update where the
// terminal has them, or else drawn with the cursor out of sight, so it is
// not seen running across the screen; a palette alone changes at once. The
// frame becomes r.out[r.start, end).
void bracket_frame(Renderer& renderer, char* end, bool drew) {
  const char* begin = "";
  const char* finish = "";
  if (drew &&
      static_cast<std::size_t>(end - (renderer.out + frame_prefix)) > synchronized_threshold) {
    if (renderer.traits.synchronized_output) {
      begin = "\x1b[?2026h";
      finish = "\x1b[?2026l";
    } else if (renderer.cursor_state == 1) {
      begin = "\x1b[?25l";
      finish = "\x1b[?25h";
    }
  }
  renderer.start = frame_prefix - std::strlen(begin);
  std::memcpy(renderer.out + renderer.start, begin, std::strlen(begin));
  end = put_text(end, finish);
  renderer.size = static_cast<std::size_t>(end - (renderer.out + renderer.start));
}

}  // namespace

namespace {

// Weighted towards green, as the eye is; enough to pick a neighbour.
int distance(const std::uint8_t rgb[3], int r2, int g2, int b2) {
  const int dr = rgb[0] - r2, dg = rgb[1] - g2, db = rgb[2] - b2;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// The nearest of the terminal's first `count` of its sixteen colours, in
// their own order, as a VGA shows them.
std::uint32_t nearest_ansi(const std::uint8_t rgb[3], std::uint32_t count) {
  constexpr std::uint8_t ansi[16][3] = {
      {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},   {0, 0, 170},   {170, 0, 170},
      {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},  {85, 255, 85}, {255, 255, 85},
      {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255}};
  std::uint32_t best = 0;
  int best_distance = -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const int d = distance(rgb, ansi[i][0], ansi[i][1], ansi[i][2]);
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

std::uint32_t terminal_background(const TerminalTraits& traits, const std::uint8_t rgb[3]) {
  if (traits.depth == ColourDepth::ansi_bbs && !traits.bright_backgrounds)
    return nearest_ansi(rgb, 8);
  return terminal_colour(traits.depth, rgb);
}

std::uint32_t terminal_colour(ColourDepth depth, const std::uint8_t rgb[3]) {
  const int red = rgb[0], green = rgb[1], blue = rgb[2];
  switch (depth) {
    case ColourDepth::direct:
      return 0x01000000u | static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
    case ColourDepth::indexed256: {
      constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
      auto nearest_level = [&](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i) {
          const int d = v - levels[i], db = v - levels[best];
          if (d * d < db * db)
            best = i;
        }
        return best;
      };
      const int ri = nearest_level(red), gi = nearest_level(green), bi = nearest_level(blue);
      std::uint32_t best = 16u + static_cast<std::uint32_t>(36 * ri + 6 * gi + bi);
      int best_distance = distance(rgb, levels[ri], levels[gi], levels[bi]);
      for (int i = 0; i < 24; ++i) {
        const int grey = 8 + 10 * i;
        const int d = distance(rgb, grey, grey, grey);
        if (d < best_distance) {
          best_distance = d;
          best = 232u + static_cast<std::uint32_t>(i);
        }
      }
      return best;
    }
    case ColourDepth::ansi16:
    case ColourDepth::ansi_bbs:
      return nearest_ansi(rgb, 16);
  }
  return 0;
}

void image_from_machine(ScreenImage& image, bool blink_hidden) {
  const pc::Machine& m = pc::machine();
  std::memcpy(image.cells, m.text_buffer, sizeof image.cells);
  for (int i = 0; i < 16; ++i) {
    const pc::DacRegister c = pc::shown_colour(static_cast<std::uint8_t>(i));
    image.rgb[i][0] = pc::dac_component_to_8bit(c.red);
    image.rgb[i][1] = pc::dac_component_to_8bit(c.green);
    image.rgb[i][2] = pc::dac_component_to_8bit(c.blue);
  }
  image.cursor_row = m.cursor_row < rows ? m.cursor_row : rows - 1;
  image.cursor_column = m.cursor_column < columns ? m.cursor_column : columns - 1;
  image.cursor_visible = pc::cursor_visible();
  image.blink_hidden = blink_hidden;
  image.blink_disabled = !m.blink_enabled;
}

bool same_cells_and_cursor(const ScreenImage& a, const ScreenImage& b) {
  return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 &&
         a.blink_disabled == b.blink_disabled && a.cursor_row == b.cursor_row &&
         a.cursor_column == b.cursor_column && a.cursor_visible == b.cursor_visible;
}

bool image_has_blink(const ScreenImage& image) {
  for (std::size_t i = 0; i < pc::text_buffer_size; i += 2) {
    const std::uint8_t code = image.cells[i];
    const std::uint8_t attribute = image.cells[i + 1];
    if (!pc::attribute_blinks(attribute, !image.blink_disabled) || pc::cp437_blank(code))
      continue;
    const std::uint8_t* fg = image.rgb[attribute & 0x0F];
    const std::uint8_t* bg = image.rgb[(attribute >> 4) & 0x07];
    if (std::memcmp(fg, bg, 3) != 0)
      return true;
  }
  return false;
}

void renderer_reset(Renderer& renderer, const TerminalTraits& traits) {
  renderer.traits = traits;
  renderer.top = 0;
  renderer.left = 0;
  renderer.rows = rows;
  renderer_invalidate(renderer);
  renderer.start = frame_prefix;
  renderer.size = 0;
}

void renderer_invalidate(Renderer& renderer) {
  renderer.valid = false;
  renderer.cursor_row = -1;
  renderer.cursor_column = -1;
  renderer.sgr_fg = no_colour;
  renderer.sgr_bg = no_colour;
  renderer.cursor_state = -1;
  renderer.palette_set = 0;
}

void renderer_place(Renderer& renderer, int top, int left, int drawn_rows) {
  if (top == renderer.top && left == renderer.left && drawn_rows == renderer.rows)
    return;
  renderer.top = top;
  renderer.left = left;
  renderer.rows = drawn_rows;
  renderer_invalidate(renderer);
}

std::size_t render_frame(Renderer& renderer, const ScreenImage& image) {
  CellLook want[cell_count];
  const std::uint16_t used = build_want(want, image, renderer.traits);
  char* const body = renderer.out + frame_prefix;
  char* cells_start = body;
  if (renderer.traits.palette)
    encode_palette(renderer, image, used, cells_start);
  Encoder encoder{.depth = renderer.traits.palette ? ColourDepth::ansi16 : renderer.traits.depth,
                  .erase_fills_colour = renderer.traits.erase_fills_colour,
                  .repeat = renderer.traits.repeat,
                  .line_feed_keeps_column = renderer.traits.line_feed_keeps_column,
                  .erase_keeps_cursor = renderer.traits.erase_keeps_cursor,
                  .encode_glyph = renderer.traits.encode_glyph,
                  .shown = renderer.shown,
                  .want = want,
                  .p = cells_start,
                  .cursor_row = renderer.cursor_row,
                  .cursor_column = renderer.cursor_column,
                  .fg = renderer.sgr_fg,
                  .bg = renderer.sgr_bg,
                  .colour_changes = 0,
                  .top = renderer.top,
                  .left = renderer.left};
  const int cells = renderer.rows * columns;
  // The screen is erased first when nothing it shows is known, when the PC's
  // is erased, or when that draws a new screen in fewer bytes; erasing to a
  // colour needs a terminal that erases in colour and whose screen is the
  // PC's. An erased screen is erased on the terminal whatever it costs:
  // spaces written over glyphs can leave the edges some fonts draw past a
  // cell (xterm's shades) on the cells beside, which erasing clears.
  const bool erase_in_colour = renderer.traits.erase_fills_colour && renderer.traits.exact_fit;
  Changed changed;
  bool erase_first = !renderer.valid;
  std::uint32_t background = no_colour;
  if (renderer.valid) {
    const int changed_count = mark_changed(renderer.shown, want, cells, changed);
    if (changed_count > 0 && is_erased(want, cells) && !image_has_blink(image)) {
      erase_first = true;
      background = erase_in_colour ? want[0].bg : no_colour;
    } else if (erase_in_colour && changed_count > erase_trial_cells) {
      background = dominant_blank_background(want, cells);
      erase_first = erase_pays(want, cells, changed, background);
    }
  } else if (erase_in_colour) {
    background = dominant_blank_background(want, cells);
  }
  if (erase_first) {
    encode_erased_screen(encoder, renderer.shown, background);
    mark_changed(renderer.shown, want, cells, changed);
  }
  encode_cells(encoder, renderer.shown, renderer.rows, changed);
  renderer.valid = true;
  renderer.cursor_row = encoder.cursor_row;
  renderer.cursor_column = encoder.cursor_column;
  renderer.sgr_fg = encoder.fg;
  renderer.sgr_bg = encoder.bg;
  char* end = encoder.p;
  encode_cursor(renderer, image, end);
  bracket_frame(renderer, end, encoder.p != cells_start);
  return renderer.size;
}

}  // namespace host::tty
