// SPDX-License-Identifier: GPL-3.0-or-later
// What the board history costs a Receive: the worker's job against the emulator answering at once
// (so that milliseconds show), and quorvane-cli receive as a whole process, each with the history
// off and on. Every Receive reads a board that differs from the one before, so each one writes a
// new record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "history/BoardHistory.h"
#include "image/EepromFile.h"
#include "tools/emulator/ControllerEmulator.h"
#include "worker/JobWorker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Hears of each job's end after every observer added before it.
class JobEnds : public WindowSeam, public JobObserver {
 public:
  void setItemText(int32_t, const char*) override {}
  void setTitle(const char*) override {}
  void imageToForm(const char*) override {}
  void formToImage() override {}
  void jobEnded(const JobOutcome&) override {
    std::lock_guard lock(mutex);
    ++ended;
    changed.notify_all();
  }
  void waitForEnd(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ended >= count; });
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  int ended = 0;
};

std::string benchFolder() {
  return (std::filesystem::temp_directory_path() / "quorvane-history-bench").string();
}

// The emulator's board with byte 5 set to value: a new record each time.
void changeBoard(ControllerEmulator& emulator, int value) {
  auto bytes = emulator.eeprom();
  bytes[5] = static_cast<uint8_t>(value);
  emulator.setEeprom(bytes);
}

