// The one seam between the emulated PC and the world. Everything the programs
// do that takes time, takes keys, makes sound, shows the screen or ends the
// run comes through here. Three hosts stand behind it and are chosen at link
// time: the terminal host (the programs), the web host (the programs in a
// browser) and the scripted host (the tests).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// Shows the screen and lets `ms` milliseconds pass, taking keys that arrive
// meanwhile into the BIOS keyboard buffer. 0 shows the screen and returns.
void delay(std::uint32_t ms);

// Shows the screen and takes keys that have arrived, without waiting: the
// programs call it before every test for a waiting key.
void poll_input();

// Shows the screen and waits until the BIOS keyboard buffer holds a key.
void wait_for_input();

// The DAC was loaded: shows the new palette for as long as a block write took
// on a PC of the time, so that even a fade with no step delay is seen.
void palette_written();

// The PC speaker: a tone at `hz` on, and off.
void sound(std::uint16_t hz);
void no_sound();

// A line (without its line end) that the user must see although standard
// output did not bring it to the screen: the runtime error's, when standard
// output is a file, a pipe or another device. It is shown once the run is
// over, beside standard output, which gets no more than the program wrote.
void report(std::string_view line);

// Ends the run with the exit code; the screen stays as the program left it.
[[noreturn]] void terminate(int exit_code);

// What the viewer's standard output is: the console itself (its bytes go to
// the emulated console device), another character device, or a file or pipe.
enum class StdoutKind { console, device, file };
StdoutKind stdout_kind();

// Writes bytes to standard output when it is not the console. Answers the
// count written, which is short on a full disk, or a negative DOS error code.
long write_stdout(std::span<const std::uint8_t> bytes);

}  // namespace host
