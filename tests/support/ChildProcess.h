// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Another program, run with its standard input and output on pipes to the test.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& arguments) {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input = toChild[1];
    output = fromChild[0];
  }
  ~ChildProcess() {
    closeInput();
    if (pid > 0 && !waited) {
      kill(pid, SIGKILL);
      wait();
    }
    if (output >= 0) ::close(output);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid > 0; }

  // What it wrote up to and including the first line that is exactly line, or all it wrote
  // before it ended or stayed quiet for timeoutMs.
  std::string readThroughLine(const std::string& line, int timeoutMs = 15000) {
    std::string got;
    while (readByte(got, timeoutMs)) {
      if (got.back() != '\n') continue;
      const size_t end = got.size() - 1;
      const size_t before = end == 0 ? std::string::npos : got.rfind('\n', end - 1);
      const size_t start = before == std::string::npos ? 0 : before + 1;
      if (got.compare(start, end - start, line) == 0) break;
    }
    return got;
  }
  // All it writes until it ends (or stays quiet for timeoutMs).
  std::string readAll(int timeoutMs = 30000) {
    std::string got;
    while (readByte(got, timeoutMs)) {
    }
    return got;
  }

  // Closing its input tells it to end.
  void closeInput() {
    if (input >= 0) ::close(input);
    input = -1;
  }
  // Its exit code; -1 when it did not exit by itself, also when it had not ended 30 s on (it is
  // then killed, so that a hung child fails the test instead of stopping it).
  int wait() {
    if (pid <= 0 || waited) return exitCode;
    int status = 0;
    pid_t ended = 0;
    for (int round = 0; round < 3000 && ended == 0; ++round) {
      ended = waitpid(pid, &status, WNOHANG);
      if (ended == 0) usleep(10000);
    }
    if (ended == 0) {
      kill(pid, SIGKILL);
      ended = waitpid(pid, &status, 0);
    }
    waited = true;
    exitCode = ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode;
  }

 private:
  bool readByte(std::string& got, int timeoutMs) const {
    pollfd watched{output, POLLIN, 0};
    char c;
    if (poll(&watched, 1, timeoutMs) != 1 || ::read(output, &c, 1) != 1) return false;
    got += c;
    return true;
  }

  pid_t pid = -1;
  int input = -1;
  int output = -1;
  bool waited = false;
  int exitCode = -1;
};
