// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/CommandSupport.h"

// One subcommand of quorvane-cli, in a file of its own: its setup adds it and its options to the
// program and gives the run, called once the command line is parsed, which gives the exit code.
// A new subcommand is such a file and a row of the table in main.cpp.
struct Subcommand {
  CLI::App* command;
  std::function<int()> run;
};
using SubcommandSetup = Subcommand (*)(CLI::App& app, const Settings& settings);

Subcommand setupPorts(CLI::App& app, const Settings& settings);
Subcommand setupShow(CLI::App& app, const Settings& settings);
Subcommand setupDiff(CLI::App& app, const Settings& settings);
Subcommand setupSet(CLI::App& app, const Settings& settings);
Subcommand setupReceive(CLI::App& app, const Settings& settings);
Subcommand setupSend(CLI::App& app, const Settings& settings);
Subcommand setupVersion(CLI::App& app, const Settings& settings);
Subcommand setupReset(CLI::App& app, const Settings& settings);
Subcommand setupPtt(CLI::App& app, const Settings& settings);
Subcommand setupTest(CLI::App& app, const Settings& settings);
Subcommand setupHistory(CLI::App& app, const Settings& settings);
Subcommand setupFleet(CLI::App& app, const Settings& settings);

inline constexpr const char* PortHelp =
    "COM1 to COM4 as the window maps them, a device path, or rfc2217:// or tcp://host:port";

// The --port option of a board's subcommand, COM1 unless given.
void addPortOption(CLI::App& command, std::string& port);
// --json-outcome: the command ends with its outcome as one JSON line on standard error.
void addOutcomeLineFlag(CLI::App& command, bool& flag);

// Refuses a --port that reads as a COM name but is none of COM1 to COM4 ("COM5", "com1"): outside
// Windows it would be taken for a file of that name and fail as a missing device.
CLI::Validator portNameCheck();
