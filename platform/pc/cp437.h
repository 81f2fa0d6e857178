// Code page 437 as the PC shows it: every code, 0 to 31 and 127 included, has
// a glyph, and each glyph maps back to its code.
#pragma once

#include <cstdint>

namespace pc {

// The Unicode character that code page 437 code `code` shows.
char32_t cp437_to_unicode(std::uint8_t code);

// The code page 437 code of a Unicode character, or -1 when there is none.
int unicode_to_cp437(char32_t character);

}  // namespace pc
