// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

class SerialPort;

// Control of the in-memory port that replaces the serial device in the fuzz builds. One port per
// process (the fuzzer runs one input at a time); nothing is allocated.
namespace memory_port {

inline constexpr size_t QueueCapacity = 4096;
inline constexpr size_t WrittenCapacity = 128;

// Empties the input queue and the record of writes; reads time out again when the queue is empty.
void reset();
// Forgets the writes and read attempts recorded so far; the bytes waiting stay.
void clearRecord();
// Bytes that are waiting in the input now (noise, the rest of an earlier reply).
void feed(const uint8_t* data, size_t length);
// Bytes the controller answers with: they arrive after the next successful write. The caller
// keeps them alive until then.
void answerNextWrite(const uint8_t* data, size_t length);
// A read of an empty queue fails (a removed adapter) instead of timing out.
void failWhenEmpty(bool fail);
// A read of an empty queue gets this byte, for ever (a device that never stops sending);
// babbleWhenEmpty(false) ends it. Takes precedence over failWhenEmpty.
void babbleWhenEmpty(bool babble, uint8_t byte = 0);

// The bytes still waiting, oldest first.
size_t pendingLength();
uint8_t pendingAt(size_t index);

// Writes since reset: how many calls, how many bytes, and the first WrittenCapacity bytes.
size_t writeCalls();
size_t writtenLength();
const uint8_t* written();
// Read attempts since reset, failed ones included.
size_t readAttempts();
// The read time-out the port keeps now.
int32_t readTimeoutMs(const SerialPort& serial);

}  // namespace memory_port
