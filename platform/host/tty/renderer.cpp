#include "host/tty/renderer.h"

#include <cstring>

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
// A row drawn in more bytes than this is also tried colour by colour.
constexpr std::size_t row_colour_trial_bytes = 48;
// Below this many changed cells an erase of the whole screen cannot pay.
constexpr int erase_trial_cells = 200;

struct Glyph {
  char bytes[4];  // UTF-8, copied whole; `length` of them count
  std::uint8_t length;
  bool blank;  // every blank glyph is drawn as a space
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
    g.blank = blank_code(byte);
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
// sixteen colours of the PC are in use. Cells name their colours by entry, so
// that neither comparing nor writing a colour looks anything up.
struct ColourText {
  std::uint32_t colour;
  std::uint8_t length[2];  // foreground, background
  char text[2][20];
};

// Entry numbers beside the sixteen real ones: a colour that does not show,
// and one not in the table (what the terminal held before this frame).
constexpr std::uint8_t entry_any = 16;
constexpr std::uint8_t entry_none = 17;
constexpr int entry_slots = 18;

struct ColourTable {
  ColourText entries[16];
  std::uint8_t entry_of[16];  // the entry of each of the PC's colours
  int count;

  void build(ColourDepth depth, const std::uint32_t colours[16]) {
    count = 0;
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t found = find(colours[i]);
      if (found != entry_none) {
        entry_of[i] = found;
        continue;
      }
      entry_of[i] = static_cast<std::uint8_t>(count);
      ColourText& t = entries[count++];
      t.colour = colours[i];
      for (int bg = 0; bg < 2; ++bg)
        t.length[bg] = static_cast<std::uint8_t>(
            format_colour(t.text[bg], depth, colours[i], bg != 0) - t.text[bg]);
    }
  }
  std::uint8_t find(std::uint32_t colour) const {
    for (int i = 0; i < count; ++i) {
      if (entries[i].colour == colour)
        return static_cast<std::uint8_t>(i);
    }
    return entry_none;
  }
};

bool is_blank(const CellLook& look) {
  return look.code == space && look.fg == look_any;
}

// The wanted screen: each cell's look and the entries of its two colours.
struct Want {
  CellLook look[cell_count];
  std::uint8_t fg[cell_count];
  std::uint8_t bg[cell_count];
};

// Columns of one row as a set.
struct Columns {
  std::uint64_t w[2];

  static Columns none() { return {{0, 0}}; }
  void add(int c) { w[c >> 6] |= std::uint64_t{1} << (c & 63); }
  void remove(int c) { w[c >> 6] &= ~(std::uint64_t{1} << (c & 63)); }
  bool empty() const { return (w[0] | w[1]) == 0; }
  int count() const { return __builtin_popcountll(w[0]) + __builtin_popcountll(w[1]); }
  // The first column at or after `from`, or `columns` when none is.
  int next(int from) const {
    if (from < 64) {
      const std::uint64_t low = w[0] & (~std::uint64_t{0} << from);
      if (low != 0)
        return __builtin_ctzll(low);
      from = 64;
    }
    if (from >= columns)
      return columns;
    const std::uint64_t high = w[1] & (~std::uint64_t{0} << (from - 64));
    return high != 0 ? 64 + __builtin_ctzll(high) : columns;
  }
  // Whether every column of [from, to) is in the set.
  bool holds_range(int from, int to) const {
    for (int k = 0; k < 2; ++k) {
      const int lo = from > 64 * k ? from - 64 * k : 0;
      const int hi = to < 64 * (k + 1) ? to - 64 * k : 64;
      if (lo >= hi)
        continue;
      const std::uint64_t span =
          (hi == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1) & (~std::uint64_t{0} << lo);
      if ((w[k] & span) != span)
        return false;
    }
    return true;
  }
  friend Columns operator&(Columns a, Columns b) { return {{a.w[0] & b.w[0], a.w[1] & b.w[1]}}; }
  friend Columns operator|(Columns a, Columns b) { return {{a.w[0] | b.w[0], a.w[1] | b.w[1]}}; }
  friend Columns operator~(Columns a) { return {{~a.w[0], ~a.w[1]}}; }
};

