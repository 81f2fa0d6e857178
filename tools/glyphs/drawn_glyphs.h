// Glyphs drawn by hand in a text file: "U+XXXX" and a name on one line,
// then 16 lines of 8 pixels, '#' set and '.' clear. Lines starting with '#'
// followed by a space, and empty lines, are comments.
#pragma once

#include <map>
#include <string>

#include "glyph.h"

namespace glyphs {

// Answers an empty string, or the line and what is wrong with it.
std::string read_drawn_glyphs(const std::string& text, std::map<char32_t, Glyph>& out);

}  // namespace glyphs
