// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StandardStreams.h"

#include <cstdio>

#include "cli/ChildProcess.h"
#include "cli/Output.h"
#include "image/EepromFile.h"
#include "image/HexText.h"

namespace {

// Standard input's whole text, up to one byte more than any file the reader takes.
bool readStandardInput(std::string& text) {
  useBinaryMode(stdin);
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    text.append(buffer, got);
    if (text.size() > MaxEepromFileSize) return false;
  }
  return std::ferror(stdin) == 0;
}

}  // namespace

int readSourceOrInput(const Source& source, ParameterBlock& block, const Settings& settings) {
  if (!source.port.empty() || source.file != StandardStreamName)
    return readSource(source, block, settings);
  std::string text;
  std::string refusal;
  if (readStandardInput(text) && block.loadText(text, &refusal)) return ExitSuccess;
  const std::string why =
      refusal.empty() || refusal == "Error on open of file" ? "" : ": " + refusal;
  printMessage(("Error on open of file: standard input" + why).c_str());
  return ExitFileFailed;
}

bool writeBlockToOutput(const ParameterBlock& block) {
  const std::string text = eepromFileText(block.bytes);
  useBinaryMode(output.results);
  const bool written = std::fwrite(text.data(), 1, text.size(), output.results) == text.size() &&
                       std::fflush(output.results) == 0;
  if (!written) printMessage("Error on write of file: standard output");
  return written;
}
