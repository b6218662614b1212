// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/SshServer.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/Ser2netSite.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* Server = "/usr/sbin/sshd";
constexpr const char* Client = "/usr/bin/ssh";
constexpr const char* KeyMaker = "/usr/bin/ssh-keygen";

bool makeKey(const std::string& path) {
  const std::string command =
      std::string(KeyMaker) + " -q -t ed25519 -N '' -f '" + path + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Reads the server's standard error until it says it listens; false when it ends or stays
// silent for 20 s.
bool listening(int fd) {
  std::string said;
  pollfd watched{fd, POLLIN, 0};
  while (said.find("Server listening") == std::string::npos) {
    if (::poll(&watched, 1, 20000) <= 0) return false;
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    said.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

}  // namespace

SshServer::SshServer(std::string folder) : folder(std::move(folder)) {}

SshServer::~SshServer() {
  if (server > 0) {
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
  }
  if (serverLog >= 0) ::close(serverLog);
}

bool SshServer::fail(const std::string& why) {
  reason = why;
  return false;
}

bool SshServer::start() {
  for (const char* program : {Server, Client, KeyMaker}) {
    if (::access(program, X_OK) != 0) return fail(std::string(program) + " is not installed");
  }
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr) return fail("the test's user has no name");
  // As root the server wants its privilege separation folder.
  if (::getuid() == 0) fs::create_directories("/run/sshd");
  fs::create_directories(folder);
  if (!makeKey(folder + "/host_key") || !makeKey(folder + "/client_key"))
    return fail("ssh-keygen made no key");
  fs::copy_file(folder + "/client_key.pub", folder + "/authorized_keys");
  port = freeLoopbackPort();
  std::ofstream(folder + "/sshd_config")
      << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << folder
      << "/host_key\nAuthorizedKeysFile " << folder << "/authorized_keys\nPidFile " << folder
      << "/sshd.pid\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
         "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n";

  int errPipe[2];
  if (::pipe(errPipe) != 0) return fail("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  const std::string config = folder + "/sshd_config";
  const char* argv[] = {Server, "-D", "-e", "-f", config.c_str(), nullptr};
  const int spawned =
      posix_spawn(&server, Server, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errPipe[1]);
  serverLog = errPipe[0];
  const bool ready = spawned == 0 && listening(serverLog);
  if (spawned != 0) server = -1;
  if (!ready)
    return fail("sshd did not start with its own configuration (run as " +
                std::string(user->pw_name) + ")");
  return true;
}

std::string SshServer::clientCommand() const {
  const passwd* user = ::getpwuid(::getuid());
  return std::string(Client) + " -o BatchMode=yes -o StrictHostKeyChecking=no" +
         " -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -i " + folder + "/client_key -p " +
         std::to_string(port) + " " + user->pw_name + "@127.0.0.1";
}
