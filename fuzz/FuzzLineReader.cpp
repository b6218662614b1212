// SPDX-License-Identifier: GPL-3.0-or-later
// The line reader and the reply parsing of every controller operation take whatever the serial
// line delivers. Each input is a sequence of steps; each step is one receiveLine or one
// controller operation against reply bytes from the input, checked against a model of the
// line framing: the line, the result, what was sent, what was left waiting, and the buffers.
//
// A step is four bytes and its reply: [selector][parameter 1][parameter 2][reply length] reply.
// selector % OperationCount picks the operation; the bits of selector / OperationCount pick a
// failing port (reads of an empty queue fail instead of timing out), out-of-range arguments, and
// a device that never stops sending (reads of an empty queue get parameter 2, never a line end),
// which the flush and the line must end on their bounds.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#include "fuzz/FuzzCheck.h"
#include "fuzz/MemorySerialPort.h"
#include "link/ControllerLink.h"
#include "link/LineChannel.h"
#include "port/PortTiming.h"

namespace {

enum class Operation : uint8_t {
  ReceiveLine,
  QueryVersion,
  ReadByte,
  ReadByteChecked,
  WriteByte,
  RogerBeep,
  Call,
  Cw,
  Reset,
  PttAuto,
  PttOn,
  PttOff,
  Count
};
constexpr uint8_t OperationCount = static_cast<uint8_t>(Operation::Count);

constexpr uint8_t FailingPortBit = 1;
constexpr uint8_t BadAddressBit = 2;
constexpr uint8_t BadValueBit = 4;
constexpr uint8_t BabbleBit = 8;

constexpr int32_t Capacities[] = {1, 2, 10, 12, 20};
constexpr int32_t OutOfRange[] = {-1,
                                  256,
                                  -256,
                                  1000,
                                  511,
                                  -129,
                                  std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max()};
constexpr int32_t ByteReplyCapacity = 10;
constexpr int32_t CommandReplyCapacity = 12;
constexpr int32_t VersionReplyCapacity = 20;
constexpr size_t GuardLength = 16;
constexpr uint8_t GuardByte = 0xA5;
constexpr int MaxSteps = 32;
constexpr size_t MaxLine = 32;

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;

// What receiveLine must make of the bytes waiting (and behind them, when babbling, the babble
// byte for ever): the line ends at the first CR or LF, a CR takes one byte behind it (its LF)
// along, an overlong line is cut to capacity - 1 characters with the rest read up to its end,
// no line end within LineByteLimit bytes fails the line, and so does the data running out.
// A CR with nothing behind it leaves its LF owed: the next line skips an LF that comes first.
struct ExpectedLine {
  bool timedOut = true;
  char text[MaxLine] = {};
  int32_t length = 0;
  size_t consumed = 0;  // of the bytes waiting; babble is never queued
  bool lineFeedOwed = false;
};

ExpectedLine expectLine(const uint8_t* bytes, size_t count, int32_t capacity, const uint8_t* babble,
                        bool lineFeedOwed) {
  ExpectedLine line;
  const size_t first = lineFeedOwed && count > 0 && bytes[0] == LF ? 1 : 0;
  for (size_t i = first; i < count || babble != nullptr; ++i) {
    const uint8_t byte = i < count ? bytes[i] : *babble;
    if (byte == LF || byte == CR) {
      line.timedOut = false;
      line.consumed = std::min(byte == CR ? i + 2 : i + 1, count);
      line.lineFeedOwed = byte == CR && i + 1 >= count && babble == nullptr;
      return line;
    }
    if (line.length < capacity - 1) line.text[line.length++] = static_cast<char>(byte);
    if (i - first + 1 >= static_cast<size_t>(LineByteLimit)) {
      line.length = 0;
      line.consumed = std::min(i + 1, count);
      return line;
    }
  }
  line.length = 0;
  line.consumed = count;
  return line;
}

bool beginsWith(const ExpectedLine& line, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return !line.timedOut && static_cast<size_t>(line.length) >= length &&
         std::memcmp(line.text, prefix, length) == 0;
}

bool isUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The controller's two-digit rule, unchecked: code - 55 above '@', else code - 48; high << 4 | low.
int32_t pairValue(char high, char low) {
  auto digit = [](char c) {
    const int32_t code = static_cast<signed char>(c);
    return code > 64 ? code - 55 : code - 48;
  };
  return static_cast<int32_t>(static_cast<uint32_t>(digit(high)) << 4) | digit(low);
}

// The character at position of the 10-byte read buffer after the reply: the reply's, else 0
// (its NUL, or the cleared buffer behind the three command characters).
char byteReplyAt(const ExpectedLine& line, int32_t position) {
  return position < line.length ? line.text[position] : '\0';
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool empty() const { return at >= size; }
  uint8_t take() { return at < size ? data[at++] : 0; }
  const uint8_t* takeChunk(size_t wanted, size_t& got) {
    got = wanted < size - at ? wanted : size - at;
    const uint8_t* chunk = data + at;
    at += got;
    return chunk;
  }
};

struct Step {
  Operation operation;
  bool failingPort;
  bool babbling;
  uint8_t babbleByte;  // never CR or LF
  int32_t address;
  int32_t value;
  int32_t capacity;
  const uint8_t* reply;
  size_t replyLength;
};

Step takeStep(Input& input) {
  const uint8_t selector = input.take();
  const uint8_t first = input.take();
  const uint8_t second = input.take();
  const uint8_t length = input.take();
  const uint8_t variant = selector / OperationCount;
  Step step{};
  step.operation = static_cast<Operation>(selector % OperationCount);
  step.failingPort = (variant & FailingPortBit) != 0;
  step.babbling = (variant & BabbleBit) != 0;
  step.babbleByte = (second == CR || second == LF) ? 'A' : second;
  step.address = (variant & BadAddressBit) ? OutOfRange[first % 8] : first;
  step.value = (variant & BadValueBit) ? OutOfRange[second % 8] : second;
  step.capacity = Capacities[first % 5];
  step.reply = input.takeChunk(length, step.replyLength);
  return step;
}

size_t snapshotPending(uint8_t* out) {
  const size_t count = memory_port::pendingLength();
  for (size_t i = 0; i < count; ++i) out[i] = memory_port::pendingAt(i);
  return count;
}

// What is still waiting must be exactly the bytes the reader did not consume.
void checkLeftOver(const uint8_t* bytes, size_t count, size_t consumed) {
  FUZZ_CHECK(memory_port::pendingLength() == count - consumed);
  for (size_t i = consumed; i < count; ++i) {
    FUZZ_CHECK(memory_port::pendingAt(i - consumed) == bytes[i]);
  }
}

// Holds a line buffer of the given capacity with guard bytes behind it.
struct GuardedBuffer {
  char bytes[VersionReplyCapacity + GuardLength];
  int32_t capacity;

