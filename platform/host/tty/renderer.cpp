#include "host/tty/renderer.h"

#include <cstring>

#include "pc/cp437.h"

namespace host::tty {
namespace {

constexpr int columns = pc::screen_columns;
constexpr int rows = pc::screen_rows;
constexpr std::uint8_t space = 0x20;
constexpr std::uint8_t full_block = 0xDB;

// Above this many bytes a frame is bracketed as one synchronized update.
constexpr std::size_t synchronized_threshold = 256;
// Cells an erase of the whole screen must save before it is used on a frame
// that is not the first.
constexpr int erase_saving_margin = 40;
// A row drawn in more bytes than this is also tried colour by colour.
constexpr std::size_t row_colour_trial_bytes = 48;
// Below this many changed cells an erase of the whole screen cannot pay.
constexpr int erase_trial_cells = 200;

struct Glyph {
  char bytes[4];
  std::uint8_t length;
};

Glyph glyphs[256];
bool glyphs_ready = false;

bool blank_code(std::uint8_t code) {
  return code == 0x00 || code == space || code == 0xFF;
}

void prepare_glyphs() {
  if (glyphs_ready)
    return;
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const char32_t u = blank_code(byte) ? U' ' : pc::cp437_to_unicode(byte);
    Glyph& g = glyphs[code];
    if (u < 0x80) {
      g.bytes[0] = static_cast<char>(u);
      g.length = 1;
    } else if (u < 0x800) {
      g.bytes[0] = static_cast<char>(0xC0 | (u >> 6));
      g.bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
      g.length = 2;
    } else {
      g.bytes[0] = static_cast<char>(0xE0 | (u >> 12));
      g.bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      g.bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
      g.length = 3;
    }
  }
  glyphs_ready = true;
}

char* put_text(char* p, const char* text) {
  while (*text != 0)
    *p++ = *text++;
  return p;
}

char* put_number(char* p, unsigned n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0)
    *p++ = digits[--count];
  return p;
}

// The parameters of one colour in an SGR sequence.
char* format_colour(char* p, ColourDepth depth, std::uint32_t colour, bool background) {
  switch (depth) {
    case ColourDepth::direct:
      p = put_text(p, background ? "48;2;" : "38;2;");
      p = put_number(p, (colour >> 16) & 0xFF);
      *p++ = ';';
      p = put_number(p, (colour >> 8) & 0xFF);
      *p++ = ';';
      return put_number(p, colour & 0xFF);
    case ColourDepth::indexed256:
      p = put_text(p, background ? "48;5;" : "38;5;");
      return put_number(p, colour);
    case ColourDepth::ansi16:
      if (colour < 8)
        return put_number(p, (background ? 40 : 30) + colour);
      return put_number(p, (background ? 100 : 90) + colour - 8);
  }
  return p;
}

// The SGR parameters of the frame's colours, made once a frame: at most the
// sixteen colours of the PC are in use.
struct ColourText {
  std::uint32_t colour;
  std::uint8_t length[2];  // foreground, background
  char text[2][20];
};

struct ColourTable {
  ColourText entries[16];
  int count;

  void build(ColourDepth depth, const std::uint32_t colours[16]) {
    count = 0;
    for (int i = 0; i < 16; ++i) {
      if (find(colours[i]) != nullptr)
        continue;
      ColourText& t = entries[count++];
      t.colour = colours[i];
      for (int bg = 0; bg < 2; ++bg)
        t.length[bg] = static_cast<std::uint8_t>(
            format_colour(t.text[bg], depth, colours[i], bg != 0) - t.text[bg]);
    }
  }
  const ColourText* find(std::uint32_t colour) const {
    for (int i = 0; i < count; ++i) {
      if (entries[i].colour == colour)
        return &entries[i];
    }
    return nullptr;
  }
};

CellLook look_of(std::uint8_t code, std::uint8_t attribute, const std::uint32_t colours[16],
                 bool blink_hidden) {
  const std::uint32_t fg = colours[attribute & 0x0F];
  const std::uint32_t bg = colours[(attribute >> 4) & 0x07];
  if (blank_code(code) || fg == bg || ((attribute & 0x80) != 0 && blink_hidden))
    return {look_any, bg, space};
  if (code == full_block)
    return {fg, look_any, full_block};
  return {fg, bg, code};
}

