// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryObserver.h"

#include <algorithm>

namespace {

bool knowsCallSign(const BoardState& state) {
  return std::all_of(state.known + CallSignOffset, state.known + CallSignOffset + CallSignWidth,
                     [](uint8_t known) { return known != 0; });
}

bool knowsAnything(const BoardState& state) {
  return std::any_of(state.known, state.known + ImageSize,
                     [](uint8_t known) { return known != 0; });
}

}  // namespace

void HistoryObserver::nextReceiveIsBeforeSend() {
  std::lock_guard lock(mutex);
  beforeSend = true;
}

HistoryObserver::KnownBoard* HistoryObserver::knownOn(const std::string& port) {
  for (KnownBoard& board : boards) {
    if (board.port == port) return &board;
  }
  return nullptr;
}

void HistoryObserver::forget(const std::string& port) {
  std::erase_if(boards, [&port](const KnownBoard& board) { return board.port == port; });
}

void HistoryObserver::jobEnded(const JobOutcome& outcome) {
  std::lock_guard lock(mutex);
  const bool sending = isSend(outcome.code);
  if (outcome.code == JobCode::Receive) {
    const RecordKind kind = beforeSend ? RecordKind::BeforeSend : RecordKind::Received;
    beforeSend = false;
    if (outcome.succeeded()) received(outcome, kind);
  } else if (sending && (outcome.succeeded() || outcome.failure == JobFailure::TransferFailed)) {
    sent(outcome);
  }
  // A port that did not open, or a board that gave no supported version: the board there may
  // have been changed for another one.
  if (outcome.failure == JobFailure::PortOpen || outcome.failure == JobFailure::NoVersionReply ||
      outcome.failure == JobFailure::UnsupportedVersion) {
    forget(outcome.portName);
  }
}

void HistoryObserver::received(const JobOutcome& outcome, RecordKind kind) {
  NewRecord record;
  record.kind = kind;
  record.id = ++lastId;
  std::copy(outcome.bytes, outcome.bytes + ImageSize, record.state.bytes);
  std::fill(record.state.known, record.state.known + ImageSize, 1);
  record.callSign = callSignOf(record.state.bytes);
  record.version = outcome.versionReply;
  record.port = outcome.portName;
  forget(record.port);
  boards.push_back({record.port, record.version, record.state, {}, record.id});
  sink.keepRecord(record);
}

void HistoryObserver::sent(const JobOutcome& outcome) {
  NewRecord record;
  record.kind = RecordKind::AfterSend;
  record.id = ++lastId;
  record.version = outcome.versionReply;
  record.port = outcome.portName;
  // What this program last knew of the board, if it is the same firmware; then the writes the
  // board confirmed. Without a read before, only those writes are known.
  const KnownBoard* known = knownOn(record.port);
  std::string boardCallSign;
  if (known != nullptr && knowsCallSign(known->state))
    boardCallSign = callSignOf(known->state.bytes);
  if (known != nullptr && known->version == record.version) {
    record.state = known->state;
    record.unconfirmed = known->unconfirmed;
    record.basedOn = known->id;
  }
  const bool completeSendAll = outcome.code == JobCode::SendAll && outcome.completed;
  for (int32_t a = 0; a < ImageSize; ++a) {
    if (outcome.written[a] == 0 && !completeSendAll) continue;
    record.state.bytes[a] = outcome.bytes[a];
    record.state.known[a] = 1;
    if (outcome.written[a] != 0) record.written.push_back(a);
    std::erase_if(record.unconfirmed, [a](const UnconfirmedWrite& w) { return w.address == a; });
  }
  // The write that failed may have been taken before its OK was lost: the board holds either.
  const int32_t failed = outcome.failedAddress;
  if (outcome.failure == JobFailure::TransferFailed && failed >= 0 && failed < ImageSize &&
      outcome.written[failed] == 0) {
    std::erase_if(record.unconfirmed,
                  [failed](const UnconfirmedWrite& w) { return w.address == failed; });
    record.unconfirmed.push_back({failed, outcome.bytes[failed]});
  }
  forget(record.port);
  if (!knowsAnything(record.state)) return;  // nothing was written, nothing was known
  boards.push_back({record.port, record.version, record.state, record.unconfirmed, record.id});
  // Filed under the board it was read from; "unnamed" when nothing of its call sign is known.
  record.callSign = knowsCallSign(record.state) ? callSignOf(record.state.bytes) : boardCallSign;
  sink.keepRecord(record);
}
