// Where the viewer finds its pack. The run's current directory becomes the
// pack's, so the pieces are found by their bare names.
#pragma once

namespace host::launch {

// The pack directory could not be used; the error line on standard error says why.
inline constexpr int exit_no_pack = 1;

// Enters `named` when the command line gave a directory. Else stays where the
// current directory `holds_pack`, or enters the pack installed with the
// program, which must hold it. False, after a one-line error on standard
// error, when the chosen directory cannot be used.
bool enter_pack_directory(const char* program, const char* named, bool (*holds_pack)());

}  // namespace host::launch
