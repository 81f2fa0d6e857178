#include "psf_font.h"

#include <optional>
#include <string_view>

#include "pc/cp437.h"

namespace glyphs {
namespace {

struct Reader {
  const std::vector<std::uint8_t>& bytes;
  std::size_t at = 0;

  bool has(std::size_t count) const { return at <= bytes.size() && bytes.size() - at >= count; }
  std::uint32_t u16(std::size_t offset) const {
    return static_cast<std::uint32_t>(bytes[offset] | bytes[offset + 1] << 8);
  }
  std::uint32_t u32(std::size_t offset) const { return u16(offset) | u16(offset + 2) << 16; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

struct Layout {
  std::size_t glyph_count;
  std::size_t glyphs_at;
  std::size_t bytes_per_glyph;
  std::size_t table_at;
  bool wide_table;  // version 1: UCS-2 entries; version 2: UTF-8
};

std::string layout_of(const Reader& r, Layout& out) {
  if (r.has(4) && r.bytes[0] == 0x36 && r.bytes[1] == 0x04) {
    const std::uint8_t mode = r.bytes[2];
    if (r.bytes[3] != glyph_height)
      return "glyphs are not 16 lines high";
    if ((mode & 0x02) == 0)
      return "the font has no Unicode table";
    out = {(mode & 0x01) != 0 ? 512u : 256u, 4, glyph_height, 0, true};
  } else if (r.has(32) && r.u32(0) == 0x864AB572u) {
    const std::uint32_t header = r.u32(8), flags = r.u32(12), count = r.u32(16),
                        per_glyph = r.u32(20), height = r.u32(24), width = r.u32(28);
    if (height != glyph_height || width != glyph_width || per_glyph != glyph_height)
      return "glyphs are not 8x16";
    if ((flags & 1) == 0)
      return "the font has no Unicode table";
    if (count == 0 || count > 65536)
      return "the glyph count is out of range";
    out = {count, header, per_glyph, 0, false};
  } else {
    return "not a PSF font";
  }
  out.table_at = out.glyphs_at + out.glyph_count * out.bytes_per_glyph;
  if (out.table_at > r.bytes.size())
    return "the glyphs end past the file";
  return {};
}

// Each glyph's entry lists the characters it stands for, then sequences
// (after 0xFFFE or 0xFE), ended by 0xFFFF or 0xFF. Sequences are passed over.
std::string read_table(Reader& r, const Layout& layout, PsfFont& font) {
  for (std::size_t glyph = 0; glyph < layout.glyph_count; ++glyph) {
    Glyph shape{};
    for (int line = 0; line < glyph_height; ++line)
      shape[line] = r.bytes[layout.glyphs_at + glyph * layout.bytes_per_glyph + line];
    bool in_sequence = false;
    for (;;) {
      char32_t c;
      if (layout.wide_table) {
        if (!r.has(2))
          return "the Unicode table ends early";
        c = r.u16(r.at);
        r.at += 2;
        if (c == 0xFFFF)
          break;
        if (c == 0xFFFE) {
          in_sequence = true;
          continue;
        }
      } else {
        if (!r.has(1))
          return "the Unicode table ends early";
        if (r.bytes[r.at] == 0xFF) {
          ++r.at;
          break;
        }
        if (r.bytes[r.at] == 0xFE) {
          ++r.at;
          in_sequence = true;
          continue;
        }
        const std::optional<char32_t> character = pc::next_utf8_character(r.text(), r.at);
        if (!character)
          return "the Unicode table holds broken UTF-8";
        c = *character;
      }
      if (!in_sequence)
        font.by_character.emplace(c, shape);  // the first glyph named for a character wins
    }
  }
  return {};
}

}  // namespace

std::string read_psf(const std::vector<std::uint8_t>& bytes, PsfFont& font) {
  Reader r{bytes};
  Layout layout{};
  std::string error = layout_of(r, layout);
  if (!error.empty())
    return error;
  r.at = layout.table_at;
  return read_table(r, layout, font);
}

}  // namespace glyphs
