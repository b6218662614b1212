// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/ParameterBlock.h"

enum class RecordKind { Received, BeforeSend, AfterSend };

// "received", "before-send", "after-send": as the file names and the listing show them.
const char* recordKindName(RecordKind kind);
bool parseRecordKind(std::string_view text, RecordKind& kind);

// The call sign field (Morsekennung): up to its first 0 byte.
inline constexpr int32_t CallSignOffset = 32;
inline constexpr int32_t CallSignWidth = 9;
std::string callSignOf(const uint8_t* bytes);
// The folder that holds a board's records. The call sign comes from the board, so anything but
// letters, digits, '-' and '_' is written as %XX: no separator, no "..", no name that a file
// system refuses or treats as a device. An empty call sign is "unnamed".
std::string boardFolderName(std::string_view callSign);

using HistoryClock = std::chrono::system_clock;
// UTC to the second, "20261224T165003Z".
std::string timeStamp(HistoryClock::time_point time);
bool parseTimeStamp(std::string_view text, HistoryClock::time_point& time);

// A record's file name: "20261224T165003Z-received.eep", with "-2", "-3", ... before ".eep"
// when two records share the second.
struct RecordName {
  std::string stamp;
  RecordKind kind = RecordKind::Received;
  int32_t counter = 1;
};
std::string recordFileName(const RecordName& name);
bool parseRecordFileName(std::string_view fileName, RecordName& name);
// Older first: by time, then by counter.
bool recordNameBefore(const RecordName& a, const RecordName& b);

// What is known of a board's bytes: known[a] = 1 where bytes[a] is the board's.
struct BoardState {
  uint8_t bytes[ImageSize] = {};
  uint8_t known[ImageSize] = {};
  bool complete() const;
  bool sameAs(const BoardState& other) const;
};

// The side file beside each record: what the .eep cannot say. Which bytes a record knows is in
// the .eep itself (the bytes its records give), so a side file lost says only less.
struct RecordInfo {
  RecordKind kind = RecordKind::Received;
  std::string stamp;
  std::string version;
  std::string port;
  std::vector<int32_t> written;   // after a send: the addresses whose writes were confirmed
  std::vector<std::string> seen;  // later identical records: "stamp kind port"
};
std::string formatRecordInfo(const RecordInfo& info);
// Addresses as two hex digits each, one blank between: "05 17 2C", as side files and lists show.
std::string addressList(const std::vector<int32_t>& addresses);
RecordInfo parseRecordInfo(std::string_view text);
// One "seen" line for the side file of the record that a new identical one repeats.
std::string seenLine(const std::string& stamp, RecordKind kind, const std::string& port);
// Text from a board or a user kept to one printable line.
std::string printableLine(std::string_view text);
