// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryFolder.h"

#include <cstdlib>

namespace {

std::string variable(const EnvironmentLookup& environment, const char* name) {
  const char* value = environment(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool isAbsolute(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

HistoryLocation located(std::string folder) {
  HistoryLocation location;
  location.folder = std::move(folder);
  return location;
}

HistoryLocation notFound(const char* why) {
  HistoryLocation location;
  location.error = why;
  return location;
}

}  // namespace

HistoryLocation historyLocation(HistoryPlatform platform, const EnvironmentLookup& environment) {
  if (variable(environment, "QUORVANE_HISTORY") == "off") {
    HistoryLocation off;
    off.enabled = false;
    return off;
  }
  if (std::string dir = variable(environment, "QUORVANE_HISTORY_DIR"); !dir.empty()) {
    return located(dir);
  }
  switch (platform) {
    case HistoryPlatform::Windows: {
      const std::string local = variable(environment, "LOCALAPPDATA");
      if (local.empty()) return notFound("LOCALAPPDATA is not set");
      return located(local + "\\Quorvane\\history");
    }
    case HistoryPlatform::Mac: {
      const std::string home = variable(environment, "HOME");
      if (!isAbsolute(home)) return notFound("HOME is not set");
      return located(home + "/Library/Application Support/Quorvane/history");
    }
    case HistoryPlatform::Posix:
      break;
  }
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  if (const std::string data = variable(environment, "XDG_DATA_HOME"); isAbsolute(data)) {
    return located(data + "/quorvane/history");
  }
  const std::string home = variable(environment, "HOME");
  if (!isAbsolute(home)) return notFound("neither XDG_DATA_HOME nor HOME is set");
  return located(home + "/.local/share/quorvane/history");
}

#if defined(_WIN32)
constexpr HistoryPlatform ThisPlatform = HistoryPlatform::Windows;
#elif defined(__APPLE__)
constexpr HistoryPlatform ThisPlatform = HistoryPlatform::Mac;
#else
constexpr HistoryPlatform ThisPlatform = HistoryPlatform::Posix;
#endif

HistoryLocation historyLocation() {
  return historyLocation(ThisPlatform, [](const char* name) { return std::getenv(name); });
}
