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
// Two board folders' names alike but for the case of their letters: "db0xyz" names DB0XYZ.
bool sameBoardName(std::string_view a, std::string_view b);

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

// A write sent whose OK never came: the board may hold this value or the one before.
struct UnconfirmedWrite {
  int32_t address = 0;
  uint8_t value = 0;  // the value the send meant to write
  bool operator==(const UnconfirmedWrite&) const = default;
};

// The side file beside each record: what the .eep cannot say. A record that knows only some
// bytes has no .eep (which any program would take for a whole configuration): its bytes are in
// its side file alone.
struct RecordInfo {
  RecordKind kind = RecordKind::Received;
  std::string stamp;
  std::string version;
  std::string port;
  std::vector<int32_t> written;  // after a send: the addresses whose writes were confirmed
  std::vector<UnconfirmedWrite> unconfirmed;  // after a send: writes whose OK never came
  std::string before;             // after a send: "BOARD/FILE" of the record the send began from
  std::vector<std::string> seen;  // later identical records: "stamp kind port"
  // "bytes:" of a record that knows only some bytes; bytesDamaged when that line does not hold.
  bool hasBytes = false;
  bool bytesDamaged = false;
  BoardState bytes;
};
std::string formatRecordInfo(const RecordInfo& info);
// Addresses as two hex digits each, one blank between: "05 17 2C", as side files and lists show.
std::string addressList(const std::vector<int32_t>& addresses);
RecordInfo parseRecordInfo(std::string_view text);
// One "seen" line for the side file of the record that a new identical one repeats.
std::string seenLine(const std::string& stamp, RecordKind kind, const std::string& port);
// The time of a "seen" entry; false when the entry does not begin with one.
bool seenTime(const std::string& seen, HistoryClock::time_point& time);
// What follows a "seen" entry's time (" kind port"); "" when there is nothing.
std::string seenRest(const std::string& seen);
// Text from a board or a user kept to one printable line.
std::string printableLine(std::string_view text);
