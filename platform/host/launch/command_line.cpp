#include "host/launch/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/launch/put.h"

namespace host::launch {
namespace {

bool put_usage(int fd, const CommandLine& line) {
  return put(fd, {"usage: ", line.program, " [-h | --help | --version]"}) &&
         (line.operand == nullptr || put(fd, {" [", line.operand, "]"})) && put(fd, {"\n"});
}

// The end of a run that only wrote to standard output: a failed write is said
// on standard error and ends it with 1.
Request end(const CommandLine& line, bool written) {
  if (written)
    return {.exit_code = 0};
  put(STDERR_FILENO,
      {line.program, ": cannot write to standard output: ", std::strerror(errno), "\n"});
  return {.exit_code = 1};
}

Request refuse(const CommandLine& line, const char* what, const char* arg) {
  put(STDERR_FILENO, {line.program, ": ", what, " '", arg, "'\n"});
  put_usage(STDERR_FILENO, line);
  return {.exit_code = exit_usage};
}

}  // namespace

Request read_command_line(const CommandLine& line, int argc, const char* const* argv) {
  Request request{.run = true};
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool option = !options_ended && arg[0] == '-' && arg[1] != '\0';
    if (option && std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (option && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
      return end(line, put_usage(STDOUT_FILENO, line) && put(STDOUT_FILENO, {"\n", line.help}));
    } else if (option && std::strcmp(arg, "--version") == 0) {
      return end(line,
                 put(STDOUT_FILENO, {line.program, " (" LITPACK_NAME ") " LITPACK_VERSION "\n"}));
    } else if (option) {
      return refuse(line, "unknown option", arg);
    } else if (line.operand != nullptr && request.operand == nullptr) {
      request.operand = arg;
    } else {
      return refuse(line, "unexpected argument", arg);
    }
  }
  return request;
}

}  // namespace host::launch
