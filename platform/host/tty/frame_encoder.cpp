#include "host/tty/frame_encoder.h"

#include <cstring>

#include "pc/cp437.h"
#include "pc/machine.h"

namespace host::tty {
namespace {

constexpr int columns = pc::screen_columns;

// The parameters of one colour in an SGR sequence, the colour SGR set
// `before` (no_colour when not known).
char* put_colour(char* p, ColourDepth depth, std::uint32_t colour, std::uint32_t before,
                 bool background) {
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
    case ColourDepth::ansi_bbs: {
      // The bold or blink attribute says bright; it stays until changed.
      const bool bright = colour >= 8;
      if (before == no_colour || (before >= 8) != bright)
        p = put_text(p, bright ? (background ? "5;" : "1;") : (background ? "25;" : "22;"));
      return put_number(p, (background ? 40 : 30) + (colour & 7));
    }
  }
  return p;
}

// "CSI n b": the glyph before it written `n` times more.
char* put_repeat(char* p, int n) {
  p = put_text(p, "\x1b[");
  if (n > 1)
    p = put_number(p, static_cast<unsigned>(n));
  *p++ = 'b';
  return p;
}

int repeat_length(int n) {
  char text[16];
  return static_cast<int>(put_repeat(text, n) - text);
}

char* put_forward(char* p, int n) {
  if (n == 0)
    return p;
  p = put_text(p, "\x1b[");
  if (n > 1)
    p = put_number(p, static_cast<unsigned>(n));
  *p++ = 'C';
  return p;
}

}  // namespace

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

void set_sgr(Encoder& e, std::uint32_t fg, std::uint32_t bg) {
  const bool set_fg = fg != no_colour && fg != e.fg;
  const bool set_bg = bg != no_colour && bg != e.bg;
  if (!set_fg && !set_bg)
    return;
  send_copies(e);
  ++e.colour_changes;
  e.p = put_text(e.p, "\x1b[");
  if (set_fg) {
    e.p = put_colour(e.p, e.depth, fg, e.fg, false);
    e.fg = fg;
  }
  if (set_bg) {
    if (set_fg)
      *e.p++ = ';';
    e.p = put_colour(e.p, e.depth, bg, e.bg, true);
    e.bg = bg;
  }
  *e.p++ = 'm';
}

bool suits(const Encoder& e, const CellLook& look) {
  return (look.fg == no_colour || look.fg == e.fg) && look.bg == e.bg;
}

CursorMove cursor_move(int from_row, int from_column, int row, int column, int top, int left,
                       bool line_feed_keeps_column) {
  CursorMove best{};
  CursorMove candidate{};
  auto consider = [&](const char* end) {
    candidate.length = static_cast<int>(end - candidate.bytes);
    if (best.length == 0 || candidate.length < best.length)
      best = candidate;
  };
  if (from_row == row && from_column == column)
    return best;
  if (from_row == row && from_column >= 0 && from_column < column) {
    // Forward on the same row nothing is shorter than a cursor forward.
    consider(put_forward(candidate.bytes, column - from_column));
    return best;
  }
  {  // absolute
    char* p = put_text(candidate.bytes, "\x1b[");
    p = put_number(p, static_cast<unsigned>(top + row + 1));
    if (left + column > 0) {
      *p++ = ';';
      p = put_number(p, static_cast<unsigned>(left + column + 1));
    }
    *p++ = 'H';
    consider(p);
  }
  if (from_row == row) {
    if (from_column == column + 1)
      consider(put_text(candidate.bytes, "\b"));
    if (from_column > column + 1) {
      char* p = put_number(put_text(candidate.bytes, "\x1b["),
                           static_cast<unsigned>(from_column - column));
      *p++ = 'D';
      consider(p);
    }
    char* p = put_text(candidate.bytes, "\x1b[");
    p = put_number(p, static_cast<unsigned>(left + column + 1));
    *p++ = 'G';
    consider(p);
    consider(put_forward(put_text(candidate.bytes, "\r"), left + column));
  } else if (from_row >= 0 && row == from_row + 1) {
    if (from_column >= 0 && line_feed_keeps_column) {
      // A line feed keeps the column, from which the row's own move goes on;
      // where it may come as CR LF (a BBS, a BBS terminal), it is no move.
      const CursorMove along = cursor_move(row, from_column, row, column, top, left, true);
      char* p = put_text(candidate.bytes, "\n");
      std::memcpy(p, along.bytes, static_cast<std::size_t>(along.length));
      consider(p + along.length);
    }
    consider(put_forward(put_text(candidate.bytes, "\r\n"), left + column));
  }
  return best;
}

CursorMove cursor_move(const Encoder& e, int row, int column) {
  return cursor_move(e.cursor_row, e.cursor_column, row, column, e.top, e.left,
                     e.line_feed_keeps_column);
}

void put_cell(Encoder& e, int index) {
  const CellLook& look = e.want[index];
  const int column = index % columns;
  // Copies never reach the last column, where terminals differ on what a
  // glyph written there leaves pending.
  if (e.repeated != nullptr && *e.repeated == look && column < columns - 1) {
    ++e.copies;
  } else {
    set_sgr(e, look.fg, look.bg);
    send_copies(e);
    const pc::Utf8Glyph glyph = e.encode_glyph(look.code);
    for (int k = 0; k < glyph.length; ++k)
      *e.p++ = glyph.bytes[k];
    e.repeated = e.repeat ? &look : nullptr;
  }
  // With autowrap off the cursor stays on the last column; some terminals
  // still keep a pending wrap there, so its column is then not relied on.
  e.cursor_column = column + 1 >= columns ? -1 : column + 1;
}

void send_copies(Encoder& e) {
  const CellLook* repeated = e.repeated;
  e.repeated = nullptr;
  if (e.copies == 0)
    return;
  const pc::Utf8Glyph glyph = e.encode_glyph(repeated->code);
  if (repeat_length(e.copies) < glyph.length * e.copies) {
    e.p = put_repeat(e.p, e.copies);
  } else {
    for (int n = 0; n < e.copies; ++n)
      for (int k = 0; k < glyph.length; ++k)
        *e.p++ = glyph.bytes[k];
  }
  e.copies = 0;
}

int refill_cost(const Encoder& e, int row, int column) {
  // Enough for every cell of a row in colours of its own.
  char bytes[columns * 48];
  Encoder held = e;
  held.p = bytes;
  send_copies(held);
  Encoder refilled = e;
  refilled.p = bytes;
  for (int f = e.cursor_column; f < column; ++f)
    put_cell(refilled, row * columns + f);
  send_copies(refilled);
  return static_cast<int>(refilled.p - held.p);
}

void cross_gap(Encoder& e, int row, int column, bool refill, const CursorMove& move) {
  if (refill) {
    for (int f = e.cursor_column; f < column; ++f)
      put_cell(e, row * columns + f);
    return;
  }
  send_copies(e);
  std::memcpy(e.p, move.bytes, static_cast<std::size_t>(move.length));
  e.p += move.length;
  e.cursor_row = row;
  e.cursor_column = column;
}

void erase_cells(Encoder& e, int index, int count) {
  set_sgr(e, no_colour, e.want[index].bg);
  send_copies(e);
  e.p = put_text(e.p, "\x1b[");
  if (count > 1)
    e.p = put_number(e.p, static_cast<unsigned>(count));
  *e.p++ = 'X';
}

}  // namespace host::tty
