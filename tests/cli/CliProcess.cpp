// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// Reads both descriptors to their end, whichever the child fills first; false when the child
// stayed silent too long without ending them.
bool drain(int outFd, int errFd, CliRun& run) {
  pollfd watched[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (poll(watched, 2, 20000) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        watched[i].fd = -1;  // end of file, or EIO once a terminal's last writer is gone
        --open;
      }
    }
  }
  return true;
}

}  // namespace

CliRun runCli(const std::vector<std::string>& arguments, StandardError standardError,
              const std::string& input) {
  CliRun run;
  int outPipe[2];
  int errRead = -1;
  int errWrite = -1;
  if (pipe(outPipe) != 0) return run;
  if (standardError == StandardError::Terminal) {
    if (openpty(&errRead, &errWrite, nullptr, nullptr, nullptr) != 0) return run;
  } else {
    int errPipe[2];
    if (pipe(errPipe) != 0) return run;
    errRead = errPipe[0];
    errWrite = errPipe[1];
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errWrite, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errRead);
  if (!input.empty())
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);

  std::vector<std::string> words{QUORVANE_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, QUORVANE_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errWrite);
  if (spawned == 0) {
    // A hung child fails the test, not the suite.
    if (!drain(outPipe[0], errRead, run)) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::close(outPipe[0]);
  ::close(errRead);
  return run;
}

CliRun runCliWithFileSizeLimit(const std::vector<std::string>& arguments, unsigned long bytes) {
  // The child inherits the limit and the ignored SIGXFSZ (which would otherwise kill it); this
  // process writes no file until both are back.
  rlimit kept{};
  getrlimit(RLIMIT_FSIZE, &kept);
  const rlimit limited{static_cast<rlim_t>(bytes), kept.rlim_max};
  struct sigaction ignore {};
  struct sigaction keptAction {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &keptAction);
  setrlimit(RLIMIT_FSIZE, &limited);
  CliRun run = runCli(arguments);
  setrlimit(RLIMIT_FSIZE, &kept);
  sigaction(SIGXFSZ, &keptAction, nullptr);
  return run;
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string fixture(const std::string& name) {
  return std::string(QUORVANE_CLI_DATA) + "/" + name;
}
