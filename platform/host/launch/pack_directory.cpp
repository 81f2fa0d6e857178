#include "host/launch/pack_directory.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/launch/put.h"

namespace host::launch {
namespace {

// Where the installed pack lies: LITPACK_INSTALLED_PACK as it is when it is
// absolute, else from the directory of the running program, so that a pack
// unpacked under any root is found.
bool installed_pack(char (&path)[PATH_MAX]) {
  const char* const pack = LITPACK_INSTALLED_PACK;
  if (pack[0] == '/')
    return std::snprintf(path, sizeof path, "%s", pack) < static_cast<int>(sizeof path);
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return false;
  path[length] = '\0';
  char* const slash = std::strrchr(path, '/');
  if (slash == nullptr)
    return false;
  const std::size_t room = sizeof path - static_cast<std::size_t>(slash + 1 - path);
  return std::snprintf(slash + 1, room, "%s", pack) < static_cast<int>(room);
}

}  // namespace

bool enter_named_directory(const char* program, const char* what, const char* dir) {
  if (::chdir(dir) == 0)
    return true;
  put(STDERR_FILENO,
      {program, ": cannot use the ", what, " directory ", dir, ": ", std::strerror(errno), "\n"});
  return false;
}

bool enter_pack_directory(const char* program, const char* named, bool (*holds_pack)()) {
  if (named != nullptr)
    return enter_named_directory(program, "pack", named);
  if (holds_pack())
    return true;
  char path[PATH_MAX];
  if (!installed_pack(path)) {
    put(STDERR_FILENO,
        {program, ": no pack in the current directory, and no way to find the installed one\n"});
    return false;
  }
  const bool entered = ::chdir(path) == 0;
  const char* const why = entered ? "" : std::strerror(errno);
  if (entered && holds_pack())
    return true;
  put(STDERR_FILENO, {program, ": no pack in the current directory, nor in ", path,
                      entered ? "" : ": ", why, "\n"});
  return false;
}

}  // namespace host::launch
