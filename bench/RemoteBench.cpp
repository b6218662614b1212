// SPDX-License-Identifier: GPL-3.0-or-later
// A Receive from a board at a remote site, ser2net on loopback in front of the emulator paced at
// 4800 baud, as a ratio to the same Receive straight from the emulator's pseudo-terminal. Each
// round opens the port (over the network: connect and set the line), asks the version, reads the
// 52 bytes and closes, as the Receive job does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/Figures.h"
#include "image/EepromImage.h"
#include "tests/support/Ser2netSite.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

// Seconds of one Receive through portName; negative when it failed.
double timeReceive(const std::string& portName) {
  EepromImage image;
  const auto begin = std::chrono::steady_clock::now();
  char version[20] = {};
  const bool received = image.open(portName.c_str()) == 0 &&
                        image.queryVersion(version) == VersionResult::VersionReply &&
                        image.readAll().succeeded;
  image.close();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return received ? seconds : -1;
}

void BM_ReceiveOverRfc2217(benchmark::State& state) {
  EmulatorConfig config;
  config.paced = true;
  config.requireLine = true;
  ControllerEmulator boards[3] = {ControllerEmulator(config), ControllerEmulator(config),
                                  ControllerEmulator(config)};
  for (ControllerEmulator& board : boards) {
    if (!board.start()) {
      state.SkipWithError("emulator did not start");
      return;
    }
  }
  char pattern[] = "/tmp/quorvane-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  auto site = std::make_unique<Ser2netSite>(boards[0].devicePath(), boards[1].devicePath(),
                                            boards[2].devicePath(), folder.string());
  if (!site->ready()) {
    state.SkipWithError("ser2net did not start");
    return;
  }
  // Direct and remote in turns, so that a busy machine weighs on both alike.
  double direct = 0;
  double remote = 0;
  for (auto _ : state) {
    const double straight = timeReceive(boards[0].devicePath());
    const double networked = timeReceive(site->rfc2217());
    if (straight < 0 || networked < 0) {
      state.SkipWithError("a Receive failed");
      break;
    }
    direct += straight;
    remote += networked;
    state.SetIterationTime(networked);
  }
  site.reset();
  std::filesystem::remove_all(folder);
  if (direct > 0) {
    recordRatio("Receive at 4800 baud over rfc2217:// (ser2net on loopback)", remote / direct,
                "direct Receive");
  }
}

}  // namespace

BENCHMARK(BM_ReceiveOverRfc2217)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