bool is_blank(const CellLook& look) {
  return look.code == space && look.fg == look_any;
}

// The encoding in progress: where the bytes go and what the terminal holds.
struct Encoder {
  const ColourTable* colours;
  bool erase_fills_colour;
  CellLook* shown;
  const CellLook* want;
  char* p;
  int cursor_row;
  int cursor_column;
  std::uint32_t sgr_fg;
  std::uint32_t sgr_bg;
  int colour_changes;  // colour sequences written
};

int sgr_cost(const Encoder& e, std::uint32_t fg, std::uint32_t bg) {
  const bool set_fg = fg != look_any && fg != e.sgr_fg;
  const bool set_bg = bg != look_any && bg != e.sgr_bg;
  if (!set_fg && !set_bg)
    return 0;
  int cost = 3;  // ESC [ ... m
  if (set_fg)
    cost += e.colours->find(fg)->length[0];
  if (set_bg)
    cost += e.colours->find(bg)->length[1] + (set_fg ? 1 : 0);
  return cost;
}

void set_sgr(Encoder& e, std::uint32_t fg, std::uint32_t bg) {
  const bool set_fg = fg != look_any && fg != e.sgr_fg;
  const bool set_bg = bg != look_any && bg != e.sgr_bg;
  if (!set_fg && !set_bg)
    return;
  ++e.colour_changes;
  e.p = put_text(e.p, "\x1b[");
  if (set_fg) {
    const ColourText* t = e.colours->find(fg);
    std::memcpy(e.p, t->text[0], t->length[0]);
    e.p += t->length[0];
    e.sgr_fg = fg;
  }
  if (set_bg) {
    if (set_fg)
      *e.p++ = ';';
    const ColourText* t = e.colours->find(bg);
    std::memcpy(e.p, t->text[1], t->length[1]);
    e.p += t->length[1];
    e.sgr_bg = bg;
  }
  *e.p++ = 'm';
}

// The shortest way from where the cursor is to (row, column), written to buf.
int build_move(const Encoder& e, int row, int column, char* buf) {
  char candidate[24];
  int best_length = 0;
  auto consider = [&](char* end) {
    const int length = static_cast<int>(end - candidate);
    if (best_length == 0 || length < best_length) {
      std::memcpy(buf, candidate, static_cast<std::size_t>(length));
      best_length = length;
    }
  };
  auto forward = [](char* p, int n) {
    if (n == 0)
      return p;
    p = put_text(p, "\x1b[");
    if (n > 1)
      p = put_number(p, static_cast<unsigned>(n));
    *p++ = 'C';
    return p;
  };
  if (e.cursor_row == row && e.cursor_column == column)
    return 0;
  if (e.cursor_row == row && e.cursor_column >= 0 && e.cursor_column < column) {
    // Forward on the same row nothing is shorter than a cursor forward.
    const int length = static_cast<int>(forward(candidate, column - e.cursor_column) - candidate);
    std::memcpy(buf, candidate, static_cast<std::size_t>(length));
    return length;
  }
  {  // absolute
    char* p = put_text(candidate, "\x1b[");
    p = put_number(p, static_cast<unsigned>(row + 1));
    if (column > 0) {
      *p++ = ';';
      p = put_number(p, static_cast<unsigned>(column + 1));
    }
    *p++ = 'H';
    consider(p);
  }
  if (e.cursor_row == row) {
    if (e.cursor_column >= 0 && e.cursor_column < column)
      consider(forward(candidate, column - e.cursor_column));
    if (e.cursor_column == column + 1) {
      candidate[0] = '\b';
      consider(candidate + 1);
    }
    char* p = put_text(candidate, "\x1b[");
    p = put_number(p, static_cast<unsigned>(column + 1));
    *p++ = 'G';
    consider(p);
    candidate[0] = '\r';
    consider(forward(candidate + 1, column));
  } else if (e.cursor_row >= 0 && row == e.cursor_row + 1) {
    if (e.cursor_column == column) {
      candidate[0] = '\n';
      consider(candidate + 1);
    }
    candidate[0] = '\r';
    candidate[1] = '\n';
    consider(forward(candidate + 2, column));
  }
  return best_length;
}

