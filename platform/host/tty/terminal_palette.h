// The terminal's own sixteen colours on the wire, as xterm lets a program ask
// and set them (OSC 4) and put them back (OSC 104): the query, its answers,
// the sequence that gives them the PC's colours, and the one that gives the
// user's back. A terminal that answers the query for a colour lets it be set;
// the cells are then drawn as the sixteen indices and a fade is only the
// palette's new values, as on the VGA.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::tty {

// The terminal's index (SGR 30-37, 90-97) that shows PC colour `colour`: the
// one of the same name, as the PC's colour bit 0 is blue, the terminal's red.
constexpr std::uint8_t terminal_index(std::uint8_t colour) {
  return static_cast<std::uint8_t>((colour & 0x0A) | (colour & 1) << 2 | (colour & 4) >> 2);
}

// Asks all sixteen colours in one sequence; a terminal answers each colour
// with one of its own, so one that answers them all also takes them in one.
inline constexpr char palette_query[] =
    "\x1b]4;0;?;1;?;2;?;3;?;4;?;5;?;6;?;7;?;8;?;9;?;10;?;11;?;12;?;13;?;14;?;15;?\x1b\\";
inline constexpr std::size_t palette_query_size = sizeof palette_query - 1;

// A colour as X11's rgb:R/G/B says it: each component a fraction of its most,
// in 1 to 4 hex digits.
struct PaletteColour {
  std::uint16_t value[3];
  std::uint8_t digits[3];
};

// The terminal's answer for one colour, the string between "ESC ]" and its
// end (BEL or ESC \): "4;INDEX;rgb:R/G/B". False when it is none, or for a
// colour outside the sixteen.
bool parse_palette_answer(const std::uint8_t* text, std::size_t length, int& index,
                          PaletteColour& colour);

// The colour an 8-bit intensity of the screen image shows, as the 6-bit DAC
// component it came from: exact in 3 hex digits, as 63 is 0xFFF / 65.
PaletteColour colour_of_dac(const std::uint8_t rgb[3]);

// Writes the one sequence that gives the terminal's colours for the PC colours
// in `colours` (a bit for each) the values of `rgb` (by PC colour, as the
// screen image has them): at most palette_capacity bytes.
inline constexpr std::size_t palette_capacity = 299;
char* put_palette(char* p, const std::uint8_t rgb[16][3], std::uint16_t colours);

// The user's colours, as the terminal answered them, a bit in `answered` for each.
struct UserPalette {
  PaletteColour colours[16];
  std::uint16_t answered;
};

inline constexpr std::size_t palette_restore_capacity = 420;

// Writes what gives the user's colours back, of those in `colours` (a bit
// for each of the terminal's), the ones the run set: OSC 104 for them, which
// puts back the terminal's own, then each as it was, for terminals that
// ignore OSC 104 and for colours the user had set; nothing when there are
// none. At most palette_restore_capacity bytes.
char* put_palette_restore(char* p, const UserPalette& palette, std::uint16_t colours);

}  // namespace host::tty