// The columns of a row for which `holds(column)`. The bits are shifted in
// one at a time from the right end, which compilers keep in registers.
template <typename Test>
Columns columns_where(Test holds) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  for (int c = columns - 1; c >= 64; --c)
    high = high << 1 | static_cast<std::uint64_t>(holds(c));
  for (int c = 63; c >= 0; --c)
    low = low << 1 | static_cast<std::uint64_t>(holds(c));
  return {{low, high}};
}

// The columns of a row whose entry is `entry`, eight at a time: the bytes
// equal to it become zero, their zero bytes one high bit each, and the
// multiply gathers those eight bits into the top byte.
Columns columns_of(const std::uint8_t* entries, std::uint8_t entry) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  constexpr std::uint64_t gather = 0x0102040810204080u;
  static_assert(columns % 8 == 0);
  auto eight = [&](int c) {
    std::uint64_t x;
    std::memcpy(&x, entries + c, sizeof x);
    x ^= ones * entry;
    const std::uint64_t zero = ~(((x & low7) + low7) | x | low7);
    return ((zero >> 7) * gather) >> 56;
  };
  std::uint64_t low = 0;
  for (int c = 0; c < 64; c += 8)
    low |= eight(c) << c;
  std::uint64_t high = 0;
  for (int c = 64; c < columns; c += 8)
    high |= eight(c) << (c - 64);
  return {{low, high}};
}

constexpr Columns all_columns{{~std::uint64_t{0}, (std::uint64_t{1} << (columns - 64)) - 1}};

// The columns of a row whose cells an erase to `background` leaves as they
// should look: blank ones of that colour. Only blank cells have no
// foreground to show.
Columns erased_columns(const Want& want, int row, std::uint8_t background) {
  if (background == entry_none)
    return Columns::none();
  return columns_of(want.fg + row * columns, entry_any) &
         columns_of(want.bg + row * columns, background);
}

// The encoding in progress: where the bytes go and what the terminal holds.
struct Encoder {
  const ColourTable* colours;
  bool erase_fills_colour;
  const CellLook* shown;
  const Want* want;
  char* p;
  int cursor_row;
  int cursor_column;
  std::uint8_t sgr_fg;  // entries, entry_none when not this frame's
  std::uint8_t sgr_bg;
  int colour_changes;  // colour sequences written
};

int sgr_cost(const Encoder& e, std::uint8_t fg, std::uint8_t bg) {
  const bool set_fg = fg != entry_any && fg != e.sgr_fg;
  const bool set_bg = bg != entry_any && bg != e.sgr_bg;
  if (!set_fg && !set_bg)
    return 0;
  int cost = 3;  // ESC [ ... m
  if (set_fg)
    cost += e.colours->entries[fg].length[0];
  if (set_bg)
    cost += e.colours->entries[bg].length[1] + (set_fg ? 1 : 0);
  return cost;
}

void set_sgr(Encoder& e, std::uint8_t fg, std::uint8_t bg) {
  const bool set_fg = fg != entry_any && fg != e.sgr_fg;
  const bool set_bg = bg != entry_any && bg != e.sgr_bg;
  if (!set_fg && !set_bg)
    return;
  ++e.colour_changes;
  e.p = put_text(e.p, "\x1b[");
  // The texts are copied whole, as the buffers leave room; only their own
  // length counts.
  if (set_fg) {
    const ColourText& t = e.colours->entries[fg];
    std::memcpy(e.p, t.text[0], sizeof t.text[0]);
    e.p += t.length[0];
    e.sgr_fg = fg;
  }
  if (set_bg) {
    if (set_fg)
      *e.p++ = ';';
    const ColourText& t = e.colours->entries[bg];
    std::memcpy(e.p, t.text[1], sizeof t.text[1]);
    e.p += t.length[1];
    e.sgr_bg = bg;
  }
  *e.p++ = 'm';
}

