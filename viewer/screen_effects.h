// The small effects around the viewer's main work: the cursor shapes, the
// keyboard flush, the title flashes, the press-any-key line and the credits.
#pragma once

namespace viewer {

void cursor_off();
void cursor_on();
void flush_keyboard();
void show_intro();
void press_any_key();
void show_credits();

}  // namespace viewer
