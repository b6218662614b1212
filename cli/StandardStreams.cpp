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

bool loadImageText(std::string_view text, EepromImage& image, size_t* recordBytes) {
  if (text.size() > MaxEepromFileSize) return false;
  HexRecordScan scan;
  const std::string digits = parseHexRecords(text, ImageSize, &scan);
  if (scan.foreignByte || scan.recordBytes == 0) return false;
  for (size_t i = 0; i < digits.size() / 2; ++i) {
    image.bytes[i] = static_cast<uint8_t>(hexToInt(digits.data() + 2 * i, 2));
    image.changed[i] = 1;
  }
  if (recordBytes != nullptr) *recordBytes = scan.recordBytes;
  return true;
}

int readSourceOrInput(const Source& source, EepromImage& image, const Settings& settings) {
  if (!source.port.empty() || source.file != StandardStreamName)
    return readSource(source, image, settings);
  std::string text;
  if (readStandardInput(text) && loadImageText(text, image)) return ExitSuccess;
  printMessage("Error on open of file: standard input");
  return ExitFileFailed;
}

bool writeImageToOutput(const EepromImage& image) {
  const std::string text = eepromFileText(image.bytes);
  useBinaryMode(output.results);
  const bool written = std::fwrite(text.data(), 1, text.size(), output.results) == text.size() &&
                       std::fflush(output.results) == 0;
  if (!written) printMessage("Error on write of file: standard output");
  return written;
}
