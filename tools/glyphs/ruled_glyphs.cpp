#include "ruled_glyphs.h"

namespace glyphs {
namespace {

// A line's weight in each direction from the cell's middle: 0 none,
// 1 single, 2 double.
struct Arms {
  char32_t c;
  int up, down, left, right;
};

constexpr Arms box_arms[] = {
    {U'─', 0, 0, 1, 1}, {U'│', 1, 1, 0, 0}, {U'┌', 0, 1, 0, 1}, {U'┐', 0, 1, 1, 0},
    {U'└', 1, 0, 0, 1}, {U'┘', 1, 0, 1, 0}, {U'├', 1, 1, 0, 1}, {U'┤', 1, 1, 1, 0},
    {U'┬', 0, 1, 1, 1}, {U'┴', 1, 0, 1, 1}, {U'┼', 1, 1, 1, 1}, {U'═', 0, 0, 2, 2},
    {U'║', 2, 2, 0, 0}, {U'╒', 0, 1, 0, 2}, {U'╓', 0, 2, 0, 1}, {U'╔', 0, 2, 0, 2},
    {U'╕', 0, 1, 2, 0}, {U'╖', 0, 2, 1, 0}, {U'╗', 0, 2, 2, 0}, {U'╘', 1, 0, 0, 2},
    {U'╙', 2, 0, 0, 1}, {U'╚', 2, 0, 0, 2}, {U'╛', 1, 0, 2, 0}, {U'╜', 2, 0, 1, 0},
    {U'╝', 2, 0, 2, 0}, {U'╞', 1, 1, 0, 2}, {U'╟', 2, 2, 0, 1}, {U'╠', 2, 2, 0, 2},
    {U'╡', 1, 1, 2, 0}, {U'╢', 2, 2, 1, 0}, {U'╣', 2, 2, 2, 0}, {U'╤', 0, 1, 2, 2},
    {U'╥', 0, 2, 1, 1}, {U'╦', 0, 2, 2, 2}, {U'╧', 1, 0, 2, 2}, {U'╨', 2, 0, 1, 1},
    {U'╩', 2, 0, 2, 2}, {U'╪', 1, 1, 2, 2}, {U'╫', 2, 2, 1, 1}, {U'╬', 2, 2, 2, 2},
};

// Where the strokes stand: a single line two pixels thick through the
// middle, a double line as two such strokes with a gap of two between.
struct Stroke {
  int first, last;
};
constexpr Stroke single_column{3, 4}, near_column{1, 2}, far_column{5, 6};
constexpr Stroke single_row{7, 8}, upper_row{5, 6}, lower_row{9, 10};

void fill(Glyph& g, Stroke columns, Stroke rows) {
  for (int y = rows.first; y <= rows.last; ++y)
    for (int x = columns.first; x <= columns.last; ++x)
      g[y] = static_cast<std::uint8_t>(g[y] | (0x80 >> x));
}

// How far a stroke of an arm reaches in from the cell's edge, in columns
// (2, 4 or 6, to the near double line, the middle or the far double line),
// given the weight of the lines it meets across (`crossing`). `through`: the
// crossing line runs on both sides; `opposite`: the arm goes on beyond the
// middle; `near_side`: the crossing arm on this stroke's side is there.
int stroke_reach(int weight, int crossing, bool through, bool opposite, bool near_side) {
  if (crossing < 2)
    return 4;
  if (weight == 1)  // a single line ends at a double one it meets, or runs into a turn
    return through && !opposite ? 2 : 6;
  return near_side ? 2 : 6;  // double meets double: the inner stroke turns at the near line
}

void draw_box(const Arms& a, Glyph& g) {
  const int vertical = a.up > a.down ? a.up : a.down;
  const int horizontal = a.left > a.right ? a.left : a.right;
  const bool vertical_through = a.up > 0 && a.down > 0;
  const bool horizontal_through = a.left > 0 && a.right > 0;
  for (const bool left : {true, false}) {
    const int weight = left ? a.left : a.right;
    const bool opposite = (left ? a.right : a.left) > 0;
    auto columns = [&](bool near_side) {
      const int reach = stroke_reach(weight, vertical, vertical_through, opposite, near_side);
      return left ? Stroke{0, reach} : Stroke{7 - reach, 7};
    };
    if (weight == 1) {
      fill(g, columns(false), single_row);
    } else if (weight == 2) {
      fill(g, columns(a.up > 0), upper_row);
      fill(g, columns(a.down > 0), lower_row);
    }
  }
  // Rows 6, 8 and 10 stand where columns 2, 4 and 6 do across.
  for (const bool up : {true, false}) {
    const int weight = up ? a.up : a.down;
    const bool opposite = (up ? a.down : a.up) > 0;
    auto rows = [&](bool near_side) {
      const int reach =
          stroke_reach(weight, horizontal, horizontal_through, opposite, near_side) + 4;
      return up ? Stroke{0, reach} : Stroke{15 - reach, 15};
    };
    if (weight == 1) {
      fill(g, single_column, rows(false));
    } else if (weight == 2) {
      fill(g, near_column, rows(a.left > 0));
      fill(g, far_column, rows(a.right > 0));
    }
  }
}

// Shades in patterns whose period divides the cell, so they tile.
std::uint8_t shade_line(char32_t c, int y) {
  const std::uint8_t light = (y % 2 == 0) ? 0x11 : 0x44;
  if (c == U'░')
    return light;
  if (c == U'▒')
    return (y % 2 == 0) ? 0x55 : 0xAA;
  return static_cast<std::uint8_t>(~light);  // ▓
}

}  // namespace

bool ruled_glyph(char32_t c, Glyph& out) {
  out = {};
  for (const Arms& a : box_arms) {
    if (a.c == c) {
      draw_box(a, out);
      return true;
    }
  }
  for (int y = 0; y < glyph_height; ++y) {
    switch (c) {
      case U'█':
        out[y] = 0xFF;
        break;
      case U'▀':
        out[y] = y < glyph_height / 2 ? 0xFF : 0x00;
        break;
      case U'▄':
        out[y] = y < glyph_height / 2 ? 0x00 : 0xFF;
        break;
      case U'▌':
        out[y] = 0xF0;
        break;
      case U'▐':
        out[y] = 0x0F;
        break;
      case U'░':
      case U'▒':
      case U'▓':
        out[y] = shade_line(c, y);
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace glyphs
