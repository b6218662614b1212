// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// What each operating system's backend gives the EEPROM file: the file operations themselves.

// Reads a file on a disk whole, at most limit + 1 bytes (so that a larger one shows). false for
// anything else (a FIFO, a device, a folder) without waiting for it, or when it cannot be read.
bool readDiskFile(const char* path, size_t limit, std::string& text);

enum class SaveOutcome { Saved, OpenFailed, WriteFailed };

// Replaces the file that path names (through symbolic links: their target) by text, safely: a
// new temporary beside it, written and flushed to the disk, renamed over it. OpenFailed when the
// target is no regular file or no temporary can be made; WriteFailed when writing, flushing or
// renaming failed (the target is then as it was), or when the folder could not be flushed after
// the rename (the new file is in place but might not survive a power cut). No temporary is left.
SaveOutcome replaceFileSafely(const char* path, const std::string& text);

#ifndef _WIN32
// fsync(2) as the safe save calls it: on the temporary before the rename, on the folder after it.
// Tests put their own here to watch those calls and to make one fail.
extern int (*saveFsync)(int fd);
#endif

// Temporaries beside the target: name.~tmp0, name.~tmp1, ...; one that exists is never taken.
inline constexpr int TempNameAttempts = 100;
