// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "history/HistoryFiles.h"

// What each operating system's file calls give the history's portable file operations.

// Flushes a file to the disk.
bool syncFile(const std::string& path);
// Gives the written temporary the name path unless path is taken (Exists); the temporary may
// stay behind, for the caller to remove. With sync the new name is flushed to the disk too.
CreateResult placeNew(const std::string& temp, const std::string& path, bool sync,
                      std::string& error);
// Renames temp over path, a link at path replaced itself.
bool renameOver(const std::string& temp, const std::string& path, std::string& error);
void removeFile(const std::string& path);