void move_to(Encoder& e, int row, int column) {
  char buf[24];
  const int length = build_move(e, row, column, buf);
  std::memcpy(e.p, buf, static_cast<std::size_t>(length));
  e.p += length;
  e.cursor_row = row;
  e.cursor_column = column;
}

void advance_after_cells(Encoder& e, int next_column) {
  // With autowrap off the cursor stays on the last column; some terminals
  // still keep a pending wrap there, so its column is then not relied on.
  e.cursor_column = next_column >= columns ? -1 : next_column;
}

void put_cell(Encoder& e, int index) {
  const CellLook& w = e.want[index];
  set_sgr(e, w.fg, w.bg);
  const Glyph& g = glyphs[w.code];
  for (std::uint8_t k = 0; k < g.length; ++k)
    *e.p++ = g.bytes[k];
  e.shown[index] = w;
  advance_after_cells(e, index % columns + 1);
}

// The bytes it would take to write cells [from, to) of a row as they should
// look, or more than `limit`.
int fill_cost(const Encoder& e, int row_start, int from, int to, int limit) {
  Encoder sim = e;
  int cost = 0;
  for (int c = from; c < to && cost <= limit; ++c) {
    const CellLook& w = e.want[row_start + c];
    cost += sgr_cost(sim, w.fg, w.bg) + glyphs[w.code].length;
    if (w.fg != look_any)
      sim.sgr_fg = w.fg;
    if (w.bg != look_any)
      sim.sgr_bg = w.bg;
  }
  return cost;
}

void erase_cells(Encoder& e, int row_start, int column, int count) {
  const CellLook& w = e.want[row_start + column];
  set_sgr(e, look_any, w.bg);
  e.p = put_text(e.p, "\x1b[");
  if (count > 1)
    e.p = put_number(e.p, static_cast<unsigned>(count));
  *e.p++ = 'X';
  for (int c = column; c < column + count; ++c)
    e.shown[row_start + c] = w;
}

void encode_row(Encoder& e, int row) {
  const int row_start = row * columns;
  int column = 0;
  while (column < columns) {
    int c = column;
    while (c < columns && e.shown[row_start + c] == e.want[row_start + c])
      ++c;
    if (c == columns)
      return;
    // Cross the gap of unchanged cells by moving or by writing them again.
    if (e.cursor_row != row || e.cursor_column != c) {
      char move[24];
      const int move_length = build_move(e, row, c, move);
      if (e.cursor_row == row && e.cursor_column >= 0 && e.cursor_column < c &&
          c - e.cursor_column <= 12 &&
          fill_cost(e, row_start, e.cursor_column, c, move_length) <= move_length) {
        for (int f = e.cursor_column; f < c; ++f)
          put_cell(e, row_start + f);
      } else {
        std::memcpy(e.p, move, static_cast<std::size_t>(move_length));
        e.p += move_length;
        e.cursor_row = row;
        e.cursor_column = c;
      }
    }
    const CellLook& w = e.want[row_start + c];
    if (e.erase_fills_colour && is_blank(w)) {
      // A blank run is erased rather than written where that is shorter;
      // it need only reach the last cell in it that changes.
      int run = 1;
      int reach = 1;
      while (c + run < columns && e.want[row_start + c + run] == w) {
        ++run;
        if (!(e.shown[row_start + c + run - 1] == w))
          reach = run;
      }
      run = reach;
      if (run >= 10) {
        erase_cells(e, row_start, c, run);
        column = c + run;
        continue;
      }
    }
    put_cell(e, row_start + c);
    column = c + 1;
  }
}

