// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "cli/ChildProcess.h"
#include "cli/StartedChild.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Pipes are made and children spawned one at a time, so that no child of another thread
// inherits a pipe before it is marked close-on-exec: its end would stay open in that child, and
// this child's output would never reach its end. It also guards the list of running groups.
std::mutex spawning;
std::vector<pid_t> runningGroups;

constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
// After the first signal to a child over its limit, the time it has to end before SIGKILL.
constexpr auto Grace = std::chrono::seconds(1);

bool closeOnExecPipe(int (&ends)[2]) {
  if (::pipe(ends) != 0) return false;
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

// The three pipes of a child: the child reads in[0] and writes out[1] and err[1].
struct Streams {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  void closeAll() {
    for (int* ends : {in, out, err})
      for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0) ::close(ends[i]);
  }
};

// The pipes limits asks for; standard error stays this process's own without errorToo.
bool openStreams(const ChildLimits& limits, Streams& streams, bool errorToo = true) {
  if (!closeOnExecPipe(streams.out)) return false;
  if (limits.input != nullptr) {
    if (!closeOnExecPipe(streams.in)) return false;
    ::fcntl(streams.in[1], F_SETFL, O_NONBLOCK);  // the pump never waits to write
  }
  if (!errorToo) return true;
  if (!limits.errorOnTerminal) return closeOnExecPipe(streams.err);
  // The child's end as its terminal; the reading end is ours alone.
  if (openpty(&streams.err[0], &streams.err[1], nullptr, nullptr, nullptr) != 0) return false;
  ::fcntl(streams.err[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(streams.err[1], F_SETFD, FD_CLOEXEC);
  return true;
}

// A child in a group of its own, with the signals this process blocks or ignores back to their
// defaults.
int spawn(char* const* argv, const Streams& streams, pid_t& child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.in[0] >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.in[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, streams.out[1], STDOUT_FILENO);
  if (streams.err[1] >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.err[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : EndingSignals) sigaddset(&defaults, signal);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

// Keeps the last bytes of a stream, cut at a line's start.
void keepTail(std::string& text, size_t bytes) {
  if (bytes == 0 || text.size() <= 2 * bytes) return;
  size_t cut = text.size() - bytes;
  const size_t line = text.find('\n', cut);
  if (line != std::string::npos) cut = line + 1;
  text.erase(0, cut);
}

// The child's side of its streams as the pump sees them.
struct Pump {
  pollfd watched[3];
  std::string* sinks[3];
  const std::string* input = nullptr;
  size_t written = 0;
  int open = 0;
};

// A child that ended before it read all gives EPIPE here, not SIGPIPE to this process.
void feedInput(Pump& pump) {
  const std::string& input = *pump.input;
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t kept;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &kept);
  const ssize_t put =
      ::write(pump.watched[2].fd, input.data() + pump.written, input.size() - pump.written);
  const timespec now{0, 0};
  if (put < 0 && errno == EPIPE) sigtimedwait(&pipeSignal, nullptr, &now);
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  if (put > 0) pump.written += static_cast<size_t>(put);
  if ((put < 0 && errno != EINTR && errno != EAGAIN) || pump.written == input.size()) {
    ::close(pump.watched[2].fd);
    pump.watched[2].fd = -1;
    --pump.open;
  }
}

// One round of reading, and of writing the input.
void pumpOnce(Pump& pump, const ChildLimits& limits, ChildRun& run) {
  for (int i = 0; i < 3; ++i) {
    if (pump.watched[i].fd < 0 || pump.watched[i].revents == 0) continue;
    if (i == 2) {
      feedInput(pump);
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(pump.watched[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      pump.sinks[i]->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      pump.watched[i].fd = -1;  // end of file, or EIO once a terminal's last writer is gone
      --pump.open;
    }
  }
  keepTail(run.err, limits.errorTailBytes);
  if (limits.outputBytes > 0 && run.out.size() > limits.outputBytes) {
    run.out.resize(limits.outputBytes);
    run.overflowed = true;
  }
}

void endGroup(pid_t group, int signal) {
  ::kill(-group, signal);
}

// Reads both streams to their ends, whichever the child fills first, and feeds its input; ends
// the child's group at its limit, and stops reading once SIGKILL went out after the grace.
void drain(pid_t child, Streams& streams, const ChildLimits& limits, Clock::time_point deadline,
           ChildRun& run) {
  Pump pump{{{streams.out[0], POLLIN, 0}, {streams.err[0], POLLIN, 0}, {-1, POLLOUT, 0}},
            {&run.out, &run.err, nullptr}};
  pump.open = 2;
  if (limits.input != nullptr) {
    pump.watched[2].fd = streams.in[1];
    streams.in[1] = -1;  // the pump closes it when all is written
    pump.input = limits.input;
    ++pump.open;
    if (limits.input->empty()) feedInput(pump);
  }
  bool terminated = false;
  while (pump.open > 0) {
    const auto now = Clock::now();
    if (now >= deadline || run.overflowed) {
      if (terminated) break;
      run.timedOut = !run.overflowed;
      endGroup(child, SIGTERM);
      terminated = true;
      deadline = now + Grace;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const int wait = deadline == Clock::time_point::max()
                         ? -1
                         : static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 60000));
    if (::poll(pump.watched, 3, wait) < 0 && errno != EINTR) break;
    pumpOnce(pump, limits, run);
  }
  if (terminated) endGroup(child, SIGKILL);
  if (pump.watched[2].fd >= 0) ::close(pump.watched[2].fd);
}

// The child's wait status; one that closed its streams but runs on is ended at the deadline.
int waitForStatus(pid_t child, Clock::time_point deadline, bool& timedOut) {
  int status = 0;
  for (;;) {
    const bool bounded = deadline != Clock::time_point::max();
    const pid_t ended = ::waitpid(child, &status, bounded ? WNOHANG : 0);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) return -1;
    if (ended == 0 && Clock::now() >= deadline) {
      timedOut = true;
      endGroup(child, SIGKILL);
      deadline = Clock::time_point::max();
    } else if (ended == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return status;
}

int waitForEnd(pid_t child, Clock::time_point deadline, ChildRun& run) {
  bool late = false;
  const int status = waitForStatus(child, deadline, late);
  if (late && !run.overflowed) run.timedOut = true;
  if (status < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Clock::time_point deadlineOf(double seconds) {
  if (seconds <= 0) return Clock::time_point::max();
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::vector<char*> argumentsOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

void forget(pid_t group) {
  std::lock_guard lock(spawning);
  runningGroups.erase(std::remove(runningGroups.begin(), runningGroups.end(), group),
                      runningGroups.end());
}

// Waits for one of the ending signals, ends every running group, then this process.
void endOnSignal(sigset_t signals) {
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  std::lock_guard lock(spawning);  // no child starts from here on
  for (pid_t group : runningGroups) endGroup(group, SIGTERM);
  ::signal(signal, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& words, const ChildLimits& limits) {
  ChildRun run;
  if (words.empty()) {
    run.startError = "no command";
    return run;
  }
  std::vector<std::string> copies = words;
  const std::vector<char*> argv = argumentsOf(copies);
  Streams streams;
  pid_t child = -1;
  int spawned = 0;
  {
    std::lock_guard lock(spawning);
    if (!openStreams(limits, streams)) {
      run.startError = std::strerror(errno);
      streams.closeAll();
      return run;
    }
    spawned = spawn(argv.data(), streams, child);
    if (spawned == 0) runningGroups.push_back(child);
    for (int* end : {&streams.in[0], &streams.out[1], &streams.err[1]}) {
      if (*end >= 0) ::close(*end);
      *end = -1;
    }
  }
  if (spawned != 0) {
    run.startError = words[0] + ": " + std::strerror(spawned);
    streams.closeAll();
    return run;
  }
  run.started = true;
  const Clock::time_point deadline = deadlineOf(limits.seconds);
  drain(child, streams, limits, deadline, run);
  streams.closeAll();
  run.exitCode = waitForEnd(child, deadline, run);
  forget(child);
  return run;
}

void endChildrenWithThisProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : EndingSignals) sigaddset(&signals, signal);
    // Every thread started from here on blocks them too; only the watcher takes them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(endOnSignal, signals).detach();
  });
}

StartedChild::StartedChild(const std::vector<std::string>& words) {
  if (words.empty()) return;
  std::vector<std::string> copies = words;
  const std::vector<char*> argv = argumentsOf(copies);
  const std::string none;
  ChildLimits limits;
  limits.input = &none;  // a pipe, for the caller to write
  Streams streams;
  std::lock_guard lock(spawning);
  if (openStreams(limits, streams, false) && spawn(argv.data(), streams, pid) == 0) {
    runningGroups.push_back(pid);
    ::fcntl(streams.in[1], F_SETFL, 0);
    in = streams.in[1];
    out = streams.out[0];
    streams.in[1] = streams.out[0] = -1;
  } else {
    pid = -1;
  }
  streams.closeAll();
}

StartedChild::~StartedChild() {
  closeInput();
  if (started() && !waited) {
    endGroup(pid, SIGKILL);
    bool late = false;
    waitForStatus(pid, Clock::time_point::max(), late);
    forget(pid);
  }
  if (out >= 0) ::close(out);
}

void StartedChild::closeInput() {
  if (in >= 0) ::close(in);
  in = -1;
}

int StartedChild::wait(double seconds) {
  if (!started() || waited) return code;
  bool late = false;
  const int status = waitForStatus(pid, deadlineOf(seconds), late);
  forget(pid);
  waited = true;
  code = status >= 0 && !late && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code;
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
