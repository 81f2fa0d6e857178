/*
 * Runs a private sshd on the loopback address for tests and builds the ssh command line that
 * reaches it. Starting makes a temporary directory, fills it with keys, an authorized_keys file
 * and a configuration, then forks the server and polls its port until a connection succeeds. The
 * directory path, port and child pid are kept in the object, so the command line can name the same
 * user key and the destructor can undo the setup. A command line is therefore useful only after a
 * successful start.
 */
#include "ssh_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "loopback.h"

namespace litpack_test {
namespace {

constexpr const char* server_path = "/usr/sbin/sshd";
constexpr const char* client_path = "/usr/bin/ssh";
constexpr const char* keygen_path = "/usr/bin/ssh-keygen";

double clock_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A port no one listens on now, as the system hands one out.
int free_port() {
  // Binding to port 0 makes the kernel choose the port, and getsockname reads back its choice. The
  // result is 0 if any of the calls fails.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0)
    close(fd);
  return port;
}

bool takes_connections(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = loopback(port);
  const bool taken =
      fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0)
    close(fd);
  return taken;
}

bool make_key(const std::string& path) {
  // The empty passphrase keeps ssh-keygen, and later ssh, from stopping to ask for one.
  const std::string command = std::string(keygen_path) + " -q -t ed25519 -N '' -f '" + path + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace

SshServer::~SshServer() {
  // The guard matters because kill with a pid of -1 would signal every process this user may
  // signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    const std::string command = "rm -rf '" + dir_ + "'";
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "ssh_server: %s is left behind\n", dir_.c_str());
  }
}

bool SshServer::installed() {
  return access(server_path, X_OK) == 0 && access(client_path, X_OK) == 0 &&
         access(keygen_path, X_OK) == 0;
}

bool SshServer::start(double timeout_s) {
  char dir[] = "/tmp/litpack-sshd-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    problem_ = "cannot make a temporary directory";
    return false;
  }
  // Stored before any later step can fail, so that the destructor removes the directory after a
  // failed start too.
  dir_ = dir;
  if (!make_key(dir_ + "/host_key") || !make_key(dir_ + "/user_key")) {
    problem_ = "ssh-keygen failed";
    return false;
  }
  // The user's key is the one key the server takes.
  std::ifstream user_key(dir_ + "/user_key.pub");
  std::ofstream(dir_ + "/authorized_keys") << user_key.rdbuf();
  chmod((dir_ + "/authorized_keys").c_str(), 0600);
  // Run as root, the server separates its privileges in the directory
  // Debian's own service makes at its start.
  if (geteuid() == 0)
    mkdir("/run/sshd", 0755);
  port_ = free_port();
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the server is forked.
  std::ofstream(dir_ + "/sshd_config") << "ListenAddress 127.0.0.1\n"
                                       << "Port " << port_ << "\n"
                                       << "HostKey " << dir_ << "/host_key\n"
                                       << "AuthorizedKeysFile " << dir_ << "/authorized_keys\n"
                                       << "PidFile none\n"
                                       << "UsePAM no\n"
                                       << "StrictModes no\n"
                                       << "PasswordAuthentication no\n"
                                       << "KbdInteractiveAuthentication no\n"
                                       << "PermitRootLogin prohibit-password\n"
                                       << "PrintMotd no\n"
                                       << "PrintLastLog no\n";
  const std::string config = dir_ + "/sshd_config";
  const std::string log = dir_ + "/sshd.log";
  pid_ = fork();
  if (pid_ == 0) {
    // In the foreground, so that this process ends it.
    execl(server_path, server_path, "-D", "-f", config.c_str(), "-E", log.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent, whose loop then finds the child ended.
    _exit(127);
  }
  if (pid_ < 0) {
    problem_ = "cannot start sshd";
    return false;
  }
  const double deadline = clock_s() + timeout_s;
  while (!takes_connections(port_)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so its pid is forgotten lest the destructor signal an
      // unrelated process.
      pid_ = -1;
      std::ifstream in(log);
      problem_ = "sshd ended: " + std::string(std::istreambuf_iterator<char>(in), {});
      return false;
    }
    if (clock_s() > deadline) {
      problem_ = "sshd took no connection in time";
      return false;
    }
    usleep(10'000);
  }
  return true;
}

std::string SshServer::client_command(const std::string& remote, int port) const {
  // Single quotes keep the local shell from expanding anything in the remote command. A quote
  // inside closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (const char c : remote)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return std::string(client_path) + " -F /dev/null -tt -q -e none -i '" + dir_ + "/user_key' -p " +
         std::to_string(port) + " -o BatchMode=yes -o StrictHostKeyChecking=no" +
         " -o UserKnownHostsFile='" + dir_ + "/known_hosts' 127.0.0.1 " + quoted;
}

}  // namespace litpack_test
