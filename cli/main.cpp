// quorvane-cli: backs up, compares, changes and restores a repeater controller's configuration
// from a shell, with the window's jobs and texts.
#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Output.h"

namespace {

constexpr const char* PortHelp = "COM1 to COM4 as the window maps them, or a device path";

// The two operands of diff in the order given, each a file or --port P.
bool diffSources(CLI::App& diff, const CLI::Option* files, const CLI::Option* ports,
                 const std::vector<std::string>& fileNames,
                 const std::vector<std::string>& portNames, std::vector<Source>& sources) {
  size_t nextFile = 0;
  size_t nextPort = 0;
  for (const CLI::Option* option : diff.parse_order()) {
    if (option == files && nextFile < fileNames.size())
      sources.push_back({fileNames[nextFile++], ""});
    if (option == ports && nextPort < portNames.size())
      sources.push_back({"", portNames[nextPort++]});
  }
  return sources.size() == 2;
}

JobCode pttCode(const std::string& mode) {
  if (mode == "auto") return JobCode::PttAuto;
  if (mode == "on") return JobCode::PttOn;
  return JobCode::PttOff;
}

JobCode testCode(const std::string& test) {
  if (test == "rb") return JobCode::TestRogerBeep;
  if (test == "call") return JobCode::TestCall;
  return JobCode::TestCw;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Backs up, compares, changes and restores the configuration of a repeater "
      "controller, and sends it its test, reset and PTT commands."};
  app.name("quorvane-cli");
  app.set_version_flag("--version", std::string("quorvane-cli ") + QUORVANE_VERSION);
  app.require_subcommand(1);
  Settings settings;
  bool diagnostics = false;
  app.add_flag("-q,--quiet", settings.quiet, "No progress bar on standard error");
  app.add_flag("--diagnostics", diagnostics,
               "The serial port's diagnostics (line settings, sends) on standard error");
  app.fallthrough();

  std::string port = "COM1";
  auto addPort = [&port](CLI::App* command) {
    command->add_option("-p,--port", port, std::string(PortHelp) + " (default COM1)");
  };

  CLI::App* ports =
      app.add_subcommand("ports", "The serial devices found, and what COM1 to COM4 stand for");

  CLI::App* show = app.add_subcommand("show", "Every parameter of a file or a board, by its label");
  std::string showFile;
  std::string showPort;
  bool json = false;
  bool keys = false;
  show->add_option("file", showFile, ".eep file to show");
  show->add_option("-p,--port", showPort, std::string("Show the board on this port: ") + PortHelp);
  show->add_flag("--json", json, "One JSON object with stable keys");
  show->add_flag("--keys", keys, "The keys that set takes, with their allowed values");

  CLI::App* diff = app.add_subcommand(
      "diff", "The parameters in which two configurations differ; exit 1 when some do");
  std::vector<std::string> diffFiles;
  std::vector<std::string> diffPorts;
  CLI::Option* diffFileOption = diff->add_option("files", diffFiles, ".eep files to compare");
  CLI::Option* diffPortOption = diff->add_option(
      "-p,--port", diffPorts, std::string("A board in place of a file: ") + PortHelp);
  diffPortOption->allow_extra_args(false);  // each --port takes one port, never the next operand

  CLI::App* set =
      app.add_subcommand("set", "Changes parameters of a file by key (see show --keys)");
  std::string setFile;
  std::vector<std::string> assignments;
  set->add_option("file", setFile, ".eep file to change")->required();
  set->add_option("assignments", assignments, "KEY=VALUE ...")->required();

  CLI::App* receive = app.add_subcommand("receive", "Reads the whole board into a .eep file");
  std::string receiveFile;
  addPort(receive);
  receive->add_option("-o,--output", receiveFile, ".eep file to write")->required();

  CLI::App* send = app.add_subcommand(
      "send", "Writes a .eep file to the board: only the bytes that differ, then resets it");
  std::string sendPath;
  bool all = false;
  bool verify = false;
  addPort(send);
  send->add_option("file", sendPath, ".eep file to send")->required();
  send->add_flag("--all", all, "Write every byte, without reading the board first");
  send->add_flag("--verify", verify, "Read every byte back after writing; fail on a difference");

  CLI::App* version =
      app.add_subcommand("version", "The board's firmware version, and whether it is supported");
  addPort(version);
  CLI::App* reset = app.add_subcommand("reset", "Resets the board");
  addPort(reset);
  CLI::App* ptt = app.add_subcommand("ptt", "Sets the PTT mode");
  std::string pttMode;
  addPort(ptt);
  ptt->add_option("mode", pttMode, "auto, on or off")
      ->required()
      ->check(CLI::IsMember({"auto", "on", "off"}));
  CLI::App* test = app.add_subcommand("test", "RogerBeep, Call or CW test (sends PTT Off first)");
  std::string testName;
  addPort(test);
  test->add_option("test", testName, "rb, call or cw")
      ->required()
      ->check(CLI::IsMember({"rb", "call", "cw"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? ExitSuccess : ExitUsage;
  }

  std::vector<Source> sources;
  if (show->parsed() && !keys && showFile.empty() == showPort.empty()) {
    printMessage("show takes a file or --port P (one of them)");
    return ExitUsage;
  }
  if (diff->parsed() &&
      !diffSources(*diff, diffFileOption, diffPortOption, diffFiles, diffPorts, sources)) {
    printMessage("diff takes two configurations, each a file or --port P");
    return ExitUsage;
  }

  separateDiagnostics(diagnostics);
  prepareConsole(output.results, output.messages);
  if (ports->parsed()) return showPorts();
  if (show->parsed()) {
    if (keys) return showKeys();
    return showConfiguration({showFile, showPort}, json, settings);
  }
  if (diff->parsed()) return diffConfigurations(sources[0], sources[1], settings);
  if (set->parsed()) return setParameters(setFile, assignments);
  if (receive->parsed()) return receiveToFile(port, receiveFile, settings);
  if (send->parsed()) return sendFile(port, sendPath, all, verify, settings);
  if (version->parsed()) return showVersion(port);
  if (reset->parsed()) return runCommand(port, JobCode::Reset);
  if (ptt->parsed()) return runCommand(port, pttCode(pttMode));
  return runTest(port, testCode(testName));
}
