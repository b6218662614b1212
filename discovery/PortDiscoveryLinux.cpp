// SPDX-License-Identifier: GPL-3.0-or-later
// Serial devices on Linux, from udev's /dev/serial/by-id links and the kernel's /sys/class/tty.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "discovery/DeviceNames.h"
#include "discovery/PortDiscovery.h"

namespace fs = std::filesystem;

namespace {

bool isPresent(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// Where a by-id link points, inside root: udev writes them relative ("../../ttyUSB0").
fs::path linkTarget(const fs::path& root, const fs::path& link) {
  std::error_code error;
  fs::path target = fs::read_symlink(link, error);
  if (error) return {};
  if (target.is_absolute()) return (root / target.relative_path()).lexically_normal();
  return (link.parent_path() / target).lexically_normal();
}

// A tty with a device behind it in sysfs. Serial core registers every possible 8250 port
// (ttyS0 to ttyS3 and more) whether or not a UART answers; those show UART type 0
// (PORT_UNKNOWN) and can never carry a line.
bool hasHardware(const fs::path& ttyClass, const std::string& name) {
  const fs::path entry = ttyClass / name;
  if (!isPresent(entry / "device")) return false;  // virtual consoles, ptmx, console
  std::ifstream typeFile(entry / "type");
  if (!typeFile) return true;  // drivers outside serial core have no type
  int type = -1;
  typeFile >> type;
  return type != 0;
}

}  // namespace

std::vector<std::string> findLinuxSerialDevices(const std::string& rootText) {
  const fs::path root = fs::path(rootText).lexically_normal();
  const fs::path dev = root / "dev";
  const fs::path ttyClass = root / "sys" / "class" / "tty";
  std::vector<std::string> found;
  auto add = [&found](const fs::path& device) {
    const std::string path = device.lexically_normal().string();
    if (std::find(found.begin(), found.end(), path) == found.end()) found.push_back(path);
  };

  const fs::path byId = dev / "serial" / "by-id";
  for (const std::string& name : namesIn(byId.string())) {
    const fs::path device = linkTarget(root, byId / name);
    if (!device.empty() && isPresent(device)) add(device);
  }
  const std::vector<std::string> ttys = namesIn(ttyClass.string());
  // Adapters udev gave no link (no udev in a container, an adapter without a serial number).
  for (const std::string& name : ttys) {
    if (isAdapterTtyName(name) && isPresent(dev / name)) add(dev / name);
  }
  for (const std::string& name : ttys) {
    if (!isAdapterTtyName(name) && isPresent(dev / name) && hasHardware(ttyClass, name)) {
      add(dev / name);
    }
  }
  return found;
}
