// SPDX-License-Identifier: GPL-3.0-or-later
// A Receive from a board at a remote site, ser2net on loopback in front of the emulator paced at
// 4800 baud, as a ratio to the same Receive straight from the emulator's pseudo-terminal. Each
// round opens the port (over the network: connect and set the line), asks the version, reads the
// 52 bytes and closes, as the Receive job does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/Figures.h"
#include "image/EepromImage.h"
#include "tests/port/network/DelayRelay.h"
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

// Three paced boards behind ser2net on loopback, in a folder of its own.
struct Site {
  EmulatorConfig config = [] {
    EmulatorConfig paced;
    paced.paced = true;
    paced.requireLine = true;
    return paced;
  }();
  ControllerEmulator boards[3] = {ControllerEmulator(config), ControllerEmulator(config),
                                  ControllerEmulator(config)};
  std::filesystem::path folder;
  std::unique_ptr<Ser2netSite> server;

  // "" when it runs, else why not.
  std::string start() {
    for (ControllerEmulator& board : boards) {
      if (!board.start()) return "emulator did not start";
    }
    char pattern[] = "/tmp/quorvane-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "no temporary folder";
    folder = pattern;
    server = std::make_unique<Ser2netSite>(boards[0].devicePath(), boards[1].devicePath(),
                                           boards[2].devicePath(), folder.string());
    return server->ready() ? "" : "ser2net did not start";
  }
  ~Site() {
    server.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
};

// Receives from the board straight and over the network in turns, so that a busy machine weighs
// on both alike; adds up the seconds of each.
void receiveInTurns(benchmark::State& state, const std::string& device, const std::string& address,
                    double& direct, double& remote) {
  for (auto _ : state) {
    const double straight = timeReceive(device);
    const double networked = timeReceive(address);
    if (straight < 0 || networked < 0) {
      state.SkipWithError("a Receive failed");
      break;
    }
    direct += straight;
    remote += networked;
    state.SetIterationTime(networked);
  }
}

void BM_ReceiveOverRfc2217(benchmark::State& state) {
  Site site;
  if (const std::string failed = site.start(); !failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  double direct = 0;
  double remote = 0;
  receiveInTurns(state, site.boards[0].devicePath(), site.server->rfc2217(), direct, remote);
  if (direct > 0) {
    recordRatio("Receive at 4800 baud over rfc2217:// (ser2net on loopback)", remote / direct,
                "direct Receive");
  }
}

// A Receive over rfc2217:// through a relay that delays each direction by the argument in ms.
// Against a direct Receive, and against the round-trip bound: the direct Receive's time (the
// wire's) plus 53 round trips (the version and 52 bytes, each a command and its reply).
void BM_ReceiveOverSlowLink(benchmark::State& state) {
  const int oneWayMs = static_cast<int>(state.range(0));
  Site site;
  if (const std::string failed = site.start(); !failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  const std::string address = site.server->rfc2217();
  DelayRelay relay(std::stoi(address.substr(address.rfind(':') + 1)), {oneWayMs, oneWayMs});
  double direct = 0;
  double remote = 0;
  receiveInTurns(state, site.boards[0].devicePath(), "rfc2217://" + relay.hostPort(), direct,
                 remote);
  if (direct <= 0) return;
  const double iterations = static_cast<double>(state.iterations());
  const double bound = direct / iterations + 53 * 2 * oneWayMs / 1000.0;
  char name[96];
  std::snprintf(name, sizeof name, "Receive over rfc2217:// at %d ms one-way (%.2f s)", oneWayMs,
                remote / iterations);
  recordRatio(name, remote / direct, "direct Receive");
  recordRatio(name, remote / iterations / bound, "round-trip bound");
}

}  // namespace

BENCHMARK(BM_ReceiveOverRfc2217)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveOverSlowLink)
    ->UseManualTime()
    ->Iterations(1)
    ->Arg(0)
    ->Arg(50)
    ->Arg(150)
    ->Arg(600)
    ->Unit(benchmark::kMillisecond);
