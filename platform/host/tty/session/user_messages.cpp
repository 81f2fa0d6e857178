#include "host/tty/session/user_messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/launch/put.h"

namespace host::tty {
namespace {

void say(int fd, std::initializer_list<const char*> texts) {
  host::launch::put(fd, {program_invocation_short_name, ": "});
  host::launch::put(fd, texts);
  host::launch::put(fd, {"\n"});
}

bool same_file(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

void say_no_terminal() {
  say(STDERR_FILENO, {"needs a terminal, and /dev/tty cannot be opened"});
}

void say_cannot_take_terminal(int error) {
  say(STDERR_FILENO, {"cannot take the terminal: ", std::strerror(error)});
}

void say_cannot_place_cursor(const char* term) {
  say(STDERR_FILENO, {"needs a terminal that can place the cursor, and TERM=", term, " cannot"});
}

void say_needs_ansi(const TerminalDevice& device) {
  write_all(device.fd, "This door needs an ANSI terminal.\r\n");
  say(STDERR_FILENO,
      {"the caller's terminal is plain ASCII (emulation 0), and the door needs ANSI"});
}

void say_caller_stalled(const TerminalDevice& device, int seconds) {
  if (same_file(STDERR_FILENO, device.fd))
    return;
  char number[16];
  std::snprintf(number, sizeof number, "%d", seconds);
  say(STDERR_FILENO,
      {"the caller has read nothing for ", number, " seconds: the call is taken as dropped"});
}

void keep_report(KeptReport& report, std::string_view line) {
  report.length = line.size() < sizeof report.line - 1 ? line.size() : sizeof report.line - 1;
  std::memcpy(report.line, line.data(), report.length);
  report.line[report.length] = '\0';
}

void say_kept_report(const KeptReport& report, const TerminalDevice& device) {
  if (report.length == 0)
    return;
  const bool stderr_is_stdout = same_file(STDERR_FILENO, STDOUT_FILENO);
  say(stderr_is_stdout ? device.fd : STDERR_FILENO, {report.line});
}

}  // namespace host::tty
