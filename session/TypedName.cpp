// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/TypedName.h"

namespace {

std::string lastComponent(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::string pathAsTyped(const std::string& returned, const std::string& typed) {
  std::string name = typed;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  name = lastComponent(name);
  const std::string leaf = lastComponent(returned);
  // Only an extension added behind the whole typed name is undone; any other difference (a
  // folder typed, a name the dialog chose itself) leaves the dialog's path as it is.
  if (name.empty() || leaf.size() <= name.size() || leaf.compare(0, name.size(), name) != 0)
    return returned;
  const std::string added = leaf.substr(name.size());
  if (added.size() < 2 || added[0] != '.' || added.find_first_of(".\\/", 1) != std::string::npos)
    return returned;
  return returned.substr(0, returned.size() - added.size());
}
