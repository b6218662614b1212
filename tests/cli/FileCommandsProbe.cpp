// SPDX-License-Identifier: GPL-3.0-or-later
// show, set and diff of files built from the file commands' library alone, without the port, the
// link or the worker: that it links at all, and what nm finds in it, is the check that these
// commands need no port (file-commands-link.sh).
//   file_commands_probe show FILE [--json] | set FILE KEY=VALUE... | diff FILE FILE
#include <string>
#include <vector>

#include "cli/FileCommands.h"
#include "cli/Output.h"

int main(int argc, char** argv) {
  routeDiagnostics(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "show") {
    ParameterBlock block;
    if (!loadImage(args[1], block)) return ExitFileFailed;
    return showBlock(block, args.size() == 3 && args[2] == "--json");
  }
  if (args.size() >= 3 && args[0] == "set") {
    return setParameters(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  if (args.size() == 3 && args[0] == "diff") {
    ParameterBlock before;
    ParameterBlock after;
    if (!loadImage(args[1], before) || !loadImage(args[2], after)) return ExitFileFailed;
    return diffBlocks(before, after);
  }
  printMessage("file_commands_probe show FILE [--json] | set FILE KEY=VALUE... | diff FILE FILE");
  return ExitUsage;
}
