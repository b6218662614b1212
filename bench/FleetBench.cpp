// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli fleet check of four boards, each behind an emulator paced at 4800 baud, set
// against one board's quorvane-cli receive: with -j 4 the boards are read at once, with -j 1 one
// after the other. Whole processes timed, the board history kept in a folder of the run's own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/Figures.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

constexpr int Boards = 4;

// Seconds that the command took; negative when it did not exit 0.
double timeCommand(const std::vector<std::string>& arguments) {
  const auto begin = std::chrono::steady_clock::now();
  const int exitCode = runCli(arguments);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return exitCode == 0 ? seconds : -1;
}

void BM_FleetCheck(benchmark::State& state) {
  EmulatorConfig config;
  config.paced = true;
  std::vector<std::unique_ptr<ControllerEmulator>> boards;
  for (int i = 0; i < Boards; ++i) {
    boards.push_back(std::make_unique<ControllerEmulator>(config));
    if (!boards.back()->start()) {
      state.SkipWithError("emulator did not start");
      return;
    }
  }
  char pattern[] = "/tmp/quorvane-fleet-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  const std::string fleet = (folder / "fleet.toml").string();
  {
    std::ofstream file(fleet);
    for (int i = 0; i < Boards; ++i) {
      file << "[[board]]\nname = \"board" << i << "\"\nport = \"" << boards[i]->devicePath()
           << "\"\n\n";
    }
  }
  unsetenv("QUORVANE_HISTORY");
  setenv("QUORVANE_HISTORY_DIR", (folder / "history").c_str(), 1);
  const std::string saved = (folder / "one.eep").string();
  // In turns, so that a busy machine weighs on all three alike.
  double one = 0;
  double parallel = 0;
  double serial = 0;
  for (auto _ : state) {
    const double single = timeCommand({"receive", "--port", boards[0]->devicePath(), "-o", saved});
    const double atOnce = timeCommand({"fleet", "check", "-j", "4", fleet});
    const double inTurn = timeCommand({"fleet", "check", "-j", "1", fleet});
    if (single < 0 || atOnce < 0 || inTurn < 0) {
      state.SkipWithError("a command failed");
      break;
    }
    one += single;
    parallel += atOnce;
    serial += inTurn;
    state.SetIterationTime(atOnce);
  }
  setenv("QUORVANE_HISTORY", "off", 1);
  unsetenv("QUORVANE_HISTORY_DIR");
  std::filesystem::remove_all(folder);
  if (one > 0 && parallel > 0) {
    recordRatio("fleet check -j 4 of four boards at 4800 baud", parallel / one,
                "one board's quorvane-cli receive");
    recordRatio("fleet check -j 1 of four boards at 4800 baud", serial / one,
                "one board's quorvane-cli receive");
  }
}

}  // namespace

BENCHMARK(BM_FleetCheck)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
