#include "host/tty/session/standard_output.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/host.h"

namespace host::tty {

// Standard output is the console when it is this session's controlling
// terminal, which /dev/tty stands for.
StdoutKind classify_standard_output() {
  struct stat out {};
  if (fstat(STDOUT_FILENO, &out) != 0 || !S_ISCHR(out.st_mode))
    return StdoutKind::file;
  if (isatty(STDOUT_FILENO) && tcgetsid(STDOUT_FILENO) == getsid(0))
    return StdoutKind::console;
  return StdoutKind::device;
}

}  // namespace host::tty

namespace host {

long write_stdout(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    // A full disk or a size limit is a short count, as DOS reports it; any
    // other failure is an error code.
    if (n == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
      return static_cast<long>(done);
    if (done > 0)
      return static_cast<long>(done);
    if (errno == EBADF)
      return -6;  // invalid handle
    return -5;    // access denied
  }
  return static_cast<long>(done);
}

}  // namespace host
