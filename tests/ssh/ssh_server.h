// Debian's OpenSSH server on 127.0.0.1, for a run over ssh as a reader
// reaches the programs: started as the current user on a free port, with
// host and user keys made for it in a temporary directory and its own
// configuration there, so nothing of the system's ssh is read or changed.
#pragma once

#include <sys/types.h>

#include <string>

namespace litpack_test {

class SshServer {
 public:
  SshServer() = default;
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Whether the machine has the server and the client.
  static bool installed();

  // Starts the server and waits until it takes connections, for up to
  // `timeout_s`; answers false, with `problem` said, where it cannot.
  bool start(double timeout_s = 20);
  const std::string& problem() const { return problem_; }

  // The port it listens on.
  int port() const { return port_; }

  // The command line that runs `remote` (a shell command) through the
  // server, reached on `port` (a link's to it), on a terminal of its own
  // (ssh -tt), as sh would read it.
  std::string client_command(const std::string& remote, int port) const;

 private:
  std::string dir_;
  std::string problem_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace litpack_test
