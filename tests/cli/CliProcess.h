// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// One run of quorvane-cli as a separate process: its exit code and both streams.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// What the program's standard error is: a pipe like its standard output, or a pseudo-terminal as
// in a shell.
enum class StandardError { Pipe, Terminal };

// Runs the program with the arguments and waits for its end; its standard input is the file
// input when one is named.
CliRun runCli(const std::vector<std::string>& arguments,
              StandardError standardError = StandardError::Pipe, const std::string& input = "");

// runCli with files that may not grow beyond bytes (RLIMIT_FSIZE, which stops root too): a
// write past the limit fails with EFBIG.
CliRun runCliWithFileSizeLimit(const std::vector<std::string>& arguments, unsigned long bytes);

// The whole content of a file; "" when it cannot be read.
std::string fileText(const std::string& path);
// A fixture file of tests/cli/data.
std::string fixture(const std::string& name);