std::uint32_t dominant_blank_background(const CellLook* want) {
  std::uint32_t values[16];
  int counts[16];
  int distinct = 0;
  for (int i = 0; i < cell_count; ++i) {
    if (!is_blank(want[i]))
      continue;
    int k = 0;
    while (k < distinct && values[k] != want[i].bg)
      ++k;
    if (k == distinct) {
      if (distinct == 16)
        continue;
      values[distinct] = want[i].bg;
      counts[distinct++] = 0;
    }
    ++counts[k];
  }
  int best = -1;
  for (int k = 0; k < distinct; ++k) {
    if (best < 0 || counts[k] > counts[best])
      best = k;
  }
  return best < 0 ? colour_unknown : values[best];
}

void encode_erased_screen(Encoder& e, bool exact_fit) {
  const std::uint32_t background = dominant_blank_background(e.want);
  if (e.erase_fills_colour && exact_fit && background != colour_unknown) {
    set_sgr(e, look_any, background);
    e.p = put_text(e.p, "\x1b[2J");
    for (int i = 0; i < cell_count; ++i)
      e.shown[i] = {look_any, background, space};
  } else {
    // The terminal's own background is not known: every cell gets drawn.
    e.p = put_text(e.p, "\x1b[0m\x1b[2J");
    e.sgr_fg = colour_unknown;
    e.sgr_bg = colour_unknown;
    for (int i = 0; i < cell_count; ++i)
      e.shown[i] = {colour_unknown, colour_unknown, 0};
  }
}

bool satisfied(const CellLook& look, std::uint32_t fg, std::uint32_t bg) {
  return (look.fg == look_any || look.fg == fg) && (look.bg == look_any || look.bg == bg);
}

// A row drawn colour by colour: each pass sets the colours of the leftmost
// cell still to draw and sweeps the row for every cell those colours suit,
// so that art alternating between colours pays a short cursor move where
// drawing left to right pays a colour sequence.
void encode_row_by_colour(Encoder& e, int row) {
  const int row_start = row * columns;
  bool pending[columns];
  int left[columns];  // the columns still to draw, left to right
  int remaining = 0;
  for (int c = 0; c < columns; ++c) {
    pending[c] = !(e.shown[row_start + c] == e.want[row_start + c]);
    if (pending[c])
      left[remaining++] = c;
  }
  while (remaining > 0) {
    const CellLook& lead = e.want[row_start + left[0]];
    set_sgr(e, lead.fg, lead.bg);
    int kept = 0;
    for (int k = 0; k < remaining; ++k) {
      const int c = left[k];
      if (!satisfied(e.want[row_start + c], e.sgr_fg, e.sgr_bg)) {
        left[kept++] = c;
        continue;
      }
      if (e.cursor_row != row || e.cursor_column != c) {
        char move[24];
        const int move_length = build_move(e, row, c, move);
        // Cells already right on the screen may be written again instead
        // of moving over them, where their colours suit too.
        bool can_fill = e.cursor_row == row && e.cursor_column >= 0 && e.cursor_column < c &&
                        c - e.cursor_column <= move_length;
        int fill = 0;
        for (int f = can_fill ? e.cursor_column : c; f < c && can_fill; ++f) {
          const CellLook& w = e.want[row_start + f];
          can_fill = !pending[f] && satisfied(w, e.sgr_fg, e.sgr_bg);
          fill += glyphs[w.code].length;
        }
        if (can_fill && fill <= move_length) {
          for (int f = e.cursor_column; f < c; ++f)
            put_cell(e, row_start + f);
        } else {
          std::memcpy(e.p, move, static_cast<std::size_t>(move_length));
          e.p += move_length;
          e.cursor_row = row;
          e.cursor_column = c;
        }
      }
      put_cell(e, row_start + c);
      pending[c] = false;
    }
    remaining = kept;
  }
}

