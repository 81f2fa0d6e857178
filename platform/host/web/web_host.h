// The web host: the emulated PC in a WebAssembly module on a page. The
// program runs on the page's own thread; each delay and each wait for a key
// suspends it (Asyncify saves its stack), so the page stays live and an idle
// program costs nothing. A program's main() hands its entry routine to run().
#pragma once

namespace host::web {

// Powers the PC on and runs `entry` with `directory` of the module's file
// system (made when missing) as the current one, until it ends the program.
[[noreturn]] void run(void (*entry)(), const char* directory);

}  // namespace host::web
