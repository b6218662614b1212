// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/CliProcess.h"

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "cli/ChildProcess.h"

CliRun runCli(const std::vector<std::string>& arguments, StandardError standardError,
              const std::string& input) {
  std::vector<std::string> words{QUORVANE_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  ChildLimits limits;
  limits.seconds = 50;  // a hung child fails the test, not the suite
  limits.errorOnTerminal = standardError == StandardError::Terminal;
  const std::string text = input.empty() ? "" : fileText(input);
  if (!input.empty()) limits.input = &text;
  const ChildRun child = runChild(words, limits);
  CliRun run;
  if (!child.started || child.timedOut) return run;
  run.exitCode = child.exitCode;
  run.out = child.out;
  run.err = child.err;
  return run;
}

CliRun runCliWithFileSizeLimit(const std::vector<std::string>& arguments, unsigned long bytes) {
  // The child inherits the limit and the ignored SIGXFSZ (which would otherwise kill it); this
  // process writes no file until both are back.
  rlimit kept{};
  getrlimit(RLIMIT_FSIZE, &kept);
  const rlimit limited{static_cast<rlim_t>(bytes), kept.rlim_max};
  struct sigaction ignore {};
  struct sigaction keptAction {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &keptAction);
  setrlimit(RLIMIT_FSIZE, &limited);
  CliRun run = runCli(arguments);
  setrlimit(RLIMIT_FSIZE, &kept);
  sigaction(SIGXFSZ, &keptAction, nullptr);
  return run;
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string fixture(const std::string& name) {
  return std::string(QUORVANE_CLI_DATA) + "/" + name;
}