// Each row is drawn both ways and the shorter kept; both leave the row as
// it should look.
void encode_cells(Encoder& e) {
  constexpr std::size_t row_capacity = 8192;
  char left_to_right[row_capacity];
  char by_colour[row_capacity];
  CellLook before[columns];
  for (int row = 0; row < rows; ++row) {
    CellLook* shown_row = e.shown + row * columns;
    std::memcpy(before, shown_row, sizeof before);
    Encoder a = e;
    a.p = left_to_right;
    encode_row(a, row);
    const auto a_length = static_cast<std::size_t>(a.p - left_to_right);
    Encoder chosen = a;
    const char* bytes = left_to_right;
    std::size_t length = a_length;
    if (a_length > row_colour_trial_bytes && a.colour_changes - e.colour_changes >= 2) {
      std::memcpy(shown_row, before, sizeof before);
      Encoder b = e;
      b.p = by_colour;
      encode_row_by_colour(b, row);
      const auto b_length = static_cast<std::size_t>(b.p - by_colour);
      if (b_length < a_length) {
        chosen = b;
        bytes = by_colour;
        length = b_length;
      }
    }
    std::memcpy(e.p, bytes, length);
    chosen.p = e.p + length;
    e = chosen;
  }
}

Encoder encoder_for(Renderer& r, const ColourTable& colours, const CellLook* want, char* out) {
  return Encoder{&colours,
                 r.traits.erase_fills_colour,
                 r.shown,
                 want,
                 out,
                 r.cursor_row,
                 r.cursor_column,
                 r.sgr_fg,
                 r.sgr_bg,
                 0};
}

void keep_encoder(Renderer& r, const Encoder& e) {
  r.cursor_row = e.cursor_row;
  r.cursor_column = e.cursor_column;
  r.sgr_fg = e.sgr_fg;
  r.sgr_bg = e.sgr_bg;
}

void encode_cursor(Renderer& r, const ScreenImage& image, char*& p) {
  if (image.cursor_visible) {
    Encoder e{};
    e.cursor_row = r.cursor_row;
    e.cursor_column = r.cursor_column;
    e.p = p;
    move_to(e, image.cursor_row, image.cursor_column);
    p = e.p;
    r.cursor_row = image.cursor_row;
    r.cursor_column = image.cursor_column;
    if (r.cursor_state != 1) {
      p = put_text(p, "\x1b[?25h");
      r.cursor_state = 1;
    }
  } else if (r.cursor_state != 0) {
    p = put_text(p, "\x1b[?25l");
    r.cursor_state = 0;
  }
}

}  // namespace

