// The programs' command line, read before the terminal is touched: --help and
// --version, the options of a run (as a BBS door, the terminal's character
// set, an idle limit, for the viewer the pace of a piece, and for the form
// generator where its files go), and one
// operand for a program that takes it. Anything else is refused with a
// one-line error and the usage. Without arguments the program runs as it
// always has.
#pragma once

namespace host::launch {

inline constexpr int exit_usage = 2;

struct CommandLine {
  const char* program;  // the name in messages and in --version
  const char* operand;  // the operand's name in the usage, e.g. "DIR"; nullptr when none is taken
  const char* help;     // what --help shows below the usage line
  bool applications;    // takes --applications DIR, where the files it writes go
  bool baud = false;    // takes --baud RATE, the pace a piece comes in at
};

// What the terminal reads: as it says of itself, or as the user says.
enum class CharsetChoice { terminal, cp437, utf8 };

// --baud RATE: 0 (at once), or a modem's bits a second in this range.
inline constexpr unsigned slowest_baud = 300;
inline constexpr unsigned fastest_baud = 115200;

// The idle limit of a door when none is given, in minutes.
inline constexpr unsigned default_door_idle_minutes = 5;

// What main() does next: run the program with what the command line gave, or
// end at once with `exit_code`.
struct Request {
  bool run = false;
  int exit_code = 0;
  const char* operand = nullptr;
  const char* door_file = nullptr;  // --door FILE: the drop file of a BBS door
  CharsetChoice charset = CharsetChoice::terminal;
  int idle_minutes = -1;               // --idle MINUTES, 0 for none; -1 when not given
  int most_minutes = -1;               // --time MINUTES, a door's longest stay; -1 when not given
  const char* applications = nullptr;  // --applications DIR
  long baud = -1;                      // --baud RATE in bits a second, 0 at once; -1 when not given
};

Request read_command_line(const CommandLine& line, int argc, const char* const* argv);

}  // namespace host::launch
