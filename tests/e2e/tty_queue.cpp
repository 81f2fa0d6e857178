// Prints how many bytes wait in a terminal's input queue, typed and not yet
// read by the program on it: the end-to-end tests' way to know that keys
// sent to a stopped program have reached its terminal.
// Usage: tty_queue /dev/pts/N
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tty_queue TTY\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK);
  int waiting = 0;
  if (fd < 0 || ioctl(fd, FIONREAD, &waiting) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%d\n", waiting);
  return 0;
}
