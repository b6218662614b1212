// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What each operating system gives the history: private folders and files made only anew.

// Makes the folder and the missing ones above it; those it makes are the user's alone (0700 on
// POSIX; on Windows the user's profile folder keeps them private). false with error when the
// folder is not there afterwards.
bool makePrivateFolder(const std::string& path, std::string& error);

enum class CreateResult { Created, Exists, Failed };
// Creates an empty file that only the user may read and write; Exists when the name is taken,
// whoever took it: two programs never get the same name.
CreateResult createPrivateFile(const std::string& path, std::string& error);

// The system's text for the last failure of a file call.
std::string lastSystemError();
