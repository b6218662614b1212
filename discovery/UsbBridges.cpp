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

// A match key of a rule, lowered: ATTRS{idVendor}=="1a86" is {"attrs{idvendor}", "==", "1a86"}.
struct RuleKey {
  std::string key;
  std::string op;
  std::string value;
};

// The keys of a rule line, as far as they are well formed.
std::vector<RuleKey> ruleKeys(const std::string& rule) {
  std::vector<RuleKey> keys;
  size_t at = 0;
  for (;;) {
    at = rule.find_first_not_of(" \t,", at);
    if (at == std::string::npos) break;
    const size_t op = rule.find_first_of("=!+-:", at);
    if (op == std::string::npos) break;
    const size_t valueStart = rule.find('"', op);
    if (valueStart == std::string::npos) break;
    const size_t valueEnd = rule.find('"', valueStart + 1);
    if (valueEnd == std::string::npos) break;
    auto trimmed = [&rule](size_t from, size_t to) {
      while (from < to && (rule[from] == ' ' || rule[from] == '\t')) ++from;
      while (to > from && (rule[to - 1] == ' ' || rule[to - 1] == '\t')) --to;
      return lowered(rule.substr(from, to - from));
    };
    keys.push_back({trimmed(at, op), trimmed(op, valueStart),
                    lowered(rule.substr(valueStart + 1, valueEnd - valueStart - 1))});
    at = valueEnd + 1;
  }
  return keys;
}

// udev's glob: * any run, ? one character, [...] one of a set or range ([!...] none of it).
bool globMatches(const char* pattern, const char* text) {
  for (; *pattern != '\0'; ++pattern, ++text) {
    if (*pattern == '*') {
      for (const char* rest = text;; ++rest) {
        if (globMatches(pattern + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*text == '\0') return false;
    if (*pattern == '[') {
      const char* c = pattern + 1;
      const bool negated = *c == '!' || *c == '^';
      if (negated) ++c;
      bool found = false;
      for (; *c != '\0' && *c != ']'; ++c) {
        if (c[1] == '-' && c[2] != '\0' && c[2] != ']') {
          found = found || (*text >= c[0] && *text <= c[2]);
          c += 2;
        } else {
          found = found || *text == *c;
        }
      }
      if (*c != ']' || found == negated) return false;
      pattern = c;
    } else if (*pattern != '?' && *pattern != *text) {
      return false;
    }
  }
  return *text == '\0';
}

// A value with its alternatives ("7523|5523"), one of which matches text.
template <typename Matches>
bool anyAlternative(const std::string& value, Matches matches) {
  size_t start = 0;
  for (;;) {
    const size_t bar = value.find('|', start);
    if (matches(value.substr(start, bar - start))) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

bool isVendorKey(const std::string& key) {
  return key == "attrs{idvendor}" || key == "attr{idvendor}" || key == "sysfs{idvendor}" ||
         key == "env{id_vendor_id}";
}

bool isProductKey(const std::string& key) {
  return key == "attrs{idproduct}" || key == "attr{idproduct}" || key == "sysfs{idproduct}" ||
         key == "env{id_model_id}";
}

// A rule that names the chip: ENV{PRODUCT}=="1a86/7523/*" (hex without leading zeros, then the
// device's release), or its ids as ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523" (also
// ATTR, SYSFS, ENV{ID_VENDOR_ID} and ENV{ID_MODEL_ID}), in any order, case and spacing, as
// globs with alternatives; a vendor match without any product key takes every product.
bool ruleNames(const std::string& rule, uint16_t vendor, uint16_t product) {
  char vendorId[8];
  char productId[8];
  std::snprintf(vendorId, sizeof vendorId, "%04x", vendor);
  std::snprintf(productId, sizeof productId, "%04x", product);
  char vendorShort[8];
  char productShort[8];
  std::snprintf(vendorShort, sizeof vendorShort, "%x", vendor);
  std::snprintf(productShort, sizeof productShort, "%x", product);
  bool vendorMatched = false;
  bool productMatched = false;
  bool productKey = false;
  for (const RuleKey& key : ruleKeys(rule)) {
    if (key.op != "==") continue;  // != excludes, =, += and := assign
    if (key.key == "env{product}") {
      const bool named = anyAlternative(key.value, [&](const std::string& form) {
        const size_t slash = form.find('/');
        if (slash == std::string::npos) return false;
        const size_t next = form.find('/', slash + 1);
        const std::string productPart = form.substr(slash + 1, next - slash - 1);
        return globMatches(form.substr(0, slash).c_str(), vendorShort) &&
               globMatches(productPart.c_str(), productShort);
      });
      if (named) return true;
    } else if (isVendorKey(key.key)) {
      vendorMatched = vendorMatched || anyAlternative(key.value, [&](const std::string& form) {
                        return globMatches(form.c_str(), vendorId);
                      });
    } else if (isProductKey(key.key)) {
      productKey = true;
      productMatched = productMatched || anyAlternative(key.value, [&](const std::string& form) {
                         return globMatches(form.c_str(), productId);
                       });
    }
  }
  return vendorMatched && (productMatched || !productKey);
}

// The rules of a file as udev reads them: a line that ends in a backslash goes on in the next;
// comment lines name nothing.
std::vector<std::string> rulesOf(std::istream& in) {
  std::vector<std::string> rules;
  std::string rule;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (rule.empty() && (start == std::string::npos || line[start] == '#')) continue;
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      rule += line;
      continue;
    }
    rules.push_back(rule + line);
    rule.clear();
  }
  if (!rule.empty()) rules.push_back(rule);
  return rules;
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
      for (const std::string& rule : rulesOf(rules)) {
        if (ruleNames(rule, vendor, product)) return true;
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
