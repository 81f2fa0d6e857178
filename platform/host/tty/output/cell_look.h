// What the renderer and the frame encoder both speak of: the terminal's
// colour depth, its colours, how one cell looks on it, and how a glyph goes
// to it as bytes.
#pragma once

#include <cstdint>

#include "pc/cp437.h"

namespace host::tty {

// The colours a terminal takes: 24-bit, 256, or sixteen, either as today's
// terminals take them (bright ones by their own numbers) or as a BBS terminal
// does, where the bright foregrounds are the bold attribute's and the bright
// backgrounds the blink attribute's, when its mode turns blink into them.
enum class ColourDepth : std::uint8_t { direct, indexed256, ansi16, ansi_bbs };

// A terminal colour that is not known, or that does not matter: no colour
// that terminal_colour answers.
inline constexpr std::uint32_t no_colour = 0xFFFFFFFFu;

// How a cell looks in the terminal: what the diff compares. A cell the
// terminal's look of is not known has code 0, which no cell is drawn with.
struct CellLook {
  std::uint32_t fg;  // terminal colour, no_colour where no foreground shows
  std::uint32_t bg;
  std::uint8_t code;  // code page 437; every blank glyph as a space
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The bytes that show the glyph of a code page 437 code on the terminal.
using GlyphEncoding = pc::Utf8Glyph (*)(std::uint8_t code);

}  // namespace host::tty
