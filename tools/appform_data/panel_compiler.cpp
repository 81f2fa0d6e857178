#include "panel_compiler.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "pc/cp437.h"

namespace appform_data_tool {
namespace {

constexpr int columns = 80;
constexpr int text_first_column = 10;
constexpr int text_last_column = 70;
constexpr std::uint8_t margin_attribute = 15;
constexpr std::uint8_t frame_attribute = 9;
constexpr std::uint8_t text_attribute = 3;

struct PanelShape {
  const char* name;
  int rows;
};
// The driver draws each panel from a fixed row, so their heights are fixed.
constexpr PanelShape shapes[] = {
    {"thank_you", 10}, {"upload", 13}, {"write_error", 10}, {"no_applications", 7}};

// Settings shown between double quotes on a panel.
const std::set<std::string> quoted_settings = {"system_password", "new_user_password",
                                               "shared_account_password"};

std::string at(std::string_view file, int line) {
  return std::string(file) + ":" + std::to_string(line);
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Splits into lines without their CR LF or LF.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A line that says something: not blank, not a comment.
struct SourceLine {
  std::string_view text;     // as written
  std::string_view content;  // without the spaces around it
  std::string where;         // "file:line"
};

std::vector<SourceLine> meaningful_lines(std::string_view text, std::string_view file) {
  std::vector<SourceLine> lines;
  int number = 0;
  for (std::string_view line : lines_of(text)) {
    ++number;
    const std::string_view content = trim(line);
    if (content.empty() || content.front() == '#')
      continue;
    lines.push_back({line, content, at(file, number)});
  }
  return lines;
}

// UTF-8 to code page 437; a character the PC cannot show is refused.
std::string to_cp437(std::string_view text, const std::string& where) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> character = pc::next_utf8_character(text, i);
    if (!character)
      throw CompileError(where + ": not valid UTF-8");
    const char32_t code = *character;
    if (code < 32 || code == 127) {
      throw CompileError(where + ": control characters would break the panel's frame");
    }
    const int cp = pc::unicode_to_cp437(code);
    if (cp < 0)
      throw CompileError(where + ": a character that code page 437 does not hold");
    out.push_back(static_cast<char>(cp));
  }
  return out;
}

void check_setting(const std::string& key, const std::string& value, const std::string& where) {
  const std::string here = where + ": " + key;
  if (value.empty())
    throw CompileError(here + ": the value is empty");
  if (key.ends_with("_initials")) {
    const bool letters = value.size() == 2 && std::all_of(value.begin(), value.end(), [](char c) {
                           return c >= 'A' && c <= 'Z';
                         });
    if (!letters)
      throw CompileError(here + ": initials are two capital letters A to Z");
  }
  if (quoted_settings.contains(key) && value.find('"') != std::string::npos) {
    throw CompileError(here + ": a double quote would end the quotes the panel puts around it");
  }
}

struct Piece {
  std::string text;               // code page 437
  std::vector<std::string> keys;  // settings used
};

// Replaces every {key} by its setting.
Piece expand(std::string_view text, const Settings& settings, const std::string& where) {
  Piece piece;
  std::string raw;
  while (!text.empty()) {
    const auto open = text.find('{');
    if (open == std::string_view::npos) {
      raw += text;
      break;
    }
    raw += text.substr(0, open);
    const auto close = text.find('}', open);
    if (close == std::string_view::npos)
      throw CompileError(where + ": \"{\" without \"}\"");
    const std::string key(text.substr(open + 1, close - open - 1));
    const auto found = settings.find(key);
    if (found == settings.end())
      throw CompileError(where + ": no setting named \"" + key + "\"");
    piece.text += to_cp437(raw, where);
    raw.clear();
    piece.text += found->second.value;
    piece.keys.push_back(key);
    text.remove_prefix(close + 1);
  }
  piece.text += to_cp437(raw, where);
  return piece;
}

int parse_number(std::string_view text, const std::string& where, const char* what) {
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw CompileError(where + ": " + what + " must be a number");
  }
  return std::stoi(std::string(text));
}