// The shortest way from where the cursor is to (row, column), written to buf.
int build_move(int cursor_row, int cursor_column, int row, int column, char* buf) {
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
  if (cursor_row == row && cursor_column == column)
    return 0;
  if (cursor_row == row && cursor_column >= 0 && cursor_column < column) {
    // Forward on the same row nothing is shorter than a cursor forward.
    const int length = static_cast<int>(forward(candidate, column - cursor_column) - candidate);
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
  if (cursor_row == row) {
    if (cursor_column == column + 1) {
      candidate[0] = '\b';
      consider(candidate + 1);
    }
    char* p = put_text(candidate, "\x1b[");
    p = put_number(p, static_cast<unsigned>(column + 1));
    *p++ = 'G';
    consider(p);
    candidate[0] = '\r';
    consider(forward(candidate + 1, column));
  } else if (cursor_row >= 0 && row == cursor_row + 1) {
    if (cursor_column == column) {
      candidate[0] = '\n';
      consider(candidate + 1);
    }
    candidate[0] = '\r';
    candidate[1] = '\n';
    consider(forward(candidate + 2, column));
  }
  return best_length;
}

int build_move(const Encoder& e, int row, int column, char* buf) {
  return build_move(e.cursor_row, e.cursor_column, row, column, buf);
}

void advance_after_cells(Encoder& e, int next_column) {
  // With autowrap off the cursor stays on the last column; some terminals
  // still keep a pending wrap there, so its column is then not relied on.
  e.cursor_column = next_column >= columns ? -1 : next_column;
}

// Writes a cell as it should look. What the terminal then shows is recorded
// by the caller, a row at a time.
void put_cell(Encoder& e, int index) {
  set_sgr(e, e.want->fg[index], e.want->bg[index]);
  const Glyph& g = glyphs[e.want->look[index].code];
  std::memcpy(e.p, g.bytes, sizeof g.bytes);
  e.p += g.length;
  advance_after_cells(e, index % columns + 1);
}

// The bytes it would take to write cells [from, to) of a row as they should
// look, or more than `limit`.
int fill_cost(const Encoder& e, int row_start, int from, int to, int limit) {
  Encoder sim = e;
  int cost = 0;
  for (int c = from; c < to && cost <= limit; ++c) {
    const int i = row_start + c;
    const std::uint8_t fg = e.want->fg[i];
    const std::uint8_t bg = e.want->bg[i];
    cost += sgr_cost(sim, fg, bg) + glyphs[e.want->look[i].code].length;
    if (fg != entry_any)
      sim.sgr_fg = fg;
    if (bg != entry_any)
      sim.sgr_bg = bg;
  }
  return cost;
}

// Brings the cursor on its row to `column`: by writing the cells between again
// when `refill`, else by the cursor move already built.
void cross_gap(Encoder& e, int row, int column, bool refill, const char* move, int move_length) {
  if (refill) {
    for (int f = e.cursor_column; f < column; ++f)
      put_cell(e, row * columns + f);
    return;
  }
  std::memcpy(e.p, move, static_cast<std::size_t>(move_length));
  e.p += move_length;
  e.cursor_row = row;
  e.cursor_column = column;
}

void erase_cells(Encoder& e, int index, int count) {
  set_sgr(e, entry_any, e.want->bg[index]);
  e.p = put_text(e.p, "\x1b[");
  if (count > 1)
    e.p = put_number(e.p, static_cast<unsigned>(count));
  *e.p++ = 'X';
}

void encode_row(Encoder& e, int row, const Columns& changed) {
  const int row_start = row * columns;
  const CellLook* want = e.want->look;
  int column = 0;
  while (column < columns) {
    const int c = changed.next(column);
    if (c == columns)
      return;
    // Cross the gap of unchanged cells by moving or by writing them again.
    if (e.cursor_row != row || e.cursor_column != c) {
      char move[24];
      const int move_length = build_move(e, row, c, move);
      const bool refill = e.cursor_row == row && e.cursor_column >= 0 && e.cursor_column < c &&
                          c - e.cursor_column <= 12 &&
                          fill_cost(e, row_start, e.cursor_column, c, move_length) <= move_length;
      cross_gap(e, row, c, refill, move, move_length);
    }
    const CellLook& w = want[row_start + c];
    if (e.erase_fills_colour && is_blank(w)) {
      // A blank run is erased rather than written where that is shorter;
      // it need only reach the last cell in it that changes.
      int run = 1;
      int reach = 1;
      while (c + run < columns && want[row_start + c + run] == w) {
        ++run;
        if (!(e.shown[row_start + c + run - 1] == w))
          reach = run;
      }
      run = reach;
      if (run >= 10) {
        erase_cells(e, row_start + c, run);
        column = c + run;
        continue;
      }
    }
    put_cell(e, row_start + c);
    column = c + 1;
  }
}

void encode_erased_screen(Encoder& e, CellLook* shown, bool exact_fit, std::uint8_t background) {
  if (e.erase_fills_colour && exact_fit && background != entry_none) {
    set_sgr(e, entry_any, background);
    e.p = put_text(e.p, "\x1b[2J");
    const CellLook erased{look_any, e.colours->entries[background].colour, space};
    for (int i = 0; i < cell_count; ++i)
      shown[i] = erased;
  } else {
    // The terminal's own background is not known: every cell gets drawn.
    e.p = put_text(e.p, "\x1b[0m\x1b[2J");
    e.sgr_fg = entry_none;
    e.sgr_bg = entry_none;
    for (int i = 0; i < cell_count; ++i)
      shown[i] = {colour_unknown, colour_unknown, 0};
  }
}

// A row drawn colour by colour: each pass sweeps the row for every cell the
// current colours suit, so that art alternating between colours pays a short
// cursor move where drawing left to right pays a colour sequence. The first
// pass keeps the colours the row starts with, when any cell wants them; each
// other pass sets those of the leftmost cell still to draw.
void encode_row_by_colour(Encoder& e, int row, const Columns& changed) {
  const int row_start = row * columns;
  // The columns each colour suits: its own cells and those where it does
  // not show; found as the passes need them.
  const std::uint8_t* fg_row = e.want->fg + row_start;
  const std::uint8_t* bg_row = e.want->bg + row_start;
  Columns fg_cells[entry_slots];
  Columns bg_cells[entry_slots];
  bool fg_known[entry_slots] = {};
  bool bg_known[entry_slots] = {};
  const Columns fg_any = columns_of(fg_row, entry_any);
  auto cells_of = [](Columns* cells, bool* known, const std::uint8_t* entries, std::uint8_t entry) {
    if (!known[entry]) {
      cells[entry] = entry == entry_none ? Columns::none() : columns_of(entries, entry);
      known[entry] = true;
    }
    return cells[entry];
  };
  auto suited_now = [&] {
    return (fg_any | cells_of(fg_cells, fg_known, fg_row, e.sgr_fg)) &
           cells_of(bg_cells, bg_known, bg_row, e.sgr_bg);
  };
  Columns pending = changed;
  while (!pending.empty()) {
    Columns suited = suited_now();
    if ((pending & suited).empty()) {
      const int lead = pending.next(0);
      set_sgr(e, e.want->fg[row_start + lead], e.want->bg[row_start + lead]);
      suited = suited_now();
    }
    const Columns draw = pending & suited;
    for (int c = draw.next(0); c < columns; c = draw.next(c + 1)) {
      if (e.cursor_row != row || e.cursor_column != c) {
        char move[24];
        const int move_length = build_move(e, row, c, move);
        // Cells already right on the screen may be written again instead
        // of moving over them, where their colours suit too.
        const int from = e.cursor_column;
        bool can_fill = e.cursor_row == row && from >= 0 && from < c && c - from <= move_length &&
                        (suited & ~pending).holds_range(from, c);
        if (can_fill) {
          int fill = 0;
          for (int f = from; f < c; ++f)
            fill += glyphs[e.want->look[row_start + f].code].length;
          can_fill = fill <= move_length;
        }
        cross_gap(e, row, c, can_fill, move, move_length);
      }
      put_cell(e, row_start + c);
      pending.remove(c);
    }
  }
}

// Each row is drawn both ways and the shorter kept; either leaves the row
// as it should look, which is then what the terminal shows.
void encode_cells(Encoder& e, CellLook* shown, const Columns changed_cells[rows]) {
  constexpr std::size_t row_capacity = 8192;
  char by_colour[row_capacity];
  for (int row = 0; row < rows; ++row) {
    CellLook* shown_row = shown + row * columns;
    const CellLook* want_row = e.want->look + row * columns;
    const Columns& changed = changed_cells[row];
    if (changed.empty())
      continue;
    Encoder a = e;
    encode_row(a, row, changed);
    const auto a_length = static_cast<std::size_t>(a.p - e.p);
    if (a_length > row_colour_trial_bytes && a.colour_changes - e.colour_changes >= 2) {
      Encoder b = e;
      b.p = by_colour;
      encode_row_by_colour(b, row, changed);
      const auto b_length = static_cast<std::size_t>(b.p - by_colour);
      if (b_length < a_length) {
        std::memcpy(e.p, by_colour, b_length);
        b.p = e.p + b_length;
        a = b;
      }
    }
    e = a;
    std::memcpy(shown_row, want_row, columns * sizeof *shown_row);
  }
}

// The colours of every attribute in this frame, so that a cell's look is
// two lookups.
struct AttributeLook {
  std::uint32_t fg;
  std::uint32_t bg;
  std::uint8_t fg_entry;
  std::uint8_t bg_entry;
  bool hidden;  // the foreground does not show
};

// The wanted looks of the image's cells.
void build_want(Want& want, const ScreenImage& image, const std::uint32_t colours[16],
                const ColourTable& table) {
  AttributeLook attributes[256];
  for (int a = 0; a < 256; ++a) {
    AttributeLook& l = attributes[a];
    l.fg = colours[a & 0x0F];
    l.bg = colours[(a >> 4) & 0x07];
    l.fg_entry = table.entry_of[a & 0x0F];
    l.bg_entry = table.entry_of[(a >> 4) & 0x07];
    l.hidden = l.fg == l.bg || ((a & 0x80) != 0 && image.blink_hidden);
  }
  for (int i = 0; i < cell_count; ++i) {
    const std::uint8_t code = image.cells[2 * i];
    const AttributeLook& l = attributes[image.cells[2 * i + 1]];
    if (glyphs[code].blank || l.hidden) {
      want.look[i] = {look_any, l.bg, space};
      want.fg[i] = entry_any;
      want.bg[i] = l.bg_entry;
    } else {
      want.look[i] = {l.fg, l.bg, code};
      want.fg[i] = l.fg_entry;
      want.bg[i] = l.bg_entry;
    }
  }
}

// The entry of the colour most blank cells have (of equal counts, the one
// met first), or entry_none when no cell is blank.
std::uint8_t dominant_blank_background(const Want& want) {
  // Counted four ways apart, so that neighbours of one colour do not wait
  // on each other's count.
  int counts[4][entry_slots] = {};
  for (int i = 0; i < cell_count; ++i) {
    // Only blank cells have no foreground.
    counts[i & 3][want.fg[i] == entry_any ? want.bg[i] : entry_any] += 1;
  }
  int most = 0;
  int ties = 0;
  std::uint8_t best = entry_none;
  for (int k = 0; k < 16; ++k) {
    const int count = counts[0][k] + counts[1][k] + counts[2][k] + counts[3][k];
    if (count > most) {
      most = count;
      ties = 1;
      best = static_cast<std::uint8_t>(k);
    } else if (count == most && count > 0) {
      ++ties;
    }
  }
  if (ties > 1) {
    // Which of them comes first.
    for (int i = 0; i < cell_count; ++i) {
      const int k = want.bg[i];
      if (want.fg[i] == entry_any &&
          counts[0][k] + counts[1][k] + counts[2][k] + counts[3][k] == most)
        return static_cast<std::uint8_t>(k);
    }
  }
  return best;
}

// Marks the cells of each row that do not look as they should; answers
// how many there are.
int mark_changed(const CellLook* shown, const CellLook* want, Columns changed[rows]) {
  int count = 0;
  for (int row = 0; row < rows; ++row) {
    const CellLook* s = shown + row * columns;
    const CellLook* w = want + row * columns;
    changed[row] = columns_where([&](int c) {
      return ((s[c].fg ^ w[c].fg) | (s[c].bg ^ w[c].bg) |
              static_cast<std::uint32_t>(s[c].code ^ w[c].code)) != 0;
    });
    count += changed[row].count();
  }
  return count;
}

void encode_cursor(Renderer& r, const ScreenImage& image, char*& p) {
  if (image.cursor_visible) {
    char move[24];
    const int length =
        build_move(r.cursor_row, r.cursor_column, image.cursor_row, image.cursor_column, move);
    std::memcpy(p, move, static_cast<std::size_t>(length));
    p += length;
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
    image.rgb[i][0] = pc::dac_component_to_8bit(c.red);
    image.rgb[i][1] = pc::dac_component_to_8bit(c.green);
    image.rgb[i][2] = pc::dac_component_to_8bit(c.blue);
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
  ColourTable table;
  table.build(r.traits.depth, colours);
  Want want;
  build_want(want, image, colours, table);

  char* const body = r.out + frame_prefix;
  Encoder e{&table,
            r.traits.erase_fills_colour,
            r.shown,
            &want,
            body,
            r.cursor_row,
            r.cursor_column,
            table.find(r.sgr_fg),
            table.find(r.sgr_bg),
            0};
  Columns changed[rows];
  bool erase_first = !r.valid;
  const bool erase_colours = r.traits.erase_fills_colour && r.traits.exact_fit;
  std::uint8_t background = entry_none;
  if (r.valid) {
    const int changed_count = mark_changed(r.shown, want.look, changed);
    if (changed_count > erase_trial_cells && erase_colours) {
      // A new screen may be shorter as an erase to its main colour and what
      // stands on it: when the erase would clear more changed cells than it
      // costs cells that stand unchanged and would have to be drawn again.
      background = dominant_blank_background(want);
      int cleared = 0;
      int redrawn = 0;
      for (int row = 0; row < rows; ++row) {
        const Columns erased = erased_columns(want, row, background);
        cleared += (changed[row] & erased).count();
        redrawn += (~changed[row] & ~erased & all_columns).count();
      }
      erase_first = cleared > redrawn + erase_saving_margin;
    }
  }
  if (erase_first) {
    if (erase_colours && !r.valid)
      background = dominant_blank_background(want);
    encode_erased_screen(e, r.shown, r.traits.exact_fit, background);
    if (e.sgr_fg == entry_none)
      r.sgr_fg = colour_unknown;
    if (e.sgr_bg == entry_none)
      r.sgr_bg = colour_unknown;
    // The screen now holds the erased look everywhere.
    for (int row = 0; row < rows; ++row)
      changed[row] = all_columns &
                     ~erased_columns(want, row, e.sgr_bg == entry_none ? entry_none : background);
  }
  encode_cells(e, r.shown, changed);
  r.cursor_row = e.cursor_row;
  r.cursor_column = e.cursor_column;
  if (e.sgr_fg < entry_any)
    r.sgr_fg = table.entries[e.sgr_fg].colour;
  if (e.sgr_bg < entry_any)
    r.sgr_bg = table.entries[e.sgr_bg].colour;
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
