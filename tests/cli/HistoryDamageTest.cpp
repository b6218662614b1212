// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged board history never stops a job: 200 folders, each a good history with a few of its
// files damaged at random (cut short, bytes changed, a FIFO, a link or a folder in a file's
// place, a file far too large, junk in the index and the side files), then a Receive, the list
// and a record's show as processes against the emulator on a pty.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/TempDir.h"
#include "tools/emulator/ControllerEmulator.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (fs::is_regular_file(entry.symlink_status())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a regular file; a FIFO or a link put there by an earlier damage stays as it is.
void writeAll(const fs::path& file, const std::string& text) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(file, error).type();
  if (type != fs::file_type::regular && type != fs::file_type::not_found) return;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// One damage to one file of the folder, chosen by random.
void damage(std::mt19937& random, const fs::path& folder) {
  const std::vector<fs::path> files = filesBelow(folder);
  if (files.empty()) return;
  const fs::path file = files[random() % files.size()];
  std::string text = readAll(file);
  switch (random() % 9) {
    case 0:  // cut short
      writeAll(file, text.substr(0, text.empty() ? 0 : random() % text.size()));
      break;
    case 1:  // bytes changed
      for (int i = 0; i < 4 && !text.empty(); ++i) {
        text[random() % text.size()] = static_cast<char>(random() % 256);
      }
      writeAll(file, text);
      break;
    case 2:
      fs::remove(file);
      ::mkfifo(file.c_str(), 0600);
      break;
    case 3:
      fs::remove(file);
      fs::create_symlink(random() % 2 == 0 ? fs::path("/dev/zero") : files.front(), file);
      break;
    case 4:
      fs::remove(file);
      fs::create_directory(file);
      break;
    case 5:  // far beyond a record's size
      writeAll(file, text + std::string(200 * 1024, ':'));
      break;
    case 6:  // a side file's lines cut short or unknown
      writeAll(file, text + "seen: 2026\nbytes: 3: 05=3\nunconfirmed: zz\nbefore: /\nseen:\n");
      break;
    case 7:
      writeAll(folder / "DB0XYZ" / "index", text);
      break;
    default:  // a file of another program
      writeAll(file.parent_path() / "20261224T165003Z-received.txt", text);
      break;
  }
}

TEST(HistoryDamageTest, TwoHundredDamagedFoldersStopNoJob) {
  const fs::path dir = makeTempDir("quorvane-history-damage-");
  ASSERT_FALSE(dir.empty());
  ControllerEmulator emulator;
  ASSERT_TRUE(emulator.start());
  const std::string port = emulator.devicePath();
  unsetenv("QUORVANE_HISTORY");
  const fs::path good = dir / "good";
  setenv("QUORVANE_HISTORY_DIR", good.c_str(), 1);
  // A good history: a Receive, a send with its two records, a partial record.
  ASSERT_EQ(runCli({"receive", "--port", port, "-o", (dir / "board.eep").string()}).exitCode, 0);
  fs::copy_file(dir / "board.eep", dir / "changed.eep");
  ASSERT_EQ(runCli({"set", (dir / "changed.eep").string(), "timeout=1200"}).exitCode, 0);
  ASSERT_EQ(runCli({"send", "--port", port, (dir / "changed.eep").string()}).exitCode, 0);
  EmulatorFaults faults;
  faults.silentAfter = 1 + 3;
  emulator.setFaults(faults);
  runCli({"send", "--all", "--port", port, (dir / "board.eep").string()});
  emulator.setFaults({});
  const auto board = emulator.eeprom();

  for (int seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("folder " + std::to_string(seed));
    const fs::path folder = dir / std::string("h").append(std::to_string(seed));
    fs::copy(good, folder, fs::copy_options::recursive);
    std::mt19937 random(static_cast<unsigned>(seed));
    const int damages = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < damages; ++i) damage(random, folder);
    setenv("QUORVANE_HISTORY_DIR", folder.c_str(), 1);
    // Every other one reads a board it has not seen: a new record, and a prune.
    auto bytes = board;
    bytes[5] = static_cast<uint8_t>(seed % 2 == 0 ? board[5] : seed);
    emulator.setEeprom(bytes);
    const CliRun receive = runCli({"receive", "--port", port, "-o", (dir / "out.eep").string()});
    EXPECT_EQ(receive.exitCode, 0) << receive.err;
    EXPECT_EQ(receive.out, "Receiving from AVR successful!\n");
    const CliRun list = runCli({"history", "--all"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const CliRun show = runCli({"history", "show", "1"});
    EXPECT_TRUE(show.exitCode == 0 || show.exitCode == 3) << show.exitCode << show.err;
    // Each file passed over is named once.
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < list.err.size();) {
      const size_t end = list.err.find('\n', pos);
      lines.push_back(list.err.substr(pos, end - pos));
      pos = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << list.err;
    fs::remove_all(folder);
  }
  setenv("QUORVANE_HISTORY", "off", 1);
  unsetenv("QUORVANE_HISTORY_DIR");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
