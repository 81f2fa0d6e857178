// The screen as a window over the piece's canvas: which rows and columns it
// shows, moved by the reader's keys, and the marks that say more of a wide
// piece lies to the left or right.
#pragma once

#include <cstdint>

namespace viewer::reader {

struct CanvasWindow {
  int top = 0;   // the canvas row at the screen's top
  int left = 0;  // the canvas column at the screen's left
};

// The window's lowest top: the piece's last rows on the screen's last row.
int last_top();
// Shows the canvas through the window on the PC's screen.
void show_window(const CanvasWindow& window);
// The window moved as a key asks (Up, Down, PgUp, PgDn, Home, End, Left,
// Right, keypad too); false for any other key.
bool move_window(CanvasWindow& window, std::uint16_t key);

}  // namespace viewer::reader
