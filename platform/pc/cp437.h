// Code page 437 as the PC shows it: every code, 0 to 31 and 127 included, has
// a glyph, and each glyph maps back to its code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// The Unicode character that code page 437 code `code` shows.
char32_t cp437_to_unicode(std::uint8_t code);

// The glyph of a code as UTF-8: one to three bytes, `length` of them count.
struct Utf8Glyph {
  char bytes[3];
  std::uint8_t length;

  std::string_view text() const& { return {bytes, length}; }
  std::string_view text() const&& = delete;  // the view would outlive the bytes
};

// The glyph that code page 437 code `code` shows, as UTF-8.
Utf8Glyph cp437_to_utf8(std::uint8_t code);

// The character of UTF-8 text that starts at `index`, with `index` moved past
// it; none, and `index` kept, for a malformed or cut sequence.
std::optional<char32_t> next_utf8_character(std::string_view text, std::size_t& index);

// Whether code `code` draws nothing but its background: 00h, 20h and FFh.
bool cp437_blank(std::uint8_t code);

// The code page 437 code of a Unicode character, or -1 when there is none.
int unicode_to_cp437(char32_t character);

}  // namespace pc
