#pragma once

#include <string>
#include <vector>

#include "worker/JobCode.h"

// Where a configuration comes from: a file, or a board on a port.
struct Source {
  std::string file;
  std::string port;  // set for a board
};

struct Settings {
  bool quiet = false;  // no progress bar
};

// Each gives the program's exit code (cli/Output.h).
int showPorts();
int showConfiguration(const Source& source, bool json, const Settings& settings);
int showKeys();
int diffConfigurations(const Source& before, const Source& after, const Settings& settings);
int setParameters(const std::string& file, const std::vector<std::string>& assignments);
int receiveToFile(const std::string& port, const std::string& file, const Settings& settings);
int sendFile(const std::string& port, const std::string& file, bool all, bool verify,
             const Settings& settings);
int showVersion(const std::string& port);
// Reset and the three PTT modes.
int runCommand(const std::string& port, JobCode code);
// The three tests, each after PTT Off.
int runTest(const std::string& port, JobCode code);
