#include "host/tty/user_messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "host/launch/put.h"
#include "host/tty/terminal_device.h"

namespace host::tty {
namespace {

char report[128];
std::size_t report_length = 0;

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

void say_cannot_place_cursor(const char* term) {
  say(STDERR_FILENO, {"needs a terminal that can place the cursor, and TERM=", term, " cannot"});
}

void keep_report(std::string_view line) {
  report_length = line.size() < sizeof report - 1 ? line.size() : sizeof report - 1;
  std::memcpy(report, line.data(), report_length);
  report[report_length] = '\0';
}

void say_kept_report() {
  if (report_length == 0)
    return;
  const bool stderr_is_stdout = same_file(STDERR_FILENO, STDOUT_FILENO);
  say(stderr_is_stdout ? terminal_fd() : STDERR_FILENO, {report});
}

}  // namespace host::tty
