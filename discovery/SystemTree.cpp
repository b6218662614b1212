// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/SystemTree.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "discovery/DeviceNames.h"

std::string systemTreeRoot(const std::string& root) {
  if (root != "/") return root;
  const char* moved = std::getenv("QUORVANE_DEVICE_ROOT");
  return moved != nullptr && moved[0] != '\0' ? moved : root;
}

bool isProgramRunning(const std::string& root, const char* name) {
  const std::filesystem::path proc = std::filesystem::path(systemTreeRoot(root)) / "proc";
  for (const std::string& entry : namesIn(proc.string())) {
    if (entry.empty() || std::isdigit(static_cast<unsigned char>(entry[0])) == 0) continue;
    std::ifstream comm(proc / entry / "comm");
    std::string command;
    if (std::getline(comm, command) && command == name) return true;
  }
  return false;
}

bool appearedWithin(const std::string& path, int seconds, std::time_t now) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  // The node's change time: set when the kernel makes it and when udev gives it its owner.
  // A second's slack: file times come from a coarser clock than time().
  const double age = std::difftime(now, status.st_ctime);
  return age >= -1 && age <= seconds;
}

bool mayBeModemManagerProbe(const std::string& root, const std::string& device, std::time_t now) {
  return appearedWithin(device, ModemManagerProbeSeconds, now) &&
         isProgramRunning(root, "ModemManager");
}
