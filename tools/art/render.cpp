/*
 * Plays a stream through the emulated PC's console and compares the screen it leaves with the
 * picture. The machine is shared state, so each render starts it afresh and copies its text buffer
 * out at the end, which keeps one result intact while the next is drawn. The check draws the
 * stream twice, once on a fresh console and once after other output, and gathers the differences
 * as messages.
 */
#include "render.h"

#include <cstring>

#include "host/scripted/scripted_host.h"
#include "pc/ansi_console.h"
#include "pc/byte_view.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace art {
namespace {

void write(std::string_view bytes) {
  pc::ansi_console_write(pc::bytes_of(bytes));
}

// One message for the first cell of each row where the two screens differ.
void compare(std::vector<std::string>& errors, const std::string& who, const Screen& wanted,
             const Screen& got, bool drawn_cells_only) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      // Cells that both screens leave undrawn are passed over when drawn_cells_only is set; a cell
      // drawn on just one side still counts.
      const bool differs = drawn_cells_only
                               ? (drawn(wanted, row, column) || drawn(got, row, column)) &&
                                     (wanted.glyph(row, column) != got.glyph(row, column) ||
                                      wanted.attribute(row, column) != got.attribute(row, column))
                               : wanted.glyph(row, column) != got.glyph(row, column) ||
                                     wanted.attribute(row, column) != got.attribute(row, column);
      if (differs) {
        errors.push_back(who + ", row " + std::to_string(row) + ", column " +
                         std::to_string(column) + ": the stream draws glyph " +
                         std::to_string(got.glyph(row, column)) + " in " +
                         hex(got.attribute(row, column)) + " where the picture has glyph " +
                         std::to_string(wanted.glyph(row, column)) + " in " +
                         hex(wanted.attribute(row, column)));
        break;
      }
    }
  }
}

}  // namespace

Screen render(const std::vector<std::string>& pieces, std::string_view before) {
  // The scripted host takes the console's bell, so a stray BEL costs no time.
  host::scripted::reset();
  pc::power_on();
  write(before);
  for (const std::string& piece : pieces)
    write(piece);
  Screen screen{};
  std::memcpy(screen.cells, pc::machine().text_buffer, screen_bytes);
  // The machine counts the cursor from 0 and Screen from 1, so machine row 11 becomes row 12.
  screen.cursor_row = pc::machine().cursor_row + 1;
  screen.cursor_column = pc::machine().cursor_column + 1;
  return screen;
}

std::vector<std::string> check_rendering(const MenuRules& rules, const Screen& picture,
                                         const std::vector<std::string>& pieces) {
  std::vector<std::string> errors;
  const Screen clean = render(pieces);
  compare(errors, rules.name, picture, clean, false);
  // The comparison above looks at cells only; the cursor is judged here, on the rendered screen.
  for (std::string& error : check_menu_screen(rules, clean))
    errors.push_back(std::move(error));
  // Blinking bright yellow on blue, and the cursor somewhere else.
  const Screen after_colour = render(pieces, "\033[5;1;33;44m\033[12;40H");
  // The stream opens by setting just the background before it erases, so erased cells can keep the
  // earlier blinking bright yellow, 0x8E. Blank cells are therefore left out.
  compare(errors, std::string(rules.name) + " after a coloured piece", picture, after_colour, true);
  return errors;
}

}  // namespace art