  explicit GuardedBuffer(int32_t capacity) : capacity(capacity) {
    std::memset(bytes, GuardByte, sizeof bytes);
  }
  void checkGuards() const {
    for (size_t i = static_cast<size_t>(capacity); i < capacity + GuardLength; ++i) {
      FUZZ_CHECK(static_cast<uint8_t>(bytes[i]) == GuardByte);
    }
    FUZZ_CHECK(std::memchr(bytes, '\0', static_cast<size_t>(capacity)) != nullptr);
  }
  void checkHolds(const ExpectedLine& line) const {
    checkGuards();
    if (line.timedOut) {
      FUZZ_CHECK(bytes[0] == '\0');
      return;
    }
    FUZZ_CHECK(std::memcmp(bytes, line.text, static_cast<size_t>(line.length)) == 0);
    FUZZ_CHECK(bytes[line.length] == '\0');
  }
};

void runReceiveLine(ControllerLink& link, const Step& step, bool& lineFeedOwed) {
  memory_port::feed(step.reply, step.replyLength);
  uint8_t waiting[memory_port::QueueCapacity];
  const size_t count = snapshotPending(waiting);
  const ExpectedLine expected = expectLine(
      waiting, count, step.capacity, step.babbling ? &step.babbleByte : nullptr, lineFeedOwed);
  lineFeedOwed = expected.lineFeedOwed;

  GuardedBuffer buffer(step.capacity);
  const int32_t result = link.receiveLine(buffer.bytes, step.capacity);

  FUZZ_CHECK(result == (expected.timedOut ? 1 : 0));
  FUZZ_CHECK(link.hasTimedOut() == expected.timedOut);
  buffer.checkHolds(expected);
  checkLeftOver(waiting, count, expected.consumed);
  FUZZ_CHECK(memory_port::writeCalls() == 0);
}

// The command text of the operation; false when its arguments are refused before sending.
bool commandText(const Step& step, char* text) {
  static const char* const Plain[] = {"RB", "CALL", "CW", "RESET", "PTTAUTO", "PTTON", "PTTOFF"};
  const bool addressOk = step.address >= 0 && step.address <= 255;
  const bool valueOk = step.value >= 0 && step.value <= 255;
  switch (step.operation) {
    case Operation::QueryVersion:
      std::strcpy(text, "VERSION");
      return true;
    case Operation::ReadByte:
    case Operation::ReadByteChecked:
      std::snprintf(text, 8, "?%02X", static_cast<unsigned>(step.address & 0xFF));
      return addressOk;
    case Operation::WriteByte:
      std::snprintf(text, 8, "!%02X=%02X", static_cast<unsigned>(step.address & 0xFF),
                    static_cast<unsigned>(step.value & 0xFF));
      return addressOk && valueOk;
    default:
      std::strcpy(text,
                  Plain[static_cast<int>(step.operation) - static_cast<int>(Operation::RogerBeep)]);
      return true;
  }
}

int32_t replyCapacity(Operation operation) {
  switch (operation) {
    case Operation::QueryVersion:
      return VersionReplyCapacity;
    case Operation::ReadByte:
    case Operation::ReadByteChecked:
    case Operation::WriteByte:
      return ByteReplyCapacity;
    default:
      return CommandReplyCapacity;
  }
}

void judgeVersion(ControllerLink& link, const ExpectedLine& reply) {
  GuardedBuffer buffer(VersionReplyCapacity);
  const VersionResult result = link.queryVersion(buffer.bytes);
  const VersionResult expected = reply.timedOut               ? VersionResult::NoReply
                                 : beginsWith(reply, "VERSI") ? VersionResult::VersionReply
                                 : beginsWith(reply, "ERROR") ? VersionResult::ErrorReply
                                                              : VersionResult::OtherReply;
  FUZZ_CHECK(result == expected);
  buffer.checkHolds(reply);
}

void judgeReadByte(ControllerLink& link, const Step& step, bool sent, const ExpectedLine& reply) {
  const int32_t result = link.readEepromByte(step.address);
  int32_t expected = 0;
  if (sent && !reply.timedOut) {
    expected =
        beginsWith(reply, "ERROR") ? 1 : pairValue(byteReplyAt(reply, 4), byteReplyAt(reply, 5));
  }
  FUZZ_CHECK(result == expected);
}

void judgeReadByteChecked(ControllerLink& link, const Step& step, bool sent,
                          const ExpectedLine& reply) {
  uint8_t value = 0;
  const bool result = link.readEepromByteChecked(step.address, value);
  const char high = byteReplyAt(reply, 4);
  const char low = byteReplyAt(reply, 5);
  const bool expected =
      sent && !reply.timedOut && !beginsWith(reply, "ERROR") && isUpperHex(high) && isUpperHex(low);
  FUZZ_CHECK(result == expected);
  if (expected) {
    FUZZ_CHECK(value == pairValue(high, low));
    FUZZ_CHECK(pairValue(high, low) >= 0 && pairValue(high, low) <= 255);
  }
}

void judgeWriteByte(ControllerLink& link, const Step& step, bool sent, const ExpectedLine& reply) {
  const WriteResult result = link.writeEepromByte(step.address, step.value);
  const WriteResult expected = !sent                        ? WriteResult::RefusedOrOtherReply
                               : reply.timedOut             ? WriteResult::NoReply
                               : beginsWith(reply, "OK")    ? WriteResult::Ok
                               : beginsWith(reply, "ERROR") ? WriteResult::ErrorReply
                                                            : WriteResult::RefusedOrOtherReply;
  FUZZ_CHECK(result == expected);
}

// The seven plain commands, in the order of Operation from RogerBeep on.
using PlainCommand = CommandResult (ControllerLink::*)();
constexpr PlainCommand PlainCommands[] = {
    &ControllerLink::testRogerBeep,   &ControllerLink::testCall,   &ControllerLink::testCw,
    &ControllerLink::resetController, &ControllerLink::setPttAuto, &ControllerLink::setPttOn,
    &ControllerLink::setPttOff};
static_assert(std::size(PlainCommands) ==
              static_cast<size_t>(Operation::Count) - static_cast<size_t>(Operation::RogerBeep));

void judgePlainCommand(ControllerLink& link, const Step& step, const ExpectedLine& reply) {
  const auto index =
      static_cast<size_t>(step.operation) - static_cast<size_t>(Operation::RogerBeep);
  const CommandResult result = (link.*PlainCommands[index])();
  const CommandResult expected = reply.timedOut               ? CommandResult::NoReply
                                 : beginsWith(reply, "OK")    ? CommandResult::Ok
                                 : beginsWith(reply, "ERROR") ? CommandResult::ErrorReply
                                                              : CommandResult::OtherReply;
  FUZZ_CHECK(result == expected);
}

// Runs the operation and checks its result against the expected reply line.
void runAndJudge(ControllerLink& link, const Step& step, bool sent, const ExpectedLine& reply) {
  switch (step.operation) {
    case Operation::QueryVersion:
      return judgeVersion(link, reply);
    case Operation::ReadByte:
      return judgeReadByte(link, step, sent, reply);
    case Operation::ReadByteChecked:
      return judgeReadByteChecked(link, step, sent, reply);
    case Operation::WriteByte:
      return judgeWriteByte(link, step, sent, reply);
    default:
      return judgePlainCommand(link, step, reply);
  }
}

// A controller operation: the flush drops what was waiting, the command goes out once and
// exactly, the reply arrives behind it and is read as one line. Refused arguments send, read
// and drop nothing.
void runOperation(ControllerLink& link, const Step& step, bool& lineFeedOwed) {
  uint8_t waiting[memory_port::QueueCapacity];
  const size_t waitingCount = snapshotPending(waiting);
  char command[16] = {};
  const bool sent = commandText(step, command);
  // The flush before the command leaves an owed LF owed: it may still be on its way.
  const ExpectedLine reply =
      sent ? expectLine(step.reply, step.replyLength, replyCapacity(step.operation),
                        step.babbling ? &step.babbleByte : nullptr, lineFeedOwed)
           : ExpectedLine{};
  if (sent) lineFeedOwed = reply.lineFeedOwed;
  memory_port::answerNextWrite(step.reply, step.replyLength);

  runAndJudge(link, step, sent, reply);
  memory_port::answerNextWrite(nullptr, 0);

  if (!sent) {
    FUZZ_CHECK(memory_port::writeCalls() == 0);
    FUZZ_CHECK(memory_port::readAttempts() == 0);
    checkLeftOver(waiting, waitingCount, 0);
    return;
  }
  const size_t length = std::strlen(command);
  FUZZ_CHECK(memory_port::writeCalls() == 1);
  FUZZ_CHECK(memory_port::writtenLength() == length + 2);
  FUZZ_CHECK(std::memcmp(memory_port::written(), command, length) == 0);
  FUZZ_CHECK(memory_port::written()[length] == CR && memory_port::written()[length + 1] == LF);
  FUZZ_CHECK(link.hasTimedOut() == reply.timedOut);
  checkLeftOver(step.reply, step.replyLength, reply.consumed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The port's diagnostics ("Message sent", ...) go to standard output; millions of them would
  // only slow the run. libFuzzer reports on standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  memory_port::reset();
  ControllerLink link;
  // A path, not "COM1": a COM name would search the machine for its device on every input.
  FUZZ_CHECK(link.open("/memory-port") == 0);
  Input input{data, size};
  bool lineFeedOwed = false;
  for (int i = 0; i < MaxSteps && !input.empty(); ++i) {
    const Step step = takeStep(input);
    // What an earlier step left waiting stays: the next flush must drop it.
    const size_t before = memory_port::pendingLength();
    memory_port::clearRecord();
    memory_port::failWhenEmpty(step.failingPort);
    memory_port::babbleWhenEmpty(step.babbling, step.babbleByte);
    if (step.operation == Operation::ReceiveLine) {
      runReceiveLine(link, step, lineFeedOwed);
    } else {
      runOperation(link, step, lineFeedOwed);
    }
    // Failed reads are retried a bounded number of times only: every read either takes a byte
    // or ends a wait (the flush, the line, the look for an LF behind a CR). A device that never
    // stops sending costs at most the flush's and the line's bounds.
    const size_t babbled = step.babbling ? FlushByteLimit + LineByteLimit + 1 : 0;
    FUZZ_CHECK(memory_port::readAttempts() <=
               before + step.replyLength + 3 * ReadAttemptLimit + babbled);
    memory_port::babbleWhenEmpty(false);
    FUZZ_CHECK(memory_port::readTimeoutMs(link) == ReadTimeoutMs);
  }
  link.close();
  return 0;
}
