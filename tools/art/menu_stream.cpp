#include "menu_stream.h"

#include <algorithm>
#include <optional>

namespace art {
namespace {

// ANSI colour numbers run red before blue; the PC's run blue before red. The
// map is its own inverse.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Token {
  std::string bytes;
  bool row_position;
};

bool allowed(const MenuRules& rules, int parameter) {
  return std::find(rules.colour_parameters.begin(), rules.colour_parameters.end(), parameter) !=
         rules.colour_parameters.end();
}

// The parameters that take the driver from `from` to `to`, built on top of
// `from` (or on a reset when `reset`). nullopt when `from` cannot get there
// without a reset or the design lacks a parameter.
std::optional<std::vector<int>> colour_steps(const MenuRules& rules, int from, int to, bool reset) {
  std::vector<int> steps;
  if (reset) {
    steps.push_back(0);
    from = blank_attribute;
  }
  if ((from & 0x88) & ~(to & 0x88))
    return std::nullopt;  // bright or blink would stay on
  if ((to & 0x80) && !(from & 0x80))
    steps.push_back(5);
  if ((to & 0x08) && !(from & 0x08))
    steps.push_back(1);
  if ((to & 0x07) != (from & 0x07))
    steps.push_back(30 + ansi_colour[to & 0x07]);
  if (((to >> 4) & 0x07) != ((from >> 4) & 0x07))
    steps.push_back(40 + ansi_colour[(to >> 4) & 7]);
  for (int step : steps) {
    if (!allowed(rules, step))
      return std::nullopt;
  }
  return steps;
}

std::string sgr(const std::vector<int>& steps) {
  std::string bytes = "\033[";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0)
      bytes += ';';
    bytes += std::to_string(steps[i]);
  }
  return bytes + "m";
}

// The shortest colour change, or nullopt when the design cannot show `to`.
// `from` is -1 while the driver's colour is not known: what a piece of text
// shown before the menu left behind is not ours to rely on.
std::optional<std::string> colour_change(const MenuRules& rules, int from, int to) {
  std::optional<std::vector<int>> steps;
  if (from >= 0)
    steps = colour_steps(rules, from, to, false);
  const std::optional<std::vector<int>> after_reset = colour_steps(rules, from, to, true);
  if (after_reset && (!steps || sgr(*after_reset).size() < sgr(*steps).size())) {
    steps = after_reset;
  }
  if (!steps)
    return std::nullopt;
  return sgr(*steps);
}

std::vector<std::string> cut(const std::vector<Token>& tokens) {
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    // A cut before a mid-row token needs room for the save marker.
    const bool marker_after = i + 1 < tokens.size() && !tokens[i + 1].row_position;
    const std::size_t needed = piece.size() + token.bytes.size() + (marker_after ? 3 : 0);
    if (!piece.empty() && needed > max_piece_bytes) {
      if (token.row_position) {
        pieces.push_back(piece);
        piece.clear();
      } else {
        pieces.push_back(piece + "\033[s");
        piece = "\033[u";
      }
    }
    piece += token.bytes;
  }
  if (!piece.empty())
    pieces.push_back(piece);
  return pieces;
}

}  // namespace

StreamResult compile_menu(const Screen& picture, const MenuRules& rules) {
  StreamResult result;
  std::vector<Token> tokens{{"\033[40m", false}, {"\033[2J", false}};
  int colour = -1;
  for (int row = 2; row <= 22; ++row) {
    tokens.push_back({"\033[" + std::to_string(row) + ";1H", true});
    int last = columns;
    while (last >= 1 && picture.blank(row, last))
      --last;
    for (int column = 1; column <= last;) {
      if (picture.blank(row, column)) {
        int run = 0;
        while (picture.blank(row, column + run))
          ++run;
        column += run;
        // Up to three spaces are cheaper than a forward move, where the
        // driver's colour is already the blank one.
        if (colour == blank_attribute && run < 4) {
          tokens.push_back({std::string(static_cast<std::size_t>(run), ' '), false});
          continue;
        }
        while (run > 0) {
          const int step = std::min(run, max_forward);
          tokens.push_back({"\033[" + std::to_string(step) + "C", false});
          run -= step;
        }
        continue;
      }
      const int wanted = picture.attribute(row, column);
      if (wanted != colour) {
        const std::optional<std::string> change = colour_change(rules, colour, wanted);
        if (!change) {
          result.errors.push_back(std::string(rules.name) + ", row " + std::to_string(row) +
                                  ", column " + std::to_string(column) + ": colour " + hex(wanted) +
                                  " is outside the design's repertoire");
          ++column;
          continue;
        }
        tokens.push_back({*change, false});
        colour = wanted;
      }
      tokens.push_back({std::string(1, static_cast<char>(picture.glyph(row, column))), false});
      ++column;
    }
  }
  tokens.push_back({"\033[0m", false});
  result.pieces = cut(tokens);
  return result;
}

}  // namespace art
