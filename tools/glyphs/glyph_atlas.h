// The glyph of every code page 437 code, from the three sources in their
// order: drawn by rule, drawn by hand, taken from the console font.
#pragma once

#include <array>
#include <map>
#include <string>

#include "glyph.h"
#include "psf_font.h"

namespace glyphs {

using Atlas = std::array<Glyph, 256>;

// Answers an empty string, or which codes no source has a glyph for.
std::string build_atlas(const std::map<char32_t, Glyph>& drawn, const PsfFont& font, Atlas& out);

// The atlas as C++: host::glyph_rows[256][16].
std::string atlas_source(const Atlas& atlas);

}  // namespace glyphs
