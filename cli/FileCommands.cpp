// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FileCommands.h"

#include "cli/Assignments.h"
#include "cli/ImageListing.h"
#include "cli/Output.h"
#include "diagnostics/TerminalText.h"
#include "image/EepromFile.h"

bool loadImage(const std::string& file, ParameterBlock& block) {
  std::string refusal;
  if (block.loadFile(file.c_str(), &refusal)) return true;
  const std::string why = refusal == "Error on open of file" ? "" : ": " + refusal;
  printMessage(("Error on open of file: " + terminalName(file) + why).c_str());
  return false;
}

bool saveImage(const std::string& file, const ParameterBlock& block) {
  if (block.saveFile(file.c_str())) return true;
  printMessage(("Error on save of file: " + terminalName(file)).c_str());
  return false;
}

int showBlock(const ParameterBlock& block, bool json) {
  const std::vector<Entry> entries = listImage(block);
  if (json) {
    printJson(entries, output.results);
  } else {
    printListing(entries, output.results);
  }
  return ExitSuccess;
}

int setParameters(const std::string& file, const std::vector<std::string>& assignments) {
  ParameterBlock block;
  if (!loadImage(file, block)) return ExitFileFailed;
  std::string error;
  uint8_t assigned[ImageSize] = {};
  if (!applyAssignments(assignments, block, error, assigned)) {
    printMessage(terminalName(error + "; nothing written").c_str());
    return ExitUsage;
  }
  // Only the assigned bytes change: the file's other bytes and records stay as they are.
  if (updateEepromFile(file.c_str(), block.bytes, assigned)) return ExitSuccess;
  printMessage(("Error on save of file: " + file).c_str());
  return ExitFileFailed;
}

int diffBlocks(const ParameterBlock& before, const ParameterBlock& after) {
  const int differences = printDifferences(listImage(before), listImage(after), output.results);
  return differences == 0 ? ExitSuccess : ExitBoardFailed;
}
