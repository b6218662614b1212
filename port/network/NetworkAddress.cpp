// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/network/NetworkAddress.h"

#include <cstdio>
#include <cstring>

namespace {

struct Scheme {
  const char* prefix;
  NetworkScheme scheme;
};
constexpr Scheme Schemes[] = {{"rfc2217://", NetworkScheme::Rfc2217},
                              {"tcp://", NetworkScheme::Tcp}};

// The prefix, in any case ("RFC2217://" too), at the start of name.
bool startsWithScheme(const char* name, const char* prefix) {
  for (; *prefix != '\0'; ++name, ++prefix) {
    const char c = (*name >= 'A' && *name <= 'Z') ? static_cast<char>(*name - 'A' + 'a') : *name;
    if (c != *prefix) return false;
  }
  return true;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHostNameChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
         c == '_';
}

// Hex digits, colons and dots (an IPv4 tail), and a zone after '%' (fe80::1%eth0).
bool isIpv6Literal(const char* begin, const char* end) {
  if (begin == end) return false;
  bool zone = false;
  for (const char* c = begin; c != end; ++c) {
    if (zone) {
      if (!isHostNameChar(*c)) return false;
    } else if (*c == '%') {
      zone = c + 1 != end;
      if (!zone) return false;
    } else if (!(isDigit(*c) || (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F') || *c == ':' ||
                 *c == '.')) {
      return false;
    }
  }
  return std::memchr(begin, ':', static_cast<size_t>(end - begin)) != nullptr;
}

bool isHostName(const char* begin, const char* end) {
  if (begin == end) return false;
  for (const char* c = begin; c != end; ++c) {
    if (!isHostNameChar(*c)) return false;
  }
  return true;
}

// 1 to 65535 in decimal, nothing else.
bool isPort(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 5) return false;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (!isDigit(*c)) return false;
    value = value * 10 + (*c - '0');
  }
  return value >= 1 && value <= 65535;
}

// 0.0.0.0, ::, ::ffff:0.0.0.0 and their shorter spellings ("0"): "any address" to a listener,
// no host to connect to.
bool isUnspecified(const char* begin, const char* end) {
  if (end - begin > 7 && startsWithScheme(begin, "::ffff:")) begin += 7;
  if (begin == end) return false;
  for (const char* c = begin; c != end; ++c) {
    if (*c != '0' && *c != '.' && *c != ':') return false;
  }
  return true;
}

}  // namespace

AddressParse parseNetworkAddress(const char* name, NetworkAddress& address) {
  const Scheme* found = nullptr;
  for (const Scheme& scheme : Schemes) {
    if (startsWithScheme(name, scheme.prefix)) found = &scheme;
  }
  if (found == nullptr) return AddressParse::NotNetwork;
  const char* host = name + std::strlen(found->prefix);
  const char* hostEnd = nullptr;
  const char* colon = nullptr;
  if (*host == '[') {
    ++host;
    hostEnd = std::strchr(host, ']');
    if (hostEnd == nullptr || !isIpv6Literal(host, hostEnd)) return AddressParse::Malformed;
    colon = hostEnd + 1;
    if (*colon != ':') return AddressParse::Malformed;
  } else {
    colon = std::strchr(host, ':');
    if (colon == nullptr) return AddressParse::Malformed;
    hostEnd = colon;
    if (!isHostName(host, hostEnd)) return AddressParse::Malformed;  // also a bare IPv6 literal
  }
  const size_t hostLength = static_cast<size_t>(hostEnd - host);
  if (hostLength >= sizeof address.host || !isPort(colon + 1) || isUnspecified(host, hostEnd)) {
    return AddressParse::Malformed;
  }
  address.scheme = found->scheme;
  std::memcpy(address.host, host, hostLength);
  address.host[hostLength] = '\0';
  std::snprintf(address.port, sizeof address.port, "%s", colon + 1);
  return AddressParse::Valid;
}
