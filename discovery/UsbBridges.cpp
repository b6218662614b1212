// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/UsbBridges.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "discovery/DeviceNames.h"
#include "discovery/SystemTree.h"

namespace fs = std::filesystem;

namespace {

struct KnownChip {
  uint16_t vendor;
  uint16_t product;
  const char* chip;
  const char* article;
};

constexpr KnownChip KnownChips[] = {
    {0x0403, 0x6001, "FT232R", "an"},  {0x0403, 0x6010, "FT2232", "an"},
    {0x0403, 0x6014, "FT232H", "an"},  {0x0403, 0x6015, "FT-X", "an"},
    {0x1a86, 0x7523, "CH340", "a"},    {0x1a86, 0x5523, "CH341", "a"},
    {0x1a86, 0x55d4, "CH9102", "a"},   {0x10c4, 0xea60, "CP210x", "a"},
    {0x10c4, 0xea70, "CP2105", "a"},   {0x067b, 0x2303, "PL2303", "a"},
    {0x067b, 0x23a3, "PL2303GC", "a"},
};

// Later folders count only for file names the earlier ones do not hold.
constexpr const char* RulesFolders[] = {"etc/udev/rules.d", "run/udev/rules.d",
                                        "usr/lib/udev/rules.d", "lib/udev/rules.d"};

// The first line of a sysfs attribute, without its line end.
std::string attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<uint16_t> hexAttribute(const fs::path& file) {
  const std::string text = attribute(file);
  unsigned value = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%4x%c", &value, &extra) != 1) return std::nullopt;
  return static_cast<uint16_t>(value);
}

const KnownChip* knownChip(uint16_t vendor, uint16_t product) {
  for (const KnownChip& chip : KnownChips) {
    if (chip.vendor == vendor && chip.product == product) return &chip;
  }
  return nullptr;
}

// An interface's serial devices: usb-serial drivers put the port (ttyUSB0) in the interface,
// cdc-acm a tty folder (tty/ttyACM0).
void addTtys(const fs::path& interface, const fs::path& dev, std::vector<std::string>& ttys) {
  for (const fs::path& folder : {interface, interface / "tty"}) {
    for (const std::string& name : namesIn(folder.string())) {
      if (isAdapterTtyName(name)) ttys.push_back((dev / name).string());
    }
  }
}

UsbBridge bridgeAt(const fs::path& device, const std::string& name, const KnownChip& chip,
                   const fs::path& dev) {
  UsbBridge bridge;
  bridge.chip = chip.chip;
  bridge.article = chip.article;
  bridge.vendor = chip.vendor;
  bridge.product = chip.product;
  bridge.serial = attribute(device / "serial");
  for (const std::string& entry : namesIn(device.string())) {
    if (entry.rfind(name + ":", 0) != 0) continue;  // "1-1:1.0": one of its interfaces
    const fs::path interface = device / entry;
    std::error_code error;
    const fs::path driver = fs::read_symlink(interface / "driver", error);
    if (!error && bridge.driver.empty()) bridge.driver = driver.filename().string();
    addTtys(interface, dev, bridge.ttys);
  }
  return bridge;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A rule line that names the chip: ENV{PRODUCT}=="1a86/7523/*" (hex without leading zeros),
// or ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523". Comment lines name nothing.
bool lineNames(const std::string& line, uint16_t vendor, uint16_t product) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] == '#') return false;
  const std::string text = lowered(line);
  char productForm[16];
  std::snprintf(productForm, sizeof productForm, "\"%x/%x/", vendor, product);
  if (text.find(productForm) != std::string::npos) return true;
  char vendorId[8];
  char productId[8];
  std::snprintf(vendorId, sizeof vendorId, "\"%04x\"", vendor);
  std::snprintf(productId, sizeof productId, "\"%04x\"", product);
  return text.find("idvendor") != std::string::npos && text.find(vendorId) != std::string::npos &&
         text.find(productId) != std::string::npos;
}

}  // namespace

std::optional<std::vector<UsbBridge>> findUsbBridges(const std::string& rootText) {
  const fs::path root = fs::path(systemTreeRoot(rootText));
  const fs::path devices = root / "sys" / "bus" / "usb" / "devices";
  std::error_code error;
  if (!fs::is_directory(devices, error)) return std::nullopt;
  std::vector<UsbBridge> bridges;
  for (const std::string& name : namesIn(devices.string())) {
    if (name.find(':') != std::string::npos) continue;  // an interface, listed beside devices
    const fs::path device = devices / name;
    const std::optional<uint16_t> vendor = hexAttribute(device / "idVendor");
    const std::optional<uint16_t> product = hexAttribute(device / "idProduct");
    if (!vendor || !product) continue;
    if (const KnownChip* chip = knownChip(*vendor, *product)) {
      bridges.push_back(bridgeAt(device, name, *chip, (root / "dev").lexically_normal()));
    }
  }
  return bridges;
}

bool brlttyRuleCovers(const std::string& rootText, uint16_t vendor, uint16_t product) {
  const fs::path root = fs::path(systemTreeRoot(rootText));
  std::set<std::string> seen;
  for (const char* folder : RulesFolders) {
    for (const std::string& name : namesIn((root / folder).string())) {
      if (!seen.insert(name).second) continue;  // masked by its namesake in an earlier folder
      if (name.find("brltty") == std::string::npos) continue;
      std::ifstream rules(root / folder / name);
      for (std::string line; std::getline(rules, line);) {
        if (lineNames(line, vendor, product)) return true;
      }
    }
  }
  return false;
}

BridgeTrouble bridgeTrouble(const std::string& root, const UsbBridge& bridge) {
  if (!bridge.ttys.empty()) return BridgeTrouble::None;
  // brltty takes the chip through usbfs and may let it go again without a driver.
  if (isProgramRunning(root, "brltty") || brlttyRuleCovers(root, bridge.vendor, bridge.product)) {
    return BridgeTrouble::TakenByBrltty;
  }
  return bridge.driver.empty() ? BridgeTrouble::NoDriver : BridgeTrouble::NoTty;
}

std::string bridgeTroubleText(BridgeTrouble trouble, const UsbBridge& bridge) {
  switch (trouble) {
    case BridgeTrouble::None:
      return "";
    case BridgeTrouble::TakenByBrltty:
      return "brltty (the braille display driver) has taken it";
    case BridgeTrouble::NoDriver:
      return "no kernel driver is bound to it";
    case BridgeTrouble::NoTty:
      return "its driver (" + bridge.driver + ") gives it no serial device";
  }
  return "";
}
