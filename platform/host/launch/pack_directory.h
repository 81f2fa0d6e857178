// Where the viewer finds its pack, and the form generator puts its files:
// the run's current directory becomes that directory, so the files are found
// by their bare names.
#pragma once

namespace host::launch {

// The pack directory could not be used; the error line on standard error says why.
inline constexpr int exit_no_pack = 1;

// Enters `named` when the command line gave a directory. Else stays where the
// current directory `holds_pack`, or enters the pack installed with the
// program, which must hold it. False, after a one-line error on standard
// error, when the chosen directory cannot be used.
bool enter_pack_directory(const char* program, const char* named, bool (*holds_pack)());

// Enters `dir`, the directory the command line named for `what` (such as
// "applications"); false after a one-line error on standard error, for
// main() to end with exit_no_directory.
inline constexpr int exit_no_directory = 1;
bool enter_named_directory(const char* program, const char* what, const char* dir);

}  // namespace host::launch
