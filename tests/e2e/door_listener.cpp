// A BBS's part in a door run, for the tests: listens on 127.0.0.1, takes one
// telnet call, writes a DOOR32.SYS that names the call's socket, and runs the
// door with it as a BBS does; then says how the door ended.
//
//   door_listener [--stdio] [--emulation N] [--wait-ms MS] [--caller KIND]
//                 DIR MINUTES program args...
//
// DIR gets `port` (the port listened on, once listening), `DOOR32.SYS` and,
// once the door has ended, `ended`: its exit status (128 + n after signal n),
// the CPU milliseconds it used, and the time it ended (nanoseconds of the
// realtime clock). The door gets its arguments with "--door DIR/DOOR32.SYS".
// With --stdio the call is the door's standard input and output, the drop
// file's comm type 0, as some BBSes hand a door its caller; the emulation
// is 1 (ANSI) unless given; the call is waited for MS milliseconds (a minute
// unless given).
//
// With --caller the listener plays the caller itself, and takes no call:
//   silent-socket  a caller who never reads, on a socket of small buffers
//   silent-pty     the same on a terminal of the BBS's own, the door's
//                  standard input, output and error, with comm type 2 and
//                  handle -1 as ENiGMA½ writes them
//   gone           a socket whose caller has hung up before the door starts
//   reset          a TCP call the caller has reset
//   listening      a socket that listens, no call on it
//   unconnected    a socket that was never connected
// and with --types TEXT the silent caller types TEXT once the door runs;
// with --keeps-typing TEXT it types TEXT again every second after, as a
// caller who types on without reading. DIR gets `door_pid` once the door runs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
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

int listening_socket(sockaddr_in& address) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  return listener;
}

// The caller's end of a link that the listener plays; `door_end` is the
// door's, and `caller_end` what the listener holds (-1 for none).
struct PlayedCaller {
  int door_end = -1;
  int caller_end = -1;
  bool on_pty = false;
};

bool play_caller(const std::string& kind, PlayedCaller& played) {
  if (kind == "silent-pty") {
    const winsize size{25, 80, 0, 0};
    played.on_pty = true;
    return openpty(&played.caller_end, &played.door_end, nullptr, nullptr, &size) == 0;
  }
  if (kind == "silent-socket" || kind == "gone") {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
      return false;
    const int small = 4096;
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    played.door_end = pair[0];
    played.caller_end = pair[1];
    if (kind == "gone") {
      close(played.caller_end);
      played.caller_end = -1;
    }
    return true;
  }
  sockaddr_in address{};
  if (kind == "unconnected") {
    played.door_end = socket(AF_INET, SOCK_STREAM, 0);
    return played.door_end >= 0;
  }
  const int listener = listening_socket(address);
  if (kind == "listening") {
    played.door_end = listener;
    return listener >= 0 && fcntl(listener, F_SETFD, 0) == 0;  // inherited by the door
  }
  if (kind != "reset" || listener < 0)
    return false;
  const int caller = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return false;
  played.door_end = accept(listener, nullptr, nullptr);
  const linger reset{1, 0};
  setsockopt(caller, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(caller);
  close(listener);
  return played.door_end >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool stdio = false;
  const char* caller_kind = nullptr;
  const char* typed = "";
  const char* keeps_typing = nullptr;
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
    else if (std::strcmp(argv[first], "--caller") == 0 && first + 1 < argc)
      caller_kind = argv[++first];
    else if (std::strcmp(argv[first], "--types") == 0 && first + 1 < argc)
      typed = argv[++first];
    else if (std::strcmp(argv[first], "--keeps-typing") == 0 && first + 1 < argc)
      keeps_typing = argv[++first];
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
  PlayedCaller played;
  int caller = -1;  // inherited by the door
  if (caller_kind != nullptr) {
    if (!play_caller(caller_kind, played))
      return fail("door_listener: the caller");
    caller = played.door_end;
  } else {
    sockaddr_in address{};
    const int listener = listening_socket(address);
    if (listener < 0)
      return fail("door_listener: listen");
    if (!write_file(dir + "/port", std::to_string(ntohs(address.sin_port)) + "\n"))
      return fail("door_listener: port file");
    pollfd call{listener, POLLIN, 0};
    if (poll(&call, 1, wait_ms) != 1)
      return fail("door_listener: no call in time");
    caller = accept(listener, nullptr, nullptr);
    if (caller < 0)
      return fail("door_listener: accept");
    close(listener);
  }
  const std::string drop_file = dir + "/DOOR32.SYS";
  const std::string handle = stdio ? "0" : played.on_pty ? "-1" : std::to_string(caller);
  const std::string lines[] = {
      stdio ? "0" : "2", handle, "38400", "Morvane Test BBS", "1", "Mara Quill",
      "Nightjar",        "100",  minutes, emulation,          "1"};
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  if (!write_file(drop_file, text))
    return fail("door_listener: DOOR32.SYS");

  const pid_t door = fork();
  if (door == 0) {
    if (played.on_pty && (setsid() < 0 || ioctl(caller, TIOCSCTTY, 0) != 0))
      _exit(126);
    if ((stdio || played.on_pty) &&
        (dup2(caller, STDIN_FILENO) < 0 || dup2(caller, STDOUT_FILENO) < 0))
      _exit(126);
    // As ENiGMA½ runs a door: standard error on its terminal too.
    if (played.on_pty && dup2(caller, STDERR_FILENO) < 0)
      _exit(126);
    std::vector<char*> args(program, program + program_args);
    args.push_back(const_cast<char*>("--door"));
    args.push_back(const_cast<char*>(drop_file.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(caller);  // the call ends when the door ends; a caller played holds its end
  if (door < 0 || !write_file(dir + "/door_pid", std::to_string(door) + "\n"))
    return fail("door_listener: the door");
  // A door gone while the caller types is no end of the listener (the
  // door's own SIGPIPE was left as it was).
  signal(SIGPIPE, SIG_IGN);
  if (played.caller_end >= 0) {
    // Typing never waits on a door that reads none of it.
    fcntl(played.caller_end, F_SETFL, fcntl(played.caller_end, F_GETFL) | O_NONBLOCK);
    if (write(played.caller_end, typed, std::strlen(typed)) < 0)
      return fail("door_listener: typing");
  }
  int status = 0;
  rusage usage{};
  pid_t ended = 0;
  while (keeps_typing != nullptr && (ended = wait4(door, &status, WNOHANG, &usage)) == 0) {
    sleep(1);
    const ssize_t ignored = write(played.caller_end, keeps_typing, std::strlen(keeps_typing));
    (void)ignored;
  }
  if (ended == 0)
    ended = wait4(door, &status, 0, &usage);
  if (ended != door)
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
