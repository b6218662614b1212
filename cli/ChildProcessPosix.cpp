// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "cli/ChildProcess.h"

extern char** environ;

namespace {

// Pipes are made and children spawned one at a time, so that no child of another thread
// inherits a pipe before it is marked close-on-exec: its end would stay open in that child, and
// this child's output would never reach its end.
std::mutex spawning;

bool closeOnExecPipe(int (&ends)[2]) {
  if (::pipe(ends) != 0) return false;
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

void closeBoth(int (&ends)[2]) {
  ::close(ends[0]);
  ::close(ends[1]);
}

// Reads both streams to their ends, whichever the child fills first.
void drain(int outFd, int errFd, ChildRun& run) {
  pollfd watched[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        watched[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& words) {
  ChildRun run;
  if (words.empty()) {
    run.startError = "no command";
    return run;
  }
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  pid_t child = -1;
  int spawned = 0;
  {
    std::lock_guard lock(spawning);
    if (!closeOnExecPipe(outPipe)) {
      run.startError = std::strerror(errno);
      return run;
    }
    if (!closeOnExecPipe(errPipe)) {
      run.startError = std::strerror(errno);
      closeBoth(outPipe);
      return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
  }
  if (spawned != 0) {
    run.startError = words[0] + ": " + std::strerror(spawned);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return run;
  }
  run.started = true;
  drain(outPipe[0], errPipe[0], run);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string ownExecutable() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

void useBinaryMode(std::FILE* stream) {
  (void)stream;
}  // POSIX streams change no bytes
