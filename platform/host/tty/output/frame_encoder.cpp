#include "host/tty/output/frame_encoder.h"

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

void set_sgr(Encoder& encoder, std::uint32_t fg, std::uint32_t bg) {
  const bool set_fg = fg != no_colour && fg != encoder.fg;
  const bool set_bg = bg != no_colour && bg != encoder.bg;
  if (!set_fg && !set_bg)
    return;
  send_copies(encoder);
  ++encoder.colour_changes;
  encoder.p = put_text(encoder.p, "\x1b[");
  if (set_fg) {
    encoder.p = put_colour(encoder.p, encoder.depth, fg, encoder.fg, false);
    encoder.fg = fg;
  }
  if (set_bg) {
    if (set_fg)
      *encoder.p++ = ';';
    encoder.p = put_colour(encoder.p, encoder.depth, bg, encoder.bg, true);
    encoder.bg = bg;
  }
  *encoder.p++ = 'm';
}

bool suits(const Encoder& encoder, const CellLook& look) {
  return (look.fg == no_colour || look.fg == encoder.fg) && look.bg == encoder.bg;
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

CursorMove cursor_move(const Encoder& encoder, int row, int column) {
  return cursor_move(encoder.cursor_row, encoder.cursor_column, row, column, encoder.top,
                     encoder.left, encoder.line_feed_keeps_column);
}

void put_cell(Encoder& encoder, int index) {
  const CellLook& look = encoder.want[index];
  const int column = index % columns;
  // Copies never reach the last column, where terminals differ on what a
  // glyph written there leaves pending.
  if (encoder.repeated != nullptr && *encoder.repeated == look && column < columns - 1) {
    ++encoder.copies;
  } else {
    set_sgr(encoder, look.fg, look.bg);
    send_copies(encoder);
    const pc::Utf8Glyph glyph = encoder.encode_glyph(look.code);
    for (int k = 0; k < glyph.length; ++k)
      *encoder.p++ = glyph.bytes[k];
    encoder.repeated = encoder.repeat ? &look : nullptr;
  }
  // With autowrap off the cursor stays on the last column; some terminals
  // still keep a pending wrap there, so its column is then not relied on.
  encoder.cursor_column = column + 1 >= columns ? -1 : column + 1;
}

void send_copies(Encoder& encoder) {
  const CellLook* repeated = encoder.repeated;
  encoder.repeated = nullptr;
  if (encoder.copies == 0)
    return;
  const pc::Utf8Glyph glyph = encoder.encode_glyph(repeated->code);
  if (repeat_length(encoder.copies) < glyph.length * encoder.copies) {
    encoder.p = put_repeat(encoder.p, encoder.copies);
  } else {
    for (int n = 0; n < encoder.copies; ++n)
      for (int k = 0; k < glyph.length; ++k)
        *encoder.p++ = glyph.bytes[k];
  }
  encoder.copies = 0;
}

int refill_cost(const Encoder& encoder, int row, int column) {
  // Enough for every cell of a row in colours of its own.
  char bytes[columns * 48];
  Encoder held = encoder;
  held.p = bytes;
  send_copies(held);
  Encoder refilled = encoder;
  refilled.p = bytes;
  for (int f = encoder.cursor_column; f < column; ++f)
    put_cell(refilled, row * columns + f);
  send_copies(refilled);
  return static_cast<int>(refilled.p - held.p);
}

void cross_gap(Encoder& encoder, int row, int column, bool refill, const CursorMove& move) {
  if (refill) {
    for (int f = encoder.cursor_column; f < column; ++f)
      put_cell(encoder, row * columns + f);
    return;
  }
  send_copies(encoder);
  std::memcpy(encoder.p, move.bytes, static_cast<std::size_t>(move.length));
  encoder.p += move.length;
  encoder.cursor_row = row;
  encoder.cursor_column = column;
}

void erase_cells(Encoder& encoder, int index, int count) {
  set_sgr(encoder, no_colour, encoder.want[index].bg);
  send_copies(encoder);
  encoder.p = put_text(encoder.p, "\x1b[");
  if (count > 1)
    encoder.p = put_number(encoder.p, static_cast<unsigned>(count));
  *encoder.p++ = 'X';
}

}  // namespace host::tty