void put(Panel& panel, int row, int column, std::uint8_t character, std::uint8_t attribute) {
  const auto at_cell = static_cast<std::size_t>((row * columns + column - 1) * 2);
  panel.cells[at_cell] = character;
  panel.cells[at_cell + 1] = attribute;
}

// The frame and blank text rows of a panel; rows counted from 0 here.
Panel framed_panel(const PanelShape& shape) {
  Panel panel{shape.name, shape.rows, std::vector<std::uint8_t>(shape.rows * columns * 2)};
  const int last = shape.rows - 1;
  for (int row = 0; row <= last; ++row) {
    for (int column = 1; column <= columns; ++column) {
      std::uint8_t character = ' ';
      std::uint8_t attribute = margin_attribute;
      const bool edge = row == 0 || row == last;
      if (column == 9 || column == 71) {
        attribute = frame_attribute;
        if (row == 0) {
          character = column == 9 ? 201 : 187;
        } else if (row == last) {
          character = column == 9 ? 200 : 188;
        } else {
          character = row == 1 || row == last - 1 ? 186 : 179;
        }
      } else if (column > 9 && column < 71) {
        if (edge) {
          attribute = frame_attribute;
          character = column <= 12 || column >= 68 ? 205 : 196;
        } else {
          attribute = text_attribute;
        }
      }
      put(panel, row, column, character, attribute);
    }
  }
  return panel;
}

}  // namespace

const std::vector<std::string>& setting_keys() {
  static const std::vector<std::string> keys = {"staff_1_initials",
                                                "staff_1_handle",
                                                "staff_2_initials",
                                                "staff_2_handle",
                                                "staff_3_initials",
                                                "staff_3_handle",
                                                "board_name",
                                                "board_phone",
                                                "system_password",
                                                "new_user_password",
                                                "shared_account_password"};
  return keys;
}

Settings parse_settings(std::string_view text, std::string_view file) {
  Settings settings;
  for (const auto& [line, content, where] : meaningful_lines(text, file)) {
    const auto equals = content.find('=');
    if (equals == std::string_view::npos)
      throw CompileError(where + ": expected \"key = value\"");
    const std::string key(trim(content.substr(0, equals)));
    const auto& keys = setting_keys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      throw CompileError(where + ": " + key + ": not a panel setting");
    }
    if (settings.contains(key)) {
      throw CompileError(where + ": " + key + ": given twice (first at " + settings[key].place +
                         ")");
    }
    const std::string value = to_cp437(trim(content.substr(equals + 1)), where + ": " + key);
    check_setting(key, value, where);
    settings[key] = Setting{value, where};
  }
  for (const std::string& key : setting_keys()) {
    if (!settings.contains(key))
      throw CompileError(std::string(file) + ": " + key + ": missing");
  }
  return settings;
}

