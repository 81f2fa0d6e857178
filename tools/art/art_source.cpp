#include "art_source.h"

#include <array>
#include <cstdio>
#include <optional>

#include "pc/cp437.h"

namespace art {
namespace {

std::string place(std::string_view name, int line) {
  return std::string(name) + ":" + std::to_string(line) + ": ";
}

// Splits on LF, dropping one CR before it, so files edited anywhere read alike.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::optional<std::uint8_t> hex_byte(std::string_view digits) {
  if (digits.size() != 2)
    return std::nullopt;
  unsigned value = 0;
  for (char digit : digits) {
    value <<= 4;
    if (digit >= '0' && digit <= '9') {
      value |= static_cast<unsigned>(digit - '0');
    } else if (digit >= 'A' && digit <= 'F') {
      value |= static_cast<unsigned>(digit - 'A' + 10);
    } else if (digit >= 'a' && digit <= 'f') {
      value |= static_cast<unsigned>(digit - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return static_cast<std::uint8_t>(value);
}

bool ignorable(std::string_view line) {
  return line.empty() || line.front() == '#' || line.find_first_not_of(' ') == line.npos;
}

}  // namespace

Screen blank_screen() {
  Screen screen{};
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column)
      screen.set(row, column, ' ', blank_attribute);
  }
  return screen;
}

SourceResult read_source(std::string_view text, std::string_view name) {
  SourceResult result{blank_screen(), {}};
  const std::vector<std::string_view> lines = split_lines(text);
  // A space in the colour grid is a blank cell's light grey on black.
  std::array<std::optional<std::uint8_t>, 128> palette{};
  palette[' '] = blank_attribute;

  std::size_t index = 0;
  for (; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    const int number = static_cast<int>(index) + 1;
    if (line == "glyphs")
      break;
    if (ignorable(line))
      continue;
    // colour <letter> <hex attribute> [what it is]
    if (line.substr(0, 7) == "colour " && line.size() >= 11 && line[8] == ' ') {
      const unsigned char letter = static_cast<unsigned char>(line[7]);
      const std::optional<std::uint8_t> value = hex_byte(line.substr(9, 2));
      const bool ends = line.size() == 11 || line[11] == ' ';
      if (letter > ' ' && letter < 127 && value && ends) {
        if (palette[letter]) {
          result.errors.push_back(place(name, number) + "colour letter '" +
                                  std::string(1, static_cast<char>(letter)) + "' is defined twice");
        }
        palette[letter] = *value;
        continue;
      }
    }
    result.errors.push_back(place(name, number) +
                            "expected \"colour <letter> <two hex digits>\", a comment or "
                            "\"glyphs\"");
  }
  if (index >= lines.size()) {
    result.errors.push_back(place(name, static_cast<int>(lines.size())) + "no \"glyphs\" grid");
    return result;
  }

  // The glyph grid, then the "colours" line, then the colour grid.
  const std::size_t glyph_start = index + 1;
  const std::size_t colour_mark = glyph_start + rows;
  const std::size_t colour_start = colour_mark + 1;
  if (lines.size() < colour_start + rows) {
    result.errors.push_back(place(name, static_cast<int>(lines.size())) +
                            "the file ends before 25 glyph lines, \"colours\" and 25 colour "
                            "lines");
    return result;
  }
  if (lines[colour_mark] != "colours") {
    result.errors.push_back(place(name, static_cast<int>(colour_mark) + 1) +
                            "expected \"colours\" after 25 glyph lines");
    return result;
  }
  for (std::size_t extra = colour_start + rows; extra < lines.size(); ++extra) {
    if (!ignorable(lines[extra])) {
      result.errors.push_back(place(name, static_cast<int>(extra) + 1) +
                              "text after the colour grid");
    }
  }

  std::uint8_t glyphs[rows][columns];
  for (int row = 1; row <= rows; ++row) {
    const std::size_t line_index = glyph_start + static_cast<std::size_t>(row) - 1;
    const std::string_view line = lines[line_index];
    const int number = static_cast<int>(line_index) + 1;
    int column = 0;
    for (auto& cell : glyphs[row - 1])
      cell = ' ';
    for (std::size_t at = 0; at < line.size();) {
      const std::optional<char32_t> character = pc::next_utf8_character(line, at);
      if (!character) {
        result.errors.push_back(place(name, number) + "not UTF-8");
        break;
      }
      ++column;
      if (column > columns) {
        result.errors.push_back(place(name, number) + "more than 80 glyphs");
        break;
      }
      const int code = pc::unicode_to_cp437(*character);
      if (code < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*character));
        result.errors.push_back(place(name, number) + "column " + std::to_string(column) + ": " +
                                hex + " has no code page 437 glyph");
        continue;
      }
      glyphs[row - 1][column - 1] = static_cast<std::uint8_t>(code);
    }
  }

  for (int row = 1; row <= rows; ++row) {
    const std::size_t line_index = colour_start + static_cast<std::size_t>(row) - 1;
    const std::string_view line = lines[line_index];
    const int number = static_cast<int>(line_index) + 1;
    if (line.size() > static_cast<std::size_t>(columns)) {
      result.errors.push_back(place(name, number) + "more than 80 colour letters");
    }
    for (int column = 1; column <= columns; ++column) {
      const std::size_t at = static_cast<std::size_t>(column) - 1;
      const unsigned char letter = at < line.size() ? static_cast<unsigned char>(line[at]) : ' ';
      std::uint8_t attribute = blank_attribute;
      if (letter < palette.size() && palette[letter]) {
        attribute = *palette[letter];
      } else {
        result.errors.push_back(place(name, number) + "column " + std::to_string(column) +
                                ": colour letter '" + std::string(1, static_cast<char>(letter)) +
                                "' is not in the palette");
      }
      result.screen.set(row, column, glyphs[row - 1][column - 1], attribute);
    }
  }
  return result;
}

std::string preview(const Screen& screen) {
  static constexpr std::uint32_t colours[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  std::string out;
  const auto colour = [&](int base, std::uint32_t rgb) {
    out += "\033[" + std::to_string(base) + ";2;" + std::to_string(rgb >> 16) + ";" +
           std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF) + "m";
  };
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const std::uint8_t attribute = screen.attribute(row, column);
      colour(38, colours[attribute & 0x0F]);
      colour(48, colours[(attribute >> 4) & 0x07]);
      const pc::Utf8Glyph glyph = pc::cp437_to_utf8(screen.glyph(row, column));
      out += glyph.text();
    }
    out += "\033[0m\n";
  }
  return out;
}

}  // namespace art
