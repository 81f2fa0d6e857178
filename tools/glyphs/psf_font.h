// A Linux console font (PSF version 1 or 2) with its Unicode table: the
// glyphs of the font by the characters they stand for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "glyph.h"

namespace glyphs {

struct PsfFont {
  std::map<char32_t, Glyph> by_character;
};

// Reads an uncompressed PSF font of 8x16 glyphs. Answers an empty string, or
// what is wrong with the bytes.
std::string read_psf(const std::vector<std::uint8_t>& bytes, PsfFont& font);

}  // namespace glyphs
