// Standard output of the terminal host when it is a file, a device or a pipe:
// the count written, a short count where DOS gives one (a full disk, a size
// limit), and a DOS error code for the rest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "host/host.h"

namespace {

const std::uint8_t text[] = "twenty-five bytes of text";
constexpr std::size_t text_size = sizeof text - 1;

// Runs `write` with standard output redirected to `fd` (or closed when -1),
// and puts standard output back.
long with_stdout(int fd, const std::function<long()>& write) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  if (fd >= 0)
    dup2(fd, STDOUT_FILENO);
  else
    close(STDOUT_FILENO);
  const long result = write();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return result;
}

long write_text() {
  return host::write_stdout({text, text_size});
}

std::string temporary_file() {
  char name[] = "/tmp/litpack-stdout-XXXXXX";
  const int fd = mkstemp(name);
  close(fd);
  return name;
}

TEST(TtyStdout, FileGetsEveryByte) {
  const std::string name = temporary_file();
  const int fd = open(name.c_str(), O_WRONLY | O_TRUNC);
  EXPECT_EQ(with_stdout(fd, write_text), static_cast<long>(text_size));
  close(fd);
  FILE* f = std::fopen(name.c_str(), "rb");
  char back[64] = {};
  EXPECT_EQ(std::fread(back, 1, sizeof back, f), text_size);
  std::fclose(f);
  EXPECT_STREQ(back, reinterpret_cast<const char*>(text));
  unlink(name.c_str());
}

TEST(TtyStdout, FullDiskIsAShortCount) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(with_stdout(fd, write_text), 0);
  close(fd);
}

TEST(TtyStdout, SizeLimitIsAShortCountNotAKill) {
  const std::string name = temporary_file();
  const int fd = open(name.c_str(), O_WRONLY | O_TRUNC);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit limit = saved;
  limit.rlim_cur = 10;
  setrlimit(RLIMIT_FSIZE, &limit);
  const long written = with_stdout(fd, write_text);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(written, 10);
  close(fd);
  unlink(name.c_str());
}

TEST(TtyStdout, OtherFailuresAreDosErrorCodes) {
  EXPECT_EQ(with_stdout(-1, write_text), -6);  // no standard output: invalid handle
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  EXPECT_EQ(with_stdout(pipe_fds[1], write_text), -5);  // nobody reads: access denied
  sigaction(SIGPIPE, &old, nullptr);
  close(pipe_fds[1]);
}

}  // namespace
