// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of the device link against the controller emulator. Besides Google Benchmark's own
// table, each figure ends up on one line of its own ("name: value, ratio x wire limit"), so that a
// script can read it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/Figures.h"
#include "image/EepromImage.h"
#include "image/ImageLock.h"
#include "tools/emulator/ControllerEmulator.h"
#include "worker/JobWorker.h"

namespace {

constexpr double BitsPerByte = 10.0;  // 8N1: start bit, 8 data bits, stop bit
constexpr double Baud = 4800.0;

// Bytes on the wire, both directions, of the exchanges a job makes with the emulator.
constexpr int VersionBytes = 9 + 15;  // "VERSION" CR LF, "VERSION 2.3.1" CR LF
constexpr int ReadBytes = 5 + 8;      // "?AA" CR LF, "?AA=VV" CR LF
constexpr int WriteBytes = 8 + 4;     // "!AA=VV" CR LF, "OK" CR LF

double wireSeconds(int bytes) {
  return bytes * BitsPerByte / Baud;
}

// A window that only remembers the StatusLine, so a benchmark can wait for a job's last message.
class BenchWindow : public WindowSeam {
 public:
  void setItemText(int32_t, const char* text) override {
    std::lock_guard lock(mutex);
    status = text;
    changedStatus.notify_all();
  }
  void setTitle(const char*) override {}
  void imageToForm(const char*) override {}
  void formToImage() override {}

  void clear() {
    std::lock_guard lock(mutex);
    status.clear();
  }

  // false when the text has not come within a minute: the job failed, the figure is void.
  bool waitFor(const std::string& text) {
    std::unique_lock lock(mutex);
    return changedStatus.wait_for(lock, std::chrono::minutes(1), [&] { return status == text; });
  }