std::vector<Panel> compile_panels(std::string_view text, std::string_view file,
                                  const Settings& settings) {
  std::vector<Panel> panels;
  std::vector<std::set<int>> rows_used;
  for (const auto& [line, content, where] : meaningful_lines(text, file)) {
    if (content.starts_with("panel ")) {
      const std::string_view rest = trim(content.substr(6));
      const auto space = rest.find(' ');
      const std::string name(rest.substr(0, space));
      const auto shape = std::find_if(std::begin(shapes), std::end(shapes),
                                      [&](const PanelShape& s) { return name == s.name; });
      if (shape == std::end(shapes))
        throw CompileError(where + ": no panel named " + name);
      if (std::any_of(panels.begin(), panels.end(),
                      [&](const Panel& p) { return p.name == name; })) {
        throw CompileError(where + ": panel " + name + " given twice");
      }
      const int rows = parse_number(space == std::string_view::npos ? "" : trim(rest.substr(space)),
                                    where, "the panel's row count");
      if (rows != shape->rows) {
        throw CompileError(where + ": panel " + name + " must have " + std::to_string(shape->rows) +
                           " rows, the rows it is drawn over");
      }
      panels.push_back(framed_panel(*shape));
      rows_used.emplace_back();
      continue;
    }
    if (panels.empty())
      throw CompileError(where + ": text before the first \"panel\" line");
    Panel& panel = panels.back();
    // "<text row> <column> <text>": the text is everything after one space.
    const auto first_space = line.find(' ');
    const auto second_space =
        first_space == std::string_view::npos ? first_space : line.find(' ', first_space + 1);
    if (second_space == std::string_view::npos) {
      throw CompileError(where + ": expected \"<text row> <column> <text>\"");
    }
    const int text_row = parse_number(line.substr(0, first_space), where, "the text row");
    const int column = parse_number(line.substr(first_space + 1, second_space - first_space - 1),
                                    where, "the column");
    const std::string row_place =
        where + ": panel " + panel.name + " text row " + std::to_string(text_row);
    if (text_row < 1 || text_row > panel.rows - 2) {
      throw CompileError(row_place + ": the panel has text rows 1 to " +
                         std::to_string(panel.rows - 2));
    }
    if (!rows_used.back().insert(text_row).second) {
      throw CompileError(row_place + ": given twice");
    }
    if (column < text_first_column || column > text_last_column) {
      throw CompileError(row_place + ": text starts in columns 10 to 70, not " +
                         std::to_string(column));
    }
    const Piece piece = expand(line.substr(second_space + 1), settings, row_place);
    const int last_column = column + static_cast<int>(piece.text.size()) - 1;
    if (last_column > text_last_column) {
      std::string culprits;
      for (const std::string& key : piece.keys) {
        culprits += (culprits.empty() ? "" : ", ") + key + " (" + settings.at(key).place + ")";
      }
      const int room = text_last_column - column + 1;
      throw CompileError((culprits.empty() ? row_place : "setting " + culprits + ": " + row_place) +
                         ": the row holds " + std::to_string(room) + " characters from column " +
                         std::to_string(column) + " to the frame in column 71, the text needs " +
                         std::to_string(piece.text.size()));
    }
    for (std::size_t i = 0; i < piece.text.size(); ++i) {
      put(panel, text_row, column + static_cast<int>(i), static_cast<std::uint8_t>(piece.text[i]),
          text_attribute);
    }
  }
  for (const PanelShape& shape : shapes) {
    if (std::none_of(panels.begin(), panels.end(),
                     [&](const Panel& p) { return p.name == shape.name; })) {
      throw CompileError(std::string(file) + ": panel " + shape.name + " is missing");
    }
  }
  std::vector<Panel> ordered;
  for (const PanelShape& shape : shapes) {
    ordered.push_back(*std::find_if(panels.begin(), panels.end(),
                                    [&](const Panel& p) { return p.name == shape.name; }));
  }
  return ordered;
}

std::string panel_source(const std::vector<Panel>& panels) {
  std::string out =
      "// Generated from the closing panels' source and the panel settings file.\n"
      "#include \"closing_panels.h\"\n\nnamespace appform_data {\n";
  for (const Panel& panel : panels) {
    const std::size_t count = panel.cells.size();
    out += "\nconst std::uint8_t " + panel.name + "_panel[2 + " + std::to_string(count) + "] = {\n";
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(count & 0xFF),
                                       static_cast<std::uint8_t>(count >> 8)};
    bytes.insert(bytes.end(), panel.cells.begin(), panel.cells.end());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char number[8];
      std::snprintf(number, sizeof number, "%u,", bytes[i]);
      out += (i % 20 == 0 ? "    " : " ") + std::string(number);
      if (i % 20 == 19 || i + 1 == bytes.size())
        out += "\n";
    }
    out += "};\n";
  }
  out += "\n}  // namespace appform_data\n";
  return out;
}

}  // namespace appform_data_tool
