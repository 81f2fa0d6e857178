// Loaded into a program under test (LD_PRELOAD): raises a signal just before
// the program's nth write to a regular file, so that a test can end a run at
// a chosen moment of a save, LITPACK_SIGNAL_AT_WRITE="signal:n"; or, for a
// door, drops its call there, as a caller hanging up would,
// LITPACK_DROP_AT_WRITE="n".
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int signal_number = -1;  // -1 until the setting is read, 0 without one
long at_write = 0;
long writes = 0;
bool drop = false;

void read_setting() {
  signal_number = 0;
  if (const char* setting = std::getenv("LITPACK_SIGNAL_AT_WRITE"))
    std::sscanf(setting, "%d:%ld", &signal_number, &at_write);
  if (const char* setting = std::getenv("LITPACK_DROP_AT_WRITE"))
    drop = std::sscanf(setting, "%ld", &at_write) == 1;
}

// Every socket the program has is its call.
void drop_calls() {
  for (int fd = 0; fd < 1024; ++fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
      shutdown(fd, SHUT_RDWR);
  }
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (signal_number < 0)
    read_setting();
  struct stat st;
  if ((signal_number > 0 || drop) && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ++writes == at_write) {
    if (drop)
      drop_calls();
    else
      raise(signal_number);
  }
  return real(fd, bytes, count);
}
