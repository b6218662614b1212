// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

// An OpenSSH server of the test's own on a loopback port: its own configuration, host key and
// one throw-away client key, run as the test's user; stopped by the destructor.
class SshServer {
 public:
  explicit SshServer(std::string folder);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Starts it and waits until it listens; false, with whyNot, where the machine does not allow
  // it (no sshd, no ssh client, no key, a configuration it refuses).
  bool start();
  const std::string& whyNot() const { return reason; }
  // The ssh command with its options that logs in to it, the remote command to follow.
  std::string clientCommand() const;

 private:
  bool fail(const std::string& why);

  std::string folder;
  std::string reason;
  int port = 0;
  pid_t server = -1;
  int serverLog = -1;  // its standard error, kept open so that its log lines have a reader
};
