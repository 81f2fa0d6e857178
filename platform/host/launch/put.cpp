#include "host/launch/put.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::launch {

bool put(int fd, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
      const ssize_t written = ::write(fd, text, left);
      if (written < 0 && errno == EINTR)
        continue;
      if (written <= 0)
        return false;
      text += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  return true;
}

}  // namespace host::launch
