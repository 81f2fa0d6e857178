// The terminal host: the emulated PC shown in the user's terminal and typed on
// from it. A program's main() hands its entry routine to run(), which powers
// the PC on, takes the terminal, runs the program and gives the terminal back.
#pragma once

#include "host/launch/command_line.h"

namespace host::tty {

// What the terminal shows once the program has ended.
enum class EndScreen {
  keep,     // the program's last screen stays, the shell's prompt below where the cursor was left
  restore,  // the user's screen comes back as it was before the start
};

// Runs `entry` until it ends the program, as the command line asks: on the
// terminal, or as a BBS door; answers the exit code for main(). Without a
// terminal, or with a drop file that will not do, it says so in one line on
// standard error and answers 1.
int run(void (*entry)(), EndScreen end_screen, const launch::Request& request = {});

}  // namespace host::tty
