// Turns a menu picture into its ANSI stream, cut into pieces.
#pragma once

#include <string>
#include <vector>

#include "art_rules.h"
#include "art_source.h"

namespace art {

struct StreamResult {
  std::vector<std::string> pieces;
  // Cells the design's repertoire cannot draw, one message each.
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// Rows 2 to 22 are written, each from its own row position; blank cells are
// skipped, colours change with the fewest SGR bytes the repertoire allows,
// and the stream is cut into pieces of at most 75 bytes.
StreamResult compile_menu(const Screen& picture, const MenuRules& rules);

}  // namespace art
