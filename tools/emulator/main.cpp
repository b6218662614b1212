// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-emulator: plays the repeater controller on a pseudo-terminal, so the program can be
// tried without hardware. Serves until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/emulator/ControllerEmulator.h"
#include "tools/emulator/EepromHexFile.h"

namespace {

constexpr const char* Usage =
    "Usage: quorvane-emulator [OPTION]...\n"
    "Plays the repeater controller on a pseudo-terminal, so that Quorvane can be tried\n"
    "without a board. Prints the terminal's device and the QUORVANE_COM1 line to use, logs\n"
    "every command and reply to stderr, and serves until SIGINT (Ctrl+C) or SIGTERM.\n"
    "\n"
    "Options:\n"
    "  --eep FILE             start from the EEPROM in an Intel HEX .eep file\n"
    "  --version TEXT         the reply to VERSION (default \"VERSION 2.3.1\")\n"
    "  --paced                both directions at the wire speed of 4800 baud\n"
    "  --latency-timer MS     hold the bytes to the program until a USB adapter's latency\n"
    "                         timer of MS ms runs out (16 is the FTDI default)\n"
    "  --require-line         answer only while the line is set to 4800 8N1\n"
    "  --silent-after N       answer N commands, then nothing\n"
    "  --error-address AA     answer ERROR for reads and writes of hex address AA (repeatable)\n"
    "  --no-hex               read replies without hex digits (\"?AA=--\")\n"
    "  --noise TEXT           send TEXT right before every reply line\n"
    "  --trailing-noise TEXT  send TEXT after every reply\n"
    "  --overlong             pad every reply line far beyond any reply buffer\n"
    "  --quiet                do not log commands and replies to stderr\n"
    "  -h, --help             show this text and exit\n";

struct Options {
  EmulatorConfig config;
  bool quiet = false;
};

bool parseCount(const char* text, int32_t& count) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > INT32_MAX) return false;
  count = static_cast<int32_t>(value);
  return true;
}

bool parseAddress(const char* text, int32_t& address) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 16);
  if (end == text || *end != '\0' || value < 0 || value > 0xFF) return false;
  address = static_cast<int32_t>(value);
  return true;
}

// False (with the reason on stderr) when the arguments do not make a valid start.
bool parseOptions(int argc, char** argv, Options& options) {
  EmulatorConfig& config = options.config;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    const bool takesValue = option == "--eep" || option == "--version" ||
                            option == "--silent-after" || option == "--error-address" ||
                            option == "--noise" || option == "--trailing-noise" ||
                            option == "--latency-timer";
    if (takesValue && value == nullptr) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return false;
    }
    if (takesValue) ++i;
    if (option == "--eep") {
      config.eeprom.fill(0xFF);  // what the file does not reach is erased EEPROM
      if (!loadEepromHexFile(value, config.eeprom)) {
        std::fprintf(stderr, "cannot read EEPROM file %s\n", value);
        return false;
      }
    } else if (option == "--version") {
      config.versionLine = value;
    } else if (option == "--paced") {
      config.paced = true;
    } else if (option == "--latency-timer") {
      if (!parseCount(value, config.latencyTimerMs) || config.latencyTimerMs > 1000) {
        std::fprintf(stderr, "--latency-timer needs a time of 0 to 1000 ms, not %s\n", value);
        return false;
      }
    } else if (option == "--require-line") {
      config.requireLine = true;
    } else if (option == "--silent-after") {
      if (!parseCount(value, config.faults.silentAfter)) {
        std::fprintf(stderr, "--silent-after needs a count, not %s\n", value);
        return false;
      }
    } else if (option == "--error-address") {
      int32_t address = 0;
      if (!parseAddress(value, address)) {
        std::fprintf(stderr, "--error-address needs a hex address 00 to FF, not %s\n", value);
        return false;
      }
      config.faults.errorAddresses.insert(address);
    } else if (option == "--no-hex") {
      config.faults.noHexDigits = true;
    } else if (option == "--noise") {
      config.faults.noise = value;
    } else if (option == "--trailing-noise") {
      config.faults.trailingNoise = value;
    } else if (option == "--overlong") {
      config.faults.overlongReplies = true;
    } else if (option == "--quiet") {
      options.quiet = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

void logTraffic(const std::string& command, const std::string& reply, bool replied) {
  if (replied) {
    std::fprintf(stderr, "-> %s\n<- %s\n", command.c_str(), reply.c_str());
  } else {
    std::fprintf(stderr, "-> %s\n<- (no reply)\n", command.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(Usage, stdout);
    return 0;
  }
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fputs(Usage, stderr);
    return 2;
  }

  // Blocked before the serving thread starts, so only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ControllerEmulator emulator(options.config);
  if (!options.quiet) emulator.setTrafficObserver(logTraffic);
  if (!emulator.start()) {
    std::perror("cannot open a pseudo-terminal");
    return 1;
  }
  std::printf("Controller emulator on %s\n", emulator.devicePath().c_str());
  std::printf("QUORVANE_COM1=%s\n", emulator.devicePath().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  emulator.stop();
  return 0;
}
