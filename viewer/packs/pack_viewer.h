// The viewer on another pack than the built-in one: no prompt and no title,
// which are the built-in pack's; its own menu faded in, the pack's list, and
// the credits.
#pragma once

namespace viewer::packs {

// The program on the pack that pack::open_pack opened. Sets its state to its
// load-time values first; ends through end_program.
[[noreturn]] void run_pack_viewer();

// The run of a list in the viewer's own menu: `prepare` fills what the menu
// shows and draws it while the palette is black, the menu fades in, `loop`
// runs until ESC, and the credits end the run.
[[noreturn]] void run_in_own_menu(void (*prepare)(), void (*loop)());

}  // namespace viewer::packs
