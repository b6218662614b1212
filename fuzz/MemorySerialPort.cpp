// SPDX-License-Identifier: GPL-3.0-or-later
// SerialPort over an in-memory byte queue, for fuzzing: the reads never wait. A read of an empty
// queue is at once a time-out (or a failure, or one more byte of an endless stream, when asked),
// so the 500 ms read time-out, the 1 ms flush and the wait for the LF behind a CR cost
// nothing.

#include "fuzz/MemorySerialPort.h"

#include <cstring>

#include "port/LocalTransport.h"
#include "port/SerialPort.h"
#include "port/SerialPortBackend.h"

// The memory port's side of a SerialPort: only the read time-out, which the reads never wait.
struct LocalBackend {
  int32_t readTimeoutMs = ReadTimeoutMs;
};

namespace {

struct MemoryPort {
  uint8_t queue[memory_port::QueueCapacity];
  size_t head = 0;  // next byte to read
  size_t tail = 0;  // one past the last byte waiting
  const uint8_t* answer = nullptr;
  size_t answerLength = 0;
  bool failWhenEmpty = false;
  bool babbleWhenEmpty = false;
  uint8_t babbleByte = 0;
  uint8_t written[memory_port::WrittenCapacity];
  size_t writtenLength = 0;
  size_t writeCalls = 0;
  size_t readAttempts = 0;
};

MemoryPort port;

// Appends to the queue; what does not fit is dropped (inputs are far smaller than the queue).
void enqueue(const uint8_t* data, size_t length) {
  if (port.head == port.tail) port.head = port.tail = 0;
  const size_t room = memory_port::QueueCapacity - port.tail;
  const size_t taken = length < room ? length : room;
  if (taken > 0) std::memcpy(port.queue + port.tail, data, taken);
  port.tail += taken;
}

void recordWrite(const uint8_t* data, uint32_t length) {
  ++port.writeCalls;
  for (uint32_t i = 0; i < length; ++i) {
    if (port.writtenLength < memory_port::WrittenCapacity) {
      port.written[port.writtenLength] = data[i];
    }
    ++port.writtenLength;
  }
}

}  // namespace

namespace memory_port {

void reset() {
  port.head = port.tail = 0;
  port.answer = nullptr;
  port.answerLength = 0;
  port.failWhenEmpty = false;
  port.babbleWhenEmpty = false;
  clearRecord();
}

void clearRecord() {
  port.writtenLength = 0;
  port.writeCalls = 0;
  port.readAttempts = 0;
}

void feed(const uint8_t* data, size_t length) {
  enqueue(data, length);
}

void answerNextWrite(const uint8_t* data, size_t length) {
  port.answer = data;
  port.answerLength = length;
}

void failWhenEmpty(bool fail) {
  port.failWhenEmpty = fail;
}

void babbleWhenEmpty(bool babble, uint8_t byte) {
  port.babbleWhenEmpty = babble;
  port.babbleByte = byte;
}

size_t pendingLength() {
  return port.tail - port.head;
}

uint8_t pendingAt(size_t index) {
  return port.queue[port.head + index];
}

size_t writeCalls() {
  return port.writeCalls;
}

size_t writtenLength() {
  return port.writtenLength;
}

const uint8_t* written() {
  return port.written;
}

size_t readAttempts() {
  return port.readAttempts;
}

int32_t readTimeoutMs(const SerialPort& serial) {
  return serial.local().backend().readTimeoutMs;
}

}  // namespace memory_port

LocalBackend* newLocalBackend() {
  return new LocalBackend;
}

void LocalBackendDeleter::operator()(LocalBackend* backend) const {
  delete backend;
}

int32_t openLocalPort(LocalBackend& backend, const char* /*portName*/, OpenFailure& /*failure*/) {
  writeLineSettings();
  backend.readTimeoutMs = ReadTimeoutMs;
  writeReadTimeout();
  return 0;
}

void closeLocalPort(LocalBackend& /*backend*/) {}

int32_t flushLocalInput(LocalBackend& backend, PortDrain& drain) {
  return drainWithOwnTimeout(drain, backend.readTimeoutMs);
}

bool writeLocalPort(LocalBackend& /*backend*/, const uint8_t* data, uint32_t length) {
  recordWrite(data, length);
  // The controller answers once the command is out.
  enqueue(port.answer, port.answerLength);
  port.answer = nullptr;
  port.answerLength = 0;
  return true;
}

ReadOutcome readLocalByte(LocalBackend& /*backend*/, int32_t /*waitMs*/, uint8_t& byte) {
  ++port.readAttempts;
  if (port.head == port.tail) {
    if (port.babbleWhenEmpty) {
      byte = port.babbleByte;
      return ReadOutcome::Byte;
    }
    return port.failWhenEmpty ? ReadOutcome::Failed : ReadOutcome::TimedOut;
  }
  byte = port.queue[port.head++];
  return ReadOutcome::Byte;
}
