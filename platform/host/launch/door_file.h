// The drop file a BBS writes for its doors, DOOR32.SYS: one item a line, of
// which the door needs how it reaches its caller, how long the caller may
// stay, and whether the caller's terminal takes ANSI. Read before the
// terminal is touched; a file that is not one is said in one line.
#pragma once

#include <cstddef>

namespace host::launch {

inline constexpr int exit_bad_door_file = 1;

enum class CommType { local, telnet };

struct DoorFile {
  CommType comm_type;
  int handle;  // the caller's socket, for telnet
  unsigned minutes_left;
  bool ansi;  // false when the caller's terminal is plain ASCII
};

// What is wrong with a drop file, as the end of an error line.
struct DoorFileError {
  char text[160];
};

// Reads the drop file at `path`, a regular file; false, with `error` saying
// why, when it cannot be read, is not a DOOR32.SYS, or asks for what this
// door does not serve (a serial port). Comm type 2 with a handle that is no
// open socket is taken as comm type 0 when `caller_on_standard_io`.
bool read_door_file(const char* path, bool caller_on_standard_io, DoorFile& door,
                    DoorFileError& error);

// Whether standard input and output are each a terminal or a socket, as a
// caller's are.
bool caller_on_standard_io();

// The same for main(), with the error said in one line on standard error.
bool read_door_file(const char* program, const char* path, DoorFile& door);

}  // namespace host::launch
