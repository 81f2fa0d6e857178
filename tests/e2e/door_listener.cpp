// A BBS's part in a door run, for the tests: listens on 127.0.0.1, takes one
// telnet call, writes a DOOR32.SYS that names the call's socket, and runs the
// door with it as a BBS does; then says how the door ended.
//
//   door_listener [--stdio] [--emulation N] [--wait-ms MS] DIR MINUTES program args...
//
// DIR gets `port` (the port listened on, once listening), `DOOR32.SYS` and,
// once the door has ended, `ended`: its exit status (128 + n after signal n),
// the CPU milliseconds it used, and the time it ended (nanoseconds of the
// realtime clock). The door gets its arguments with "--door DIR/DOOR32.SYS".
// With --stdio the call is the door's standard input and output, the drop
// file's comm type 0, as some BBSes hand a door its caller; the emulation
// is 1 (ANSI) unless given; the call is waited for MS milliseconds (a minute
// unless given).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool write_file(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr)
    return false;
  const bool written = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

int fail(const char* what) {
  std::perror(what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool stdio = false;
  const char* emulation = "1";
  int wait_ms = 60'000;  // for the call: the harness passes its own, scaled
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--stdio") == 0)
      stdio = true;
    else if (std::strcmp(argv[first], "--emulation") == 0 && first + 1 < argc)
      emulation = argv[++first];
    else if (std::strcmp(argv[first], "--wait-ms") == 0 && first + 1 < argc)
      wait_ms = std::atoi(argv[++first]);
  }
  if (argc - first < 3) {
    std::fprintf(
        stderr,
        "usage: door_listener [--stdio] [--emulation N] [--wait-ms MS] DIR MINUTES program...\n");
    return 2;
  }
  const std::string dir = argv[first];
  const char* const minutes = argv[first + 1];
  char** const program = argv + first + 2;
  const int program_args = argc - first - 2;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail("door_listener: listen");
  if (!write_file(dir + "/port", std::to_string(ntohs(address.sin_port)) + "\n"))
    return fail("door_listener: port file");
  pollfd call{listener, POLLIN, 0};
  if (poll(&call, 1, wait_ms) != 1)
    return fail("door_listener: no call in time");
  const int caller = accept(listener, nullptr, nullptr);  // inherited by the door
  if (caller < 0)
    return fail("door_listener: accept");
  close(listener);
  const std::string drop_file = dir + "/DOOR32.SYS";
  const std::string lines[] = {stdio ? "0" : "2",
                               stdio ? "0" : std::to_string(caller),
                               "38400",
                               "Morvane Test BBS",
                               "1",
                               "Mara Quill",
                               "Nightjar",
                               "100",
                               minutes,
                               emulation,
                               "1"};
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  if (!write_file(drop_file, text))
    return fail("door_listener: DOOR32.SYS");

  const pid_t door = fork();
  if (door == 0) {
    if (stdio && (dup2(caller, STDIN_FILENO) < 0 || dup2(caller, STDOUT_FILENO) < 0))
      _exit(126);
    std::vector<char*> args(program, program + program_args);
    args.push_back(const_cast<char*>("--door"));
    args.push_back(const_cast<char*>(drop_file.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(caller);  // the call ends when the door ends
  int status = 0;
  rusage usage{};
  if (door < 0 || wait4(door, &status, 0, &usage) != door)
    return fail("door_listener: the door");
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int exit_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  const long cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
  const long long ended_ns = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
  return write_file(dir + "/ended", std::to_string(exit_status) + " " + std::to_string(cpu_ms) +
                                        " " + std::to_string(ended_ns) + "\n")
             ? 0
             : 2;
}
