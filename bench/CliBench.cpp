// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli timed as a user runs it: the whole process, from its start to its exit, against the
// emulator paced at 4800 baud. Each figure is set against the wire time of the bytes the emulator
// saw both ways, 10 bits each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "image/EepromImage.h"
#include "tools/emulator/ControllerEmulator.h"

extern char** environ;

namespace {

constexpr double BitsPerByte = 10.0;  // 8N1
constexpr double Baud = 4800.0;

// Counts the bytes of every exchange, command and reply with their CR LF.
class WireCounter {
 public:
  void count(const std::string& command, const std::string& reply, bool replied) {
    std::lock_guard lock(mutex);
    bytes += command.size() + 2 + (replied ? reply.size() + 2 : 0);
  }
  size_t take() {
    std::lock_guard lock(mutex);
    const size_t counted = bytes;
    bytes = 0;
    return counted;
  }

 private:
  std::mutex mutex;
  size_t bytes = 0;
};

// A configuration file of the emulator's board, with byte 9 (the time until announcement) set.
std::string writeConfiguration(const std::string& name, uint8_t timeUntilAnnouncement) {
  const auto eeprom = EmulatorConfig::realisticEeprom();
  EepromImage image;
  std::copy(eeprom.begin(), eeprom.begin() + ImageSize, image.bytes);
  image.bytes[9] = timeUntilAnnouncement;
  const std::string path = "/tmp/quorvane-cli-bench-" + name + ".eep";
  image.saveFile(path.c_str());
  return path;
}

// Times each run of the command; arguments gets the port, and the iteration's number to pick its
// file with.
void timeCli(benchmark::State& state, const std::string& figure,
             std::vector<std::string> (*arguments)(const std::string& port, int iteration)) {
  EmulatorConfig config;
  config.paced = true;
  ControllerEmulator emulator(config);
  WireCounter wire;
  emulator.setTrafficObserver([&wire](const std::string& c, const std::string& r, bool replied) {
    wire.count(c, r, replied);
  });
  if (!emulator.start()) {
    state.SkipWithError("emulator did not start");
    return;
  }
  double seconds = 0;
  double wireSeconds = 0;
  int iteration = 0;
  for (auto _ : state) {
    wire.take();
    const auto begin = std::chrono::steady_clock::now();
    const int exitCode = runCli(arguments(emulator.devicePath(), iteration++));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (exitCode != 0) {
      state.SkipWithError("quorvane-cli failed");
      return;
    }
    state.SetIterationTime(took);
    seconds += took;
    wireSeconds += static_cast<double>(wire.take()) * BitsPerByte / Baud;
  }
  recordFigure(figure, seconds / iteration, wireSeconds / iteration);
}

void BM_CliReceive(benchmark::State& state) {
  timeCli(state, "quorvane-cli receive at 4800 baud", [](const std::string& port, int) {
    return std::vector<std::string>{"receive", "--port", port, "-o", "/tmp/quorvane-cli-bench.eep"};
  });
}

// Every run changes one one-byte parameter back and forth: one write besides the reads.
void BM_CliSendOneChange(benchmark::State& state) {
  static const std::string files[2] = {writeConfiguration("a", 21), writeConfiguration("b", 20)};
  timeCli(state, "quorvane-cli send of one changed parameter at 4800 baud",
          [](const std::string& port, int iteration) {
            return std::vector<std::string>{"send", "--port", port, files[iteration % 2]};
          });
}

void BM_CliSendAllVerify(benchmark::State& state) {
  static const std::string file = writeConfiguration("all", 20);
  timeCli(state, "quorvane-cli send --all --verify at 4800 baud", [](const std::string& port, int) {
    return std::vector<std::string>{"send", "--port", port, "--all", "--verify", file};
  });
}

}  // namespace

int runCli(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), QUORVANE_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  int status = -1;
  if (posix_spawn(&child, QUORVANE_CLI_PATH, &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

BENCHMARK(BM_CliReceive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliSendOneChange)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliSendAllVerify)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
