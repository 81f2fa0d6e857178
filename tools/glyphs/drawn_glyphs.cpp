#include "drawn_glyphs.h"

#include <sstream>

namespace glyphs {
namespace {

bool is_comment(const std::string& line) {
  return line.empty() || (line.size() >= 2 && line[0] == '#' && line[1] == ' ');
}

bool parse_code_point(const std::string& line, char32_t& c) {
  if (line.size() < 6 || line.compare(0, 2, "U+") != 0)
    return false;
  std::size_t end = 2;
  unsigned long value = 0;
  while (end < line.size() && end < 8 && std::isxdigit(static_cast<unsigned char>(line[end]))) {
    value = value * 16 + std::stoul(line.substr(end, 1), nullptr, 16);
    ++end;
  }
  if (end < 6 || (end < line.size() && line[end] != ' ') || value > 0x10FFFF)
    return false;
  c = static_cast<char32_t>(value);
  return true;
}

bool parse_pixels(const std::string& line, std::uint8_t& bits) {
  if (line.size() != glyph_width)
    return false;
  bits = 0;
  for (int x = 0; x < glyph_width; ++x) {
    if (line[x] == '#')
      bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
    else if (line[x] != '.')
      return false;
  }
  return true;
}

}  // namespace

std::string read_drawn_glyphs(const std::string& text, std::map<char32_t, Glyph>& out) {
  std::istringstream input(text);
  std::string line;
  int number = 0;
  while (std::getline(input, line)) {
    ++number;
    if (is_comment(line))
      continue;
    char32_t c = 0;
    if (!parse_code_point(line, c))
      return "line " + std::to_string(number) + ": expected U+ and a code point";
    Glyph glyph{};
    for (int y = 0; y < glyph_height; ++y) {
      ++number;
      if (!std::getline(input, line) || !parse_pixels(line, glyph[y]))
        return "line " + std::to_string(number) + ": expected 8 pixels of '#' and '.'";
    }
    if (!out.emplace(c, glyph).second)
      return "line " + std::to_string(number - glyph_height) + ": drawn twice";
  }
  return {};
}

}  // namespace glyphs
