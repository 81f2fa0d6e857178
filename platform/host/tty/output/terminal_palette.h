// The terminal's own sixteen colours on the wire, as xterm lets a program ask
// and set them (OSC 4) and put them back (OSC 104): the query, its answers,
// the sequence that gives them the PC's colours, and the one that gives the
// user's back. A terminal that answers for all sixteen and shows a colour
// set, read back, as set, gets the cells drawn as the sixteen indices, and a
// fade is only the palette's new values, as on the VGA.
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
// with one of its own.
inline constexpr char palette_query[] =
    "\x1b]4;0;?;1;?;2;?;3;?;4;?;5;?;6;?;7;?;8;?;9;?;10;?;11;?;12;?;13;?;14;?;15;?\x1b\\";
inline constexpr std::size_t palette_query_size = sizeof palette_query - 1;

// How a terminal takes colours set: several in one OSC 4, as xterm does, or
// one a sequence, as st does, which sets the first of several alone.
enum class PaletteForm : std::uint8_t { several, single };

// A colour as X11's rgb:R/G/B says it: each component a fraction of its most,
// in 1 to 4 hex digits.
struct PaletteColour {
  std::uint16_t value[3];
  std::uint8_t digits[3];
};

// The terminal's answer for one colour, the string between "ESC ]" and its
// end (BEL, ESC \\ or a lone ESC): "4;INDEX;rgb:R/G/B". False when it is
// none, or for a colour outside the sixteen.
bool parse_palette_answer(const std::uint8_t* text, std::size_t length, int& index,
                          PaletteColour& colour);

// Writes what gives the terminal's colours for the PC colours in `colours`
// (a bit for each) the values of `rgb` (by PC colour, 8 bits a component, as
// the screen image has them), in `form`: each as rgb:RR/GG/BB, the form
// that every terminal which sets colours takes, and the very values that
// 24-bit colour would draw. Several a sequence take at most 261 bytes.
inline constexpr std::size_t palette_capacity = 326;
char* put_palette(char* p, const std::uint8_t rgb[16][3], std::uint16_t colours, PaletteForm form);

// Whether setting a colour works, and in which form, is known only from the
// terminal's own answers: some answer for colours they never show as set.
// The probe sets the terminal's colour 0 alone and asks it, then sets 0 and
// 8 in one sequence and asks them; the values are near black, unlike any
// colour a terminal starts with, and the answers come in the probe's order.
struct ProbeColour {
  std::uint8_t index;
  std::uint8_t rgb[3];
};
inline constexpr ProbeColour probe_colours[] = {{0, {1, 2, 3}}, {0, {4, 5, 6}}, {8, {7, 8, 9}}};
inline constexpr std::size_t probe_count = sizeof probe_colours / sizeof probe_colours[0];
// The terminal's colours the probe sets, a bit each.
inline constexpr std::uint16_t probed_colours = [] {
  unsigned bits = 0;
  for (const ProbeColour& probe : probe_colours)
    bits |= 1u << probe.index;
  return static_cast<std::uint16_t>(bits);
}();

inline constexpr std::size_t palette_probe_capacity = 96;
char* put_palette_probe(char* p);

// The user's colours, as the terminal answered them, a bit in `answered` for each.
struct UserPalette {
  PaletteColour colours[16];
  std::uint16_t answered;
};

// The probe's colours as the terminal answered for them, in its order.
struct ProbeAnswers {
  PaletteColour colours[probe_count];
  std::uint8_t count;
};

// Takes the terminal's answer for its colour `index`: the first for each is
// the user's, a later one of a probed colour the probe's.
void take_palette_answer(UserPalette& user, ProbeAnswers& probe, int index,
                         const PaletteColour& colour);

// The form in which the terminal showed the probe's colours as set; none
// when it showed neither.
bool probed_form(const ProbeAnswers& probe, PaletteForm& form);

// OSC 104 for all sixteen (45 bytes), then each in an OSC 4 of its own in
// four digits a component (422).
inline constexpr std::size_t palette_restore_capacity = 467;

// Writes what gives the user's colours back, of those in `colours` (a bit
// for each of the terminal's), the ones the run set: OSC 104 for them, which
// puts back the terminal's own, then each as it was, in `form`, for
// terminals that ignore OSC 104 and for colours the user had set; nothing
// when there are none. At most palette_restore_capacity bytes.
char* put_palette_restore(char* p, const UserPalette& palette, std::uint16_t colours,
                          PaletteForm form);

}  // namespace host::tty
