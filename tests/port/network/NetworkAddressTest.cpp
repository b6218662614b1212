// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "port/network/NetworkAddress.h"

namespace {

TEST(NetworkAddressTest, SplitsSchemeHostAndPort) {
  struct Case {
    const char* name;
    NetworkScheme scheme;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:7000", NetworkScheme::Rfc2217, "127.0.0.1", "7000"},
      {"tcp://site-7.example.org:2001", NetworkScheme::Tcp, "site-7.example.org", "2001"},
      {"RFC2217://localhost:1", NetworkScheme::Rfc2217, "localhost", "1"},
      {"tcp://[::1]:65535", NetworkScheme::Tcp, "::1", "65535"},
      {"rfc2217://[2001:db8::17]:4001", NetworkScheme::Rfc2217, "2001:db8::17", "4001"},
      {"tcp://[fe80::1%eth0]:23", NetworkScheme::Tcp, "fe80::1%eth0", "23"},
      {"tcp://[::ffff:192.0.2.1]:23", NetworkScheme::Tcp, "::ffff:192.0.2.1", "23"},
      {"tcp://10.0.0.1:23", NetworkScheme::Tcp, "10.0.0.1", "23"},  // zeros, but not only
      {"tcp://[::ffff:0.0.0.1]:23", NetworkScheme::Tcp, "::ffff:0.0.0.1", "23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkAddress address;
    ASSERT_EQ(parseNetworkAddress(c.name, address), AddressParse::Valid);
    EXPECT_EQ(address.scheme, c.scheme);
    EXPECT_STREQ(address.host, c.host);
    EXPECT_STREQ(address.port, c.port);
  }
}

TEST(NetworkAddressTest, TellsDeviceNamesFromBrokenAddresses) {
  struct Case {
    std::string name;
    AddressParse parse;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", AddressParse::NotNetwork},
      {"COM1", AddressParse::NotNetwork},
      {"", AddressParse::NotNetwork},
      {"telnet://host:23", AddressParse::NotNetwork},
      {"rfc2217:/host:23", AddressParse::NotNetwork},
      {"rfc2217://", AddressParse::Malformed},
      {"rfc2217://host", AddressParse::Malformed},  // no port
      {"rfc2217://host:", AddressParse::Malformed},
      {"rfc2217://:7000", AddressParse::Malformed},  // no host
      {"tcp://host:0", AddressParse::Malformed},
      {"tcp://host:65536", AddressParse::Malformed},
      {"tcp://host:099999", AddressParse::Malformed},
      {"tcp://host:70a", AddressParse::Malformed},
      {"tcp://host:7000/", AddressParse::Malformed},
      {"tcp://::1:7000", AddressParse::Malformed},  // IPv6 without brackets
      {"tcp://[::1]7000", AddressParse::Malformed},
      {"tcp://[::1:7000", AddressParse::Malformed},
      {"tcp://[]:7000", AddressParse::Malformed},
      {"tcp://[host]:7000", AddressParse::Malformed},
      {"tcp://[fe80::1%]:7000", AddressParse::Malformed},
      {"tcp://ho st:7000", AddressParse::Malformed},
      {"tcp://host;rm -rf:7000", AddressParse::Malformed},
      {"tcp://" + std::string(256, 'h') + ":7000", AddressParse::Malformed},  // longer than DNS
      // "Any address" of a listener, in every spelling: no host to connect to.
      {"tcp://0.0.0.0:7000", AddressParse::Malformed},
      {"tcp://0:7000", AddressParse::Malformed},
      {"tcp://[::]:7000", AddressParse::Malformed},
      {"tcp://[0:0::0]:7000", AddressParse::Malformed},
      {"rfc2217://[::ffff:0.0.0.0]:7000", AddressParse::Malformed},
      {"rfc2217://[::FFFF:0.0.0.0]:7000", AddressParse::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkAddress address;
    EXPECT_EQ(parseNetworkAddress(c.name.c_str(), address), c.parse);
  }
  NetworkAddress longest;
  const std::string host(255, 'h');
  ASSERT_EQ(parseNetworkAddress(("tcp://" + host + ":7").c_str(), longest), AddressParse::Valid);
  EXPECT_EQ(longest.host, host);
}

}  // namespace
