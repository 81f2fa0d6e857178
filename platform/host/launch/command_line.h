// The programs' command line, read before the terminal is touched: --help and
// --version, and one operand for a program that takes it. Anything else is
// refused with a one-line error and the usage. Without arguments the program
// runs as it always has.
#pragma once

namespace host::launch {

inline constexpr int exit_usage = 2;

struct CommandLine {
  const char* program;  // the name in messages and in --version
  const char* operand;  // the operand's name in the usage, e.g. "DIR"; nullptr when none is taken
  const char* help;     // what --help shows below the usage line
};

// What main() does next: run the program with `operand` (nullptr when none
// was given), or end at once with `exit_code`.
struct Request {
  bool run = false;
  int exit_code = 0;
  const char* operand = nullptr;
};

Request read_command_line(const CommandLine& line, int argc, const char* const* argv);

}  // namespace host::launch
