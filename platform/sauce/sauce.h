// The SAUCE record that art editors append to a piece: its title, author,
// group, date, the piece's width and its iCE colours flag. A record that
// contradicts its file is read only as far as it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sauce {

// The record is the file's last 128 bytes; a comment block of 64-byte lines
// may come before it, and an EOF byte (26) before both.
inline constexpr std::size_t record_size = 128;
inline constexpr std::size_t comment_line_size = 64;
inline constexpr std::uint8_t eof_byte = 26;
// A character width above this is taken as a lie (65535 and the like):
// no editor of text-mode art draws so wide.
inline constexpr std::uint16_t widest_character_width = 1024;

inline constexpr std::uint8_t data_type_character = 1;
inline constexpr std::uint8_t data_type_binary_text = 5;

struct SauceRecord {
  bool present = false;
  char title[36] = {};  // CP437 bytes, zero-terminated, trailing spaces and NULs cut
  char author[21] = {};
  char group[21] = {};
  char date[9] = {};  // CCYYMMDD as stored, or empty
  std::uint32_t file_size = 0;
  std::uint8_t data_type = 0;  // 1 character, 5 binary text, ...
  std::uint8_t file_type = 0;
  std::uint16_t width = 0;  // TInfo1 for character data, 2 x file_type for binary text; 0 when
                            // unknown or a lie
  std::uint16_t lines = 0;  // TInfo2, 0 when unknown
  std::uint8_t flags = 0;
  bool ice_colours = false;  // flags bit 0, where the data type has it
  char font[23] = {};
  std::uint8_t comment_lines = 0;   // only those that really fit in the file
  std::size_t comments_offset = 0;  // first comment line's offset (64 bytes each), when any
  std::size_t content_length = 0;   // the piece's bytes: before the EOF byte / COMNT / SAUCE
};

// Reads the record at the end of `file`; with none, `present` is false and
// `content_length` is the bytes before the first EOF byte (0x1A), or all of them.
SauceRecord read_sauce(std::span<const std::uint8_t> file);

}  // namespace sauce
