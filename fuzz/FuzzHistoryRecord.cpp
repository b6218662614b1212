// SPDX-License-Identifier: GPL-3.0-or-later
// The board history reads what it finds in its folder: record files, side files, the index, in
// whatever state a crash, a full disk or a hand left them. Each input is cut in three (at its
// first two form feeds): a .eep, a side file and an index. Each is parsed, and what parses must
// come back the same through its writer; then the two are read as a record from a scratch
// folder, which must say whole, partial or damaged as its bytes show.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "history/BoardIndex.h"
#include "history/HistoryStore.h"
#include "history/RecordText.h"

namespace {

// A folder per process for the record's files, memory-backed when the system has /dev/shm.
char scratchFolder[64];
std::string boardFolder;

void removeScratch() {
  for (const char* name :
       {"/20261224T165003Z-after-send.eep", "/20261224T165003Z-after-send.info"}) {
    unlink((boardFolder + name).c_str());
  }
  rmdir(boardFolder.c_str());
  rmdir(scratchFolder);
}

const std::string& scratchBoard() {
  if (!boardFolder.empty()) return boardFolder;
  for (const char* pattern : {"/dev/shm/quorvane-fuzz-XXXXXX", "/tmp/quorvane-fuzz-XXXXXX"}) {
    std::snprintf(scratchFolder, sizeof scratchFolder, "%s", pattern);
    if (mkdtemp(scratchFolder) != nullptr) {
      boardFolder = std::string(scratchFolder) + "/DB0XYZ";
      FUZZ_CHECK(mkdir(boardFolder.c_str(), 0700) == 0);
      std::atexit(removeScratch);
      return boardFolder;
    }
  }
  std::abort();
}

void writeFile(const std::string& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  FUZZ_CHECK(std::fclose(file) == 0);
}

void checkRecordFile(std::string_view text) {
  BoardState state;
  if (!parseRecordFileText(text, state) || !state.complete()) return;
  BoardState back;
  FUZZ_CHECK(parseRecordFileText(recordFileText(state), back));
  FUZZ_CHECK(back.complete() && back.sameAs(state));
}

void checkSideFile(std::string_view text) {
  const RecordInfo info = parseRecordInfo(text);
  const RecordInfo back = parseRecordInfo(formatRecordInfo(info));
  FUZZ_CHECK(back.kind == info.kind && back.stamp == info.stamp);
  FUZZ_CHECK(back.version == info.version && back.port == info.port);
  FUZZ_CHECK(back.unconfirmed == info.unconfirmed && back.before == info.before);
  FUZZ_CHECK(back.seen == info.seen);
  if (info.kind == RecordKind::AfterSend) FUZZ_CHECK(back.written == info.written);
  FUZZ_CHECK(back.hasBytes == info.hasBytes);
  if (info.hasBytes && !info.bytesDamaged) {
    FUZZ_CHECK(!back.bytesDamaged && back.bytes.sameAs(info.bytes));
  }
  for (const std::string& seen : info.seen) {
    HistoryClock::time_point time;
    seenTime(seen, time);
    (void)seenRest(seen);
  }
}

void checkIndex(std::string_view text) {
  std::vector<IndexEntry> entries;
  uint64_t folderTime = 0;
  if (!parseIndex(text, entries, folderTime)) return;
  std::vector<IndexEntry> back;
  uint64_t timeBack = 0;
  FUZZ_CHECK(parseIndex(formatIndex(entries, folderTime), back, timeBack));
  FUZZ_CHECK(timeBack == folderTime);
  FUZZ_CHECK(back.size() == entries.size());
  for (size_t i = 0; i < back.size(); ++i) {
    FUZZ_CHECK(back[i].stem == entries[i].stem && back[i].hash == entries[i].hash);
    FUZZ_CHECK(back[i].lastSeen == entries[i].lastSeen);
  }
}

void checkLoad(std::string_view eep, std::string_view side) {
  const std::string stem = scratchBoard() + "/20261224T165003Z-after-send";
  writeFile(stem + ".eep", eep);
  writeFile(stem + ".info", side);
  StoredRecord record;
  FUZZ_CHECK(HistoryStore::load(stem + ".eep", record));
  switch (record.condition) {
    case RecordCondition::Whole:
      FUZZ_CHECK(record.state.complete() && record.damage.empty());
      break;
    case RecordCondition::Partial:
      FUZZ_CHECK(!record.state.complete() && record.damage.empty());
      break;
    case RecordCondition::Damaged:
      FUZZ_CHECK(!record.damage.empty());
      break;
  }
  // Without its .eep the side file alone says what the record is.
  unlink((stem + ".eep").c_str());
  FUZZ_CHECK(HistoryStore::load(stem + ".info", record));
  FUZZ_CHECK(record.condition != RecordCondition::Whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first = std::min(input.find('\f'), input.size());
  const size_t second = std::min(input.find('\f', first + 1), input.size());
  const std::string_view eep = input.substr(0, first);
  const std::string_view side = first < size ? input.substr(first + 1, second - first - 1) : "";
  const std::string_view index = second < size ? input.substr(second + 1) : "";
  checkRecordFile(eep);
  checkSideFile(side);
  checkIndex(index);
  checkLoad(eep, side);
  return 0;
}