 private:
  std::mutex mutex;
  std::condition_variable changedStatus;
  std::string status;
};

struct Figure {
  std::string name;
  double seconds = 0;
  double wireLimit = 0;  // 0: no wire limit to compare with
};
std::vector<Figure> figures;
struct Ratio {
  std::string name;
  double ratio = 0;
  std::string against;
};
std::vector<Ratio> ratios;
double allocationsPerExchange = -1;
double idleWorkerCpuSeconds = -1;

void record(const std::string& name, double seconds, double wireLimit) {
  for (Figure& f : figures) {
    if (f.name == name) {
      f.seconds = seconds;
      return;
    }
  }
  figures.push_back({name, seconds, wireLimit});
}

// Runs one job through the worker against the paced emulator, timing it from the submit to the
// message that ends it. latencyTimerMs: the emulator plays a USB adapter with that timer.
void runPacedJob(benchmark::State& state, JobCode code, const std::string& endText,
                 const std::string& figure, int wireBytes, bool changeOneByte,
                 int32_t latencyTimerMs = 0) {
  EmulatorConfig config;
  config.paced = true;
  config.latencyTimerMs = latencyTimerMs;
  ControllerEmulator emulator(config);
  if (!emulator.start()) {
    state.SkipWithError("emulator did not start");
    return;
  }
  BenchWindow window;
  SelectedPort port;
  port.set(emulator.devicePath().c_str());
  JobWorker worker;
  worker.start(window, port);

  double total = 0;
  for (auto _ : state) {
    if (changeOneByte) {
      std::lock_guard lock(imageLock);
      eepromImage.setU8(5, eepromImage.getU8(5) ^ 0x01);
    }
    window.clear();
    auto begin = std::chrono::steady_clock::now();
    worker.submit(code);
    const bool ended = window.waitFor(endText);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(seconds);
    total += seconds;
    // A send queues its own reset.
    if (!ended || (code != JobCode::Receive && !window.waitFor("Reset executed"))) {
      state.SkipWithError(("no \"" + endText + "\" within a minute").c_str());
      break;
    }
  }
  worker.stop();
  if (eepromImage.isOpen) eepromImage.close();  // the send's reset left it open
  if (!state.error_occurred()) record(figure, total / state.iterations(), wireSeconds(wireBytes));
}

void BM_ReceiveAt4800(benchmark::State& state) {
  runPacedJob(state, JobCode::Receive, "Receiving from AVR successful!", "Receive at 4800 baud",
              VersionBytes + ImageSize * ReadBytes, false);
}

// What a driver that refuses low latency costs: the adapter holds each reply until its timer runs
// out.
void BM_ReceiveThroughLatencyTimer(benchmark::State& state) {
  runPacedJob(state, JobCode::Receive, "Receiving from AVR successful!",
              "Receive through an adapter with a 16 ms latency timer",
              VersionBytes + ImageSize * ReadBytes, false, 16);
}

void BM_SendAllAt4800(benchmark::State& state) {
  runPacedJob(state, JobCode::SendAll, "Sending to AVR successful!", "Send (All) at 4800 baud",
              VersionBytes + ImageSize * WriteBytes, false);
}

void BM_SendUpdateOneByteAt4800(benchmark::State& state) {
  runPacedJob(state, JobCode::SendChanged, "Sending to AVR successful!",
              "Send (Update) of one changed byte at 4800 baud", VersionBytes + WriteBytes, true);
}

// One read exchange against the emulator answering at once: the 1 ms flush, the write, the reply.
void BM_ExchangeInstant(benchmark::State& state) {
  ControllerEmulator emulator;
  ControllerLink link;
  if (!emulator.start() || link.open(emulator.devicePath().c_str()) != 0) {
    state.SkipWithError("no link to the emulator");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(link.readEepromByte(5));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  record("One exchange, instant emulator", total / state.iterations(), 0);

  constexpr int Exchanges = 100;
  startCountingAllocations();
  for (int i = 0; i < Exchanges; ++i) link.readEepromByte(i % ImageSize);
  uint64_t allocations = stopCountingAllocations();
  state.counters["allocs_per_exchange"] = static_cast<double>(allocations) / Exchanges;
  allocationsPerExchange = static_cast<double>(allocations) / Exchanges;
  link.close();
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The worker asleep between jobs must use no CPU at all.
void BM_IdleWorker(benchmark::State& state) {
  BenchWindow window;
  SelectedPort port;
  JobWorker worker;
  worker.start(window, port);
  for (auto _ : state) {
    double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double used = processCpuSeconds() - before;
    state.SetIterationTime(2.0);
    idleWorkerCpuSeconds = used;
  }
  worker.stop();
}

}  // namespace

void recordFigure(const std::string& name, double seconds, double wireLimit) {
  record(name, seconds, wireLimit);
}

void recordRatio(const std::string& name, double ratio, const std::string& against) {
  ratios.push_back({name, ratio, against});
}

BENCHMARK(BM_ReceiveAt4800)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveThroughLatencyTimer)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendAllAt4800)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendUpdateOneByteAt4800)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeInstant)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWorker)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The report goes to standard error: standard output carries the serial port's diagnostics, which
// are dropped here.
int main(int argc, char** argv) {
  // No board history in the home folder; the history's own benchmarks turn it on in a folder of
  // their own.
  setenv("QUORVANE_HISTORY", "off", 1);
  benchmark::Initialize(&argc, argv);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::fprintf(stderr, "\n");
  for (const Figure& f : figures) {
    if (f.wireLimit > 0) {
      std::fprintf(stderr, "%s: %.3f s, %.3f x wire limit\n", f.name.c_str(), f.seconds,
                   f.seconds / f.wireLimit);
    } else {
      std::fprintf(stderr, "%s: %.3f ms\n", f.name.c_str(), f.seconds * 1000);
    }
  }
  for (const Ratio& r : ratios) {
    std::fprintf(stderr, "%s: %.3f x %s\n", r.name.c_str(), r.ratio, r.against.c_str());
  }
  if (allocationsPerExchange >= 0) {
    std::fprintf(stderr, "Heap allocations per exchange: %.2f\n", allocationsPerExchange);
  }
  if (idleWorkerCpuSeconds >= 0) {
    std::fprintf(stderr, "Idle worker CPU time over 2 s: %.3f ms\n", idleWorkerCpuSeconds * 1000);
  }
  return 0;
}