std::uint32_t terminal_colour(ColourDepth depth, const std::uint8_t rgb[3]) {
  const int red = rgb[0], green = rgb[1], blue = rgb[2];
  auto distance = [&](int r2, int g2, int b2) {
    // Weighted towards green, as the eye is; enough to pick a neighbour.
    const int dr = red - r2, dg = green - g2, db = blue - b2;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
  };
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
      int best_distance = distance(levels[ri], levels[gi], levels[bi]);
      for (int i = 0; i < 24; ++i) {
        const int grey = 8 + 10 * i;
        const int d = distance(grey, grey, grey);
        if (d < best_distance) {
          best_distance = d;
          best = 232u + static_cast<std::uint32_t>(i);
        }
      }
      return best;
    }
    case ColourDepth::ansi16: {
      // The terminal's sixteen colours in their own order, as a VGA shows them.
      constexpr std::uint8_t ansi[16][3] = {
          {0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
          {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
          {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
          {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
      std::uint32_t best = 0;
      int best_distance = -1;
      for (std::uint32_t i = 0; i < 16; ++i) {
        const int d = distance(ansi[i][0], ansi[i][1], ansi[i][2]);
        if (best_distance < 0 || d < best_distance) {
          best_distance = d;
          best = i;
        }
      }
      return best;
    }
  }
  return 0;
}

void image_from_machine(ScreenImage& image, bool blink_hidden) {
  const pc::Machine& m = pc::machine();
  std::memcpy(image.cells, m.text_buffer, sizeof image.cells);
  for (int i = 0; i < 16; ++i) {
    const pc::DacRegister c = pc::shown_colour(static_cast<std::uint8_t>(i));
    image.rgb[i][0] = static_cast<std::uint8_t>((c.red & 0x3F) * 255 / 63);
    image.rgb[i][1] = static_cast<std::uint8_t>((c.green & 0x3F) * 255 / 63);
    image.rgb[i][2] = static_cast<std::uint8_t>((c.blue & 0x3F) * 255 / 63);
  }
  image.cursor_row = m.cursor_row < rows ? m.cursor_row : rows - 1;
  image.cursor_column = m.cursor_column < columns ? m.cursor_column : columns - 1;
  image.cursor_visible = pc::cursor_visible();
  image.blink_hidden = blink_hidden;
}

bool image_has_blink(const ScreenImage& image) {
  for (std::size_t i = 0; i < pc::text_buffer_size; i += 2) {
    const std::uint8_t code = image.cells[i];
    const std::uint8_t attribute = image.cells[i + 1];
    if ((attribute & 0x80) == 0 || blank_code(code))
      continue;
    const std::uint8_t* fg = image.rgb[attribute & 0x0F];
    const std::uint8_t* bg = image.rgb[(attribute >> 4) & 0x07];
    if (std::memcmp(fg, bg, 3) != 0)
      return true;
  }
  return false;
}

void renderer_reset(Renderer& renderer, const TerminalTraits& traits) {
  prepare_glyphs();
  renderer.traits = traits;
  renderer_invalidate(renderer);
  renderer.start = frame_prefix;
  renderer.size = 0;
}

void renderer_invalidate(Renderer& renderer) {
  renderer.valid = false;
  renderer.cursor_row = -1;
  renderer.cursor_column = -1;
  renderer.sgr_fg = colour_unknown;
  renderer.sgr_bg = colour_unknown;
  renderer.cursor_state = -1;
}

std::size_t render_frame(Renderer& r, const ScreenImage& image) {
  prepare_glyphs();
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = terminal_colour(r.traits.depth, image.rgb[i]);
  CellLook want[cell_count];
  for (int i = 0; i < cell_count; ++i)
    want[i] = look_of(image.cells[2 * i], image.cells[2 * i + 1], colours, image.blink_hidden);

  ColourTable table;
  table.build(r.traits.depth, colours);

  char* const body = r.out + frame_prefix;
  Encoder e = encoder_for(r, table, want, body);
  bool erase_first = !r.valid;
  int changed = 0;
  if (r.valid && r.traits.erase_fills_colour && r.traits.exact_fit) {
    for (int i = 0; i < cell_count; ++i)
      changed += r.shown[i] == want[i] ? 0 : 1;
  }
  if (changed > erase_trial_cells) {
    // A new screen may be shorter as an erase to its main colour and what
    // stands on it: when the erase would clear more changed cells than it
    // costs cells that stand unchanged and would have to be drawn again.
    const std::uint32_t background = dominant_blank_background(want);
    const CellLook erased{look_any, background, space};
    int cleared = 0;
    int redrawn = 0;
    for (int i = 0; i < cell_count; ++i) {
      if (r.shown[i] == want[i])
        redrawn += want[i] == erased ? 0 : 1;
      else
        cleared += want[i] == erased ? 1 : 0;
    }
    erase_first = cleared > redrawn + erase_saving_margin;
  }
  if (erase_first)
    encode_erased_screen(e, r.traits.exact_fit);
  encode_cells(e);
  keep_encoder(r, e);
  r.valid = true;
  char* end = e.p;
  const bool drew = end != body;
  encode_cursor(r, image, end);

  std::size_t start = frame_prefix;
  const auto body_size = static_cast<std::size_t>(end - body);
  if (drew && body_size > synchronized_threshold) {
    if (r.traits.synchronized_output) {
      constexpr char begin[] = "\x1b[?2026h";
      start -= sizeof begin - 1;
      std::memcpy(r.out + start, begin, sizeof begin - 1);
      end = put_text(end, "\x1b[?2026l");
    } else if (r.cursor_state == 1) {
      // Without synchronized output the cursor is kept out of sight while
      // the frame is drawn, so it is not seen running across the screen.
      constexpr char hide[] = "\x1b[?25l";
      start -= sizeof hide - 1;
      std::memcpy(r.out + start, hide, sizeof hide - 1);
      end = put_text(end, "\x1b[?25h");
    }
  }
  r.start = start;
  r.size = static_cast<std::size_t>(end - (r.out + start));
  return r.size;
}

}  // namespace host::tty