// The middle of the times measured: a busy machine's outliers do not move it.
double median(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

double receiveMilliseconds[2] = {-1, -1};  // history off, on
double cliMilliseconds[2] = {-1, -1};

void timeReceive(benchmark::State& state, bool withHistory) {
  ControllerEmulator emulator;
  if (!emulator.start()) {
    state.SkipWithError("emulator did not start");
    return;
  }
  std::filesystem::remove_all(benchFolder());
  HistoryLocation location;
  location.enabled = withHistory;
  location.folder = benchFolder();
  BoardHistory history(location);
  JobEnds ends;
  SelectedPort port;
  port.set(emulator.devicePath().c_str());
  JobWorker worker;
  if (history.observer() != nullptr) worker.addObserver(*history.observer());
  worker.addObserver(ends);
  worker.start(ends, port);
  std::vector<double> times;
  std::vector<double> writes;
  int count = 0;
  for (auto _ : state) {
    changeBoard(emulator, count);
    const auto begin = Clock::now();
    worker.submit(JobCode::Receive);
    ends.waitForEnd(++count);
    const auto end = Clock::now();
    history.flush();  // not part of the job: the writer's own thread
    const double seconds = std::chrono::duration<double>(end - begin).count();
    writes.push_back(std::chrono::duration<double>(Clock::now() - end).count());
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  worker.stop();
  receiveMilliseconds[withHistory ? 1 : 0] = median(times) * 1000;
  recordFigure(withHistory ? "Receive, instant emulator, history on (median)"
                           : "Receive, instant emulator, history off (median)",
               median(times), 0);
  if (withHistory) {
    recordFigure("Record on disk after the Receive's end (writer thread)", median(writes), 0);
    recordFigure("Receive time added by the history",
                 (receiveMilliseconds[1] - receiveMilliseconds[0]) / 1000, 0);
  }
  std::filesystem::remove_all(benchFolder());
}

std::vector<std::string> receiveArguments(ControllerEmulator& emulator) {
  return {"receive", "--port", emulator.devicePath(), "-o", "/tmp/quorvane-history-bench.eep"};
}

// quorvane-cli receive once per iteration, the board changed each time; then the history off
// again, as the other benchmarks take it.
std::vector<double> timeCliReceives(benchmark::State& state, ControllerEmulator& emulator) {
  std::vector<double> times;
  int count = 0;
  for (auto _ : state) {
    changeBoard(emulator, count++);
    const auto begin = Clock::now();
    const int exitCode = runCli(receiveArguments(emulator));
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    if (exitCode != 0) {
      state.SkipWithError("quorvane-cli failed");
      break;
    }
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  setenv("QUORVANE_HISTORY", "off", 1);
  unsetenv("QUORVANE_HISTORY_DIR");
  return times;
}

void timeCliReceive(benchmark::State& state, bool withHistory) {
  ControllerEmulator emulator;
  if (!emulator.start()) {
    state.SkipWithError("emulator did not start");
    return;
  }
  std::filesystem::remove_all(benchFolder());
  if (withHistory) {
    unsetenv("QUORVANE_HISTORY");
    setenv("QUORVANE_HISTORY_DIR", benchFolder().c_str(), 1);
  }
  const std::vector<double> times = timeCliReceives(state, emulator);
  if (times.empty()) return;
  cliMilliseconds[withHistory ? 1 : 0] = median(times) * 1000;
  recordFigure(withHistory ? "quorvane-cli receive, instant emulator, history on (median)"
                           : "quorvane-cli receive, instant emulator, history off (median)",
               median(times), 0);
  if (withHistory) {
    recordFigure("quorvane-cli receive time added by the history",
                 (cliMilliseconds[1] - cliMilliseconds[0]) / 1000, 0);
  }
  std::filesystem::remove_all(benchFolder());
}

// A board folder as years of use leave it: count records of the emulator's board, each another
// configuration, one an hour back from an hour ago, as files (the way a history written by an
// earlier program, or copied from another machine, stands before its first index).
void plantBoardFolder(const std::string& folder, const std::array<uint8_t, 256>& board, int count) {
  std::filesystem::remove_all(folder);
  const std::filesystem::path boardFolder = std::filesystem::path(folder) / "DB0XYZ";
  std::filesystem::create_directories(boardFolder);
  const HistoryClock::time_point now = HistoryClock::now();
  for (int i = 0; i < count; ++i) {
    uint8_t bytes[ImageSize];
    std::copy(board.begin(), board.begin() + ImageSize, bytes);
    bytes[3] = static_cast<uint8_t>(i);
    bytes[4] = static_cast<uint8_t>(i >> 8);
    const std::string stamp = timeStamp(now - std::chrono::hours{i + 1});
    const std::filesystem::path stem = boardFolder / (stamp + "-received");
    std::ofstream(stem.string() + ".eep", std::ios::binary) << eepromFileText(bytes);
    std::ofstream(stem.string() + ".info", std::ios::binary)
        << "kind: received\ntime: " << stamp << "\nversion: VERSION 2.3.1\nport: COM1\n";
  }
}

// quorvane-cli receive into a board folder of count records, each Receive a new record; the
// median of the runs after the first (which makes the folder's index).
double cliReceiveInto(benchmark::State& state, int count) {
  ControllerEmulator emulator;
  if (!emulator.start()) {
    state.SkipWithError("emulator did not start");
    return -1;
  }
  plantBoardFolder(benchFolder(), emulator.eeprom(), count);
  unsetenv("QUORVANE_HISTORY");
  setenv("QUORVANE_HISTORY_DIR", benchFolder().c_str(), 1);
  changeBoard(emulator, 0xF0);
  runCli(receiveArguments(emulator));
  const std::vector<double> times = timeCliReceives(state, emulator);
  return times.empty() ? -1 : median(times);
}

double receiveIntoTwo = -1;

void BM_CliReceiveIntoTwoRecords(benchmark::State& state) {
  receiveIntoTwo = cliReceiveInto(state, 2);
  if (receiveIntoTwo > 0) {
    recordFigure("quorvane-cli receive into a board folder of 2 records (median)", receiveIntoTwo,
                 0);
  }
  std::filesystem::remove_all(benchFolder());
}

void BM_CliReceiveIntoManyRecords(benchmark::State& state) {
  const double seconds = cliReceiveInto(state, 5000);
  if (seconds > 0) {
    recordFigure("quorvane-cli receive into a board folder of 5000 records (median)", seconds, 0);
  }
  if (seconds > 0 && receiveIntoTwo > 0) {
    recordRatio("quorvane-cli receive into 5000 records", seconds / receiveIntoTwo,
                "into 2 records");
  }
  std::filesystem::remove_all(benchFolder());
}

// quorvane-cli history over a board folder of 5000 records: the newest 20, and --all.
void BM_CliHistoryListing(benchmark::State& state) {
  ControllerEmulator emulator;
  plantBoardFolder(benchFolder(), emulator.eeprom(), 5000);
  unsetenv("QUORVANE_HISTORY");
  setenv("QUORVANE_HISTORY_DIR", benchFolder().c_str(), 1);
  std::vector<double> shown;
  std::vector<double> all;
  for (auto _ : state) {
    auto begin = Clock::now();
    const int listed = runCli({"history"});
    shown.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    begin = Clock::now();
    const int listedAll = runCli({"history", "--all"});
    all.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    if (listed != 0 || listedAll != 0) {
      state.SkipWithError("quorvane-cli history failed");
      break;
    }
    state.SetIterationTime(shown.back());
  }
  setenv("QUORVANE_HISTORY", "off", 1);
  unsetenv("QUORVANE_HISTORY_DIR");
  if (!shown.empty()) {
    recordFigure("quorvane-cli history of 5000 records, the newest 20 (median)", median(shown), 0);
    recordFigure("quorvane-cli history --all of 5000 records (median)", median(all), 0);
  }
  std::filesystem::remove_all(benchFolder());
}

void BM_ReceiveHistoryOff(benchmark::State& state) {
  timeReceive(state, false);
}
void BM_ReceiveHistoryOn(benchmark::State& state) {
  timeReceive(state, true);
}
void BM_CliReceiveHistoryOff(benchmark::State& state) {
  timeCliReceive(state, false);
}
void BM_CliReceiveHistoryOn(benchmark::State& state) {
  timeCliReceive(state, true);
}

}  // namespace

BENCHMARK(BM_ReceiveHistoryOff)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveHistoryOn)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliReceiveHistoryOff)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliReceiveHistoryOn)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliReceiveIntoTwoRecords)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliReceiveIntoManyRecords)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliHistoryListing)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
