// SPDX-License-Identifier: GPL-3.0-or-later
// The network open's bound at the size the user gets, once: a connect that never completes and a
// server that takes the com port option but never answers the line's settings each end the open
// at 5 s, neither before nor long after.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "port/NetworkTransport.h"
#include "port/SerialPort.h"
#include "port/network/NetworkPort.h"
#include "tests/port/network/FakeSerialServer.h"
#include "tests/port/network/HangingListener.h"

namespace {

TEST(FullBoundTest, AnOpenThatGetsNoWhereEndsAtFiveSeconds) {
  HangingListener hanging;
  FakeSerialServer mute(FakeSerialServer::Mode::NoLineAnswers);
  ASSERT_TRUE(hanging.ready() && mute.ready());
  const std::string addresses[] = {"tcp://" + hanging.hostPort(), "rfc2217://" + mute.hostPort()};
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    SerialPort port;
    ASSERT_EQ(port.remote().network.connectTimeoutMs, 5000);
    const auto begin = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    EXPECT_EQ(port.open(address.c_str()), 1);
    testing::internal::GetCapturedStdout();
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - begin)
                            .count();
    RecordProperty(address.substr(0, address.find(':')) + "Ms", static_cast<int>(tookMs));
    EXPECT_EQ(port.openFailure.network, NetworkFailure::TimedOut);
    EXPECT_GE(tookMs, 5000);
    // A busy machine may add to the end; a fault that costs 250 ms an answer would pass 6 s.
    EXPECT_LT(tookMs, 6000);
  }
}

}  // namespace
