// SPDX-License-Identifier: GPL-3.0-or-later
// test: the RogerBeep, Call or CW test, after PTT Off.
#include <memory>

#include "cli/Output.h"
#include "cli/Subcommand.h"

namespace {

struct TestOptions {
  std::string port = DefaultPortName;
  std::string test;
};

JobCode testCode(const std::string& test) {
  if (test == "rb") return JobCode::TestRogerBeep;
  if (test == "call") return JobCode::TestCall;
  return JobCode::TestCw;
}

// The tests run only after PTT Off succeeded in this run.
int runTest(const std::string& port, JobCode code) {
  BoardSession session(port, ProgressBar::Hidden);
  printResult("A test needs PTT Off: sending PTT Off first");
  if (!reportJob(session.run(JobCode::PttOff))) return ExitBoardFailed;
  return reportJob(session.run(code)) ? ExitSuccess : ExitBoardFailed;
}

}  // namespace

Subcommand setupTest(CLI::App& app, const Settings&) {
  auto options = std::make_shared<TestOptions>();
  CLI::App* test = app.add_subcommand("test", "RogerBeep, Call or CW test (sends PTT Off first)");
  addPortOption(*test, options->port);
  test->add_option("test", options->test, "rb, call or cw")
      ->required()
      ->check(CLI::IsMember({"rb", "call", "cw"}));
  return {test, [options] { return runTest(options->port, testCode(options->test)); }};
}
