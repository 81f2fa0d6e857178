// The viewer on a folder of packs: the list of its packs first, in the
// viewer's own menu; Enter opens a pack's list, ESC there comes back to the
// packs, ESC on the packs leaves through the credits.
#pragma once

#include <string_view>

namespace viewer::packs {

// Whether `folder` holds any pack of its own at its top, an archive.
bool holds_packs(const char* folder);

// The folder the run lists, and the name the menu shows it by; kept, not
// copied, for the whole run.
void set_packs_folder(const char* folder, const char* shown);

[[noreturn]] void run_packs_viewer();

}  // namespace viewer::packs
