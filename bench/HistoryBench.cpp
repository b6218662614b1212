// SPDX-License-Identifier: GPL-3.0-or-later
// What the board history costs a Receive: the worker's job against the emulator answering at once
// (so that milliseconds show), and quorvane-cli receive as a whole process, each with the history
// off and on. Every Receive reads a board that differs from the one before, so each one writes a
// new record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "history/BoardHistory.h"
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
  std::vector<double> times;
  int count = 0;
  for (auto _ : state) {
    changeBoard(emulator, count++);
    const auto begin = Clock::now();
    const int exitCode = runCli(
        {"receive", "--port", emulator.devicePath(), "-o", "/tmp/quorvane-history-bench.eep"});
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
