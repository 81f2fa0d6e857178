#include "host/launch/command_line.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/launch/decimal.h"
#include "host/launch/put.h"

namespace host::launch {
namespace {

bool put_usage(int fd, const CommandLine& line) {
  return put(fd, {"usage: ", line.program, " [-h | --help | --version] [OPTION]..."}) &&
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

// The value of option `name` in `argv[i]`: after its '=', or the next
// argument, `i` then moved on to it; nullptr when `argv[i]` is not the
// option, and `missing` set when it is but has no value.
const char* option_value(const char* name, int argc, const char* const* argv, int& i,
                         bool& missing) {
  const std::size_t length = std::strlen(name);
  if (std::strncmp(argv[i], name, length) != 0)
    return nullptr;
  if (argv[i][length] == '=')
    return argv[i] + length + 1;
  if (argv[i][length] != '\0')
    return nullptr;
  if (i + 1 < argc)
    return argv[++i];
  missing = true;
  return nullptr;
}

bool read_charset(const char* value, CharsetChoice& charset) {
  if (strcasecmp(value, "cp437") == 0)
    charset = CharsetChoice::cp437;
  else if (strcasecmp(value, "utf-8") == 0 || strcasecmp(value, "utf8") == 0)
    charset = CharsetChoice::utf8;
  else
    return false;
  return true;
}

// Whole minutes, up to a day.
bool read_minutes(const char* value, int& minutes) {
  constexpr unsigned longest = 24 * 60;
  unsigned read = 0;
  if (!read_decimal(value, longest, read))
    return false;
  minutes = static_cast<int>(read);
  return true;
}

bool read_baud(const char* value, long& baud) {
  unsigned read = 0;
  if (!read_decimal(value, fastest_baud, read) || (read != 0 && read < slowest_baud))
    return false;
  baud = read;
  return true;
}

// Takes the option of a run at `argv[i]`; false when it is none, with
// `refusal` set when it is one but its value will not do.
bool read_run_option(const CommandLine& line, int argc, const char* const* argv, int& i,
                     Request& request, Request& refusal) {
  bool missing = false;
  const char* const option = argv[i];
  if (const char* file = option_value("--door", argc, argv, i, missing)) {
    request.door_file = file;
  } else if (const char* set = option_value("--charset", argc, argv, i, missing)) {
    if (!read_charset(set, request.charset))
      refusal = refuse(line, "unknown character set", set);
  } else if (const char* minutes = option_value("--idle", argc, argv, i, missing)) {
    if (!read_minutes(minutes, request.idle_minutes))
      refusal = refuse(line, "idle limit not in minutes from 0 to 1440", minutes);
  } else if (const char* rate =
                 line.baud ? option_value("--baud", argc, argv, i, missing) : nullptr) {
    if (!read_baud(rate, request.baud))
      refusal = refuse(line, "rate not 0 or bits a second from 300 to 115200", rate);
  } else if (const char* most = option_value("--time", argc, argv, i, missing)) {
    if (!read_minutes(most, request.most_minutes) || request.most_minutes == 0)
      refusal = refuse(line, "time limit not in minutes from 1 to 1440", most);
  } else if (const char* dir = line.applications
                                   ? option_value("--applications", argc, argv, i, missing)
                                   : nullptr) {
    request.applications = dir;
  } else if (missing) {
    refusal = refuse(line, "a value is missing after", option);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Request read_command_line(const CommandLine& line, int argc, const char* const* argv) {
  Request request{.run = true};
  Request refusal{};
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool option = !options_ended && arg[0] == '-' && arg[1] != '\0';
    if (option && std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (option && read_run_option(line, argc, argv, i, request, refusal)) {
      if (refusal.exit_code != 0)
        return refusal;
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
