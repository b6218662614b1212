// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "link/ControllerLink.h"
#include "link/SupportedVersions.h"
#include "port/LocalTransport.h"
#include "port/SerialPortPosix.h"
#include "tests/port/PtyController.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using Operation = std::function<int32_t(ControllerLink&, std::string& versionBuffer)>;

// Results as the table below compares them: byte values for readEepromByte, codes for the rest.
template <typename Result>
constexpr int32_t code(Result result) {
  return static_cast<int32_t>(result);
}

// The codes are the firmware interface's numbers, which callers may compare as they stand.
static_assert(code(VersionResult::VersionReply) == 0 && code(VersionResult::OtherReply) == 1 &&
              code(VersionResult::ErrorReply) == 2 && code(VersionResult::NoReply) == 3);
static_assert(code(CommandResult::Ok) == 0 && code(CommandResult::OtherReply) == 1 &&
              code(CommandResult::ErrorReply) == 2 && code(CommandResult::NoReply) == 3);
static_assert(code(WriteResult::Ok) == 0 && code(WriteResult::ErrorReply) == 1 &&
              code(WriteResult::RefusedOrOtherReply) == 2 && code(WriteResult::NoReply) == 3);

Operation plain(CommandResult (ControllerLink::*command)()) {
  return [command](ControllerLink& link, std::string&) { return code((link.*command)()); };
}
Operation readByteAt(int32_t address) {
  return [address](ControllerLink& link, std::string&) { return link.readEepromByte(address); };
}
Operation writeByteAt(int32_t address, int32_t value) {
  return [address, value](ControllerLink& link, std::string&) {
    return code(link.writeEepromByte(address, value));
  };
}
int32_t queryVersion(ControllerLink& link, std::string& versionBuffer) {
  char reply[20];
  const VersionResult result = link.queryVersion(reply);
  versionBuffer = reply;
  return code(result);
}

class ControllerLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ready());
    CaptureStdout();
    ASSERT_EQ(link.open(pty.path.c_str()), 0);
    GetCapturedStdout();
  }
  PtyController pty;
  ControllerLink link;
};

struct ExchangeCase {
  const char* name;
  Operation operation;
  std::string wire;                  // the whole command line the controller receives
  std::optional<std::string> reply;  // nullopt: the controller stays silent
  int32_t result;
  std::optional<std::string> versionBuffer = std::nullopt;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.name;
}

class ExchangeTest : public ControllerLinkTest, public testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeTest, SendsItsCommandLineAndJudgesTheReply) {
  const ExchangeCase& c = GetParam();
  if (!c.reply)
    link.local().backend().readTimeoutMs = 60;  // silence need not cost the full 500 ms here
  ScriptedController controller(pty, {c.reply});
  std::string versionBuffer;
  CaptureStdout();
  EXPECT_EQ(c.operation(link, versionBuffer), c.result);
  EXPECT_EQ(GetCapturedStdout(), "Message sent\n");
  EXPECT_EQ(controller.finish(), std::vector<std::string>{c.wire});
  EXPECT_EQ(pty.receive(), "") << "nothing more goes on the wire";
  if (c.versionBuffer) {
    EXPECT_EQ(versionBuffer, *c.versionBuffer);
  }
}

const std::nullopt_t Silent = std::nullopt;

const ExchangeCase ExchangeCases[] = {
    {"VersionLine", queryVersion, "VERSION\r\n", "VERSION 2.3.1\r\n",
     code(VersionResult::VersionReply), "VERSION 2.3.1"},
    {"VersionAnyVersiPrefix", queryVersion, "VERSION\r\n", "VERSIFIED\r\n",
     code(VersionResult::VersionReply), "VERSIFIED"},
    {"VersionLowerCase", queryVersion, "VERSION\r\n", "version 2.3.1\r\n",
     code(VersionResult::OtherReply), "version 2.3.1"},
    {"VersionShorterThanPrefix", queryVersion, "VERSION\r\n", "VERS\r\n",
     code(VersionResult::OtherReply), "VERS"},
    {"VersionError", queryVersion, "VERSION\r\n", "ERROR\r\n", code(VersionResult::ErrorReply),
     "ERROR"},
    {"VersionNoReply", queryVersion, "VERSION\r\n", Silent, code(VersionResult::NoReply), ""},
    {"VersionLongestFits", queryVersion, "VERSION\r\n", "VERSION 2.3.1 ABCDEF\r\n",
     code(VersionResult::VersionReply), "VERSION 2.3.1 ABCDE"},

    {"ReadValue", readByteAt(5), "?05\r\n", "?05=3C\r\n", 60},
    {"ReadAddressZero", readByteAt(0), "?00\r\n", "?00=00\r\n", 0},
    {"ReadAddressTen", readByteAt(10), "?0A\r\n", "?0A=FF\r\n", 255},
    {"ReadLastAddress", readByteAt(255), "?FF\r\n", "xxxx7F\r\n", 127},
    {"ReadError", readByteAt(5), "?05\r\n", "ERROR\r\n", 1},
    {"ReadNoReply", readByteAt(5), "?05\r\n", Silent, 0},
    // Positions 4 and 5 of a short reply hold the zeros of the cleared buffer.
    {"ReadShortReply", readByteAt(5), "?05\r\n", "OK\r\n", hexPairValue('\0', '\0')},

    {"WriteOk", writeByteAt(0, 5), "!00=05\r\n", "OK\r\n", code(WriteResult::Ok)},
    {"WriteOkAndMore", writeByteAt(16, 171), "!10=AB\r\n", "OK 10\r\n", code(WriteResult::Ok)},
    {"WriteError", writeByteAt(0, 5), "!00=05\r\n", "ERROR\r\n", code(WriteResult::ErrorReply)},
    {"WriteOtherReply", writeByteAt(51, 255), "!33=FF\r\n", "ok\r\n",
     code(WriteResult::RefusedOrOtherReply)},
    {"WriteEmptyReply", writeByteAt(0, 5), "!00=05\r\n", "\r\n",
     code(WriteResult::RefusedOrOtherReply)},
    {"WriteNoReply", writeByteAt(0, 5), "!00=05\r\n", Silent, code(WriteResult::NoReply)},

    {"RogerBeepOk", plain(&ControllerLink::testRogerBeep), "RB\r\n", "OK\r\n",
     code(CommandResult::Ok)},
    {"RogerBeepOther", plain(&ControllerLink::testRogerBeep), "RB\r\n", "ok\r\n",
     code(CommandResult::OtherReply)},
    {"RogerBeepError", plain(&ControllerLink::testRogerBeep), "RB\r\n", "ERROR\r\n",
     code(CommandResult::ErrorReply)},
    {"RogerBeepNoReply", plain(&ControllerLink::testRogerBeep), "RB\r\n", Silent,
     code(CommandResult::NoReply)},
    {"CallOk", plain(&ControllerLink::testCall), "CALL\r\n", "OKAY\r\n", code(CommandResult::Ok)},
    {"CallOther", plain(&ControllerLink::testCall), "CALL\r\n", "O\r\n",
     code(CommandResult::OtherReply)},
    {"CallError", plain(&ControllerLink::testCall), "CALL\r\n", "ERROR 7\r\n",
     code(CommandResult::ErrorReply)},
    {"CallNoReply", plain(&ControllerLink::testCall), "CALL\r\n", Silent,
     code(CommandResult::NoReply)},
    {"CwOk", plain(&ControllerLink::testCw), "CW\r\n", "OK\n", code(CommandResult::Ok)},
    {"CwOther", plain(&ControllerLink::testCw), "CW\r\n", "ERRO\r\n",
     code(CommandResult::OtherReply)},
    {"CwError", plain(&ControllerLink::testCw), "CW\r\n", "ERROR\r\n",
     code(CommandResult::ErrorReply)},
    {"CwNoReply", plain(&ControllerLink::testCw), "CW\r\n", Silent, code(CommandResult::NoReply)},
    {"ResetOk", plain(&ControllerLink::resetController), "RESET\r\n", "OK\r\n",
     code(CommandResult::Ok)},
    {"ResetOther", plain(&ControllerLink::resetController), "RESET\r\n", "\r\n",
     code(CommandResult::OtherReply)},
    {"ResetError", plain(&ControllerLink::resetController), "RESET\r\n", "ERROR\r\n",
     code(CommandResult::ErrorReply)},
    {"ResetNoReply", plain(&ControllerLink::resetController), "RESET\r\n", Silent,
     code(CommandResult::NoReply)},
    {"PttAutoOk", plain(&ControllerLink::setPttAuto), "PTTAUTO\r\n", "OK\r\n",
     code(CommandResult::Ok)},
    {"PttAutoOther", plain(&ControllerLink::setPttAuto), "PTTAUTO\r\n", " OK\r\n",
     code(CommandResult::OtherReply)},
    {"PttAutoError", plain(&ControllerLink::setPttAuto), "PTTAUTO\r\n", "ERROR\r\n",
     code(CommandResult::ErrorReply)},
    {"PttAutoNoReply", plain(&ControllerLink::setPttAuto), "PTTAUTO\r\n", Silent,
     code(CommandResult::NoReply)},
    {"PttOnOk", plain(&ControllerLink::setPttOn), "PTTON\r\n", "OK\r\n", code(CommandResult::Ok)},
    {"PttOnOther", plain(&ControllerLink::setPttOn), "PTTON\r\n", "Ok\r\n",
     code(CommandResult::OtherReply)},
    {"PttOnError", plain(&ControllerLink::setPttOn), "PTTON\r\n", "ERROR\r\n",
     code(CommandResult::ErrorReply)},
    {"PttOnNoReply", plain(&ControllerLink::setPttOn), "PTTON\r\n", Silent,
     code(CommandResult::NoReply)},
    {"PttOffOk", plain(&ControllerLink::setPttOff), "PTTOFF\r\n", "OK\r\n",
     code(CommandResult::Ok)},
    {"PttOffOther", plain(&ControllerLink::setPttOff), "PTTOFF\r\n", "NO\r\n",
     code(CommandResult::OtherReply)},
    {"PttOffError", plain(&ControllerLink::setPttOff), "PTTOFF\r\n", "ERROR\r\n",
     code(CommandResult::ErrorReply)},
    {"PttOffNoReply", plain(&ControllerLink::setPttOff), "PTTOFF\r\n", Silent,
     code(CommandResult::NoReply)},
};

INSTANTIATE_TEST_SUITE_P(Operations, ExchangeTest, testing::ValuesIn(ExchangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerLinkTest, OutOfRangeAddressesAndValuesSendNothing) {
  struct Case {
    const char* name;
    std::function<int32_t()> operation;
    int32_t result;
  };
  constexpr int32_t Refused = code(WriteResult::RefusedOrOtherReply);
  uint8_t untouched = 77;
  const Case cases[] = {
      {"read 256", [&] { return link.readEepromByte(256); }, 0},
      {"read -1", [&] { return link.readEepromByte(-1); }, 0},
      {"write address 256", [&] { return code(link.writeEepromByte(256, 0)); }, Refused},
      {"write address -1", [&] { return code(link.writeEepromByte(-1, 0)); }, Refused},
      {"write value 256", [&] { return code(link.writeEepromByte(0, 256)); }, Refused},
      {"write value -1", [&] { return code(link.writeEepromByte(0, -1)); }, Refused},
      {"checked read 256", [&] { return int32_t{link.readEepromByteChecked(256, untouched)}; }, 0},
  };
  pty.sendAndSettle("left for the next flush");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureStdout();
    EXPECT_EQ(c.operation(), c.result);
    EXPECT_EQ(GetCapturedStdout(), "");
  }
  EXPECT_EQ(pty.receive(), "");
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(pty.pendingInput(), 23) << "not even the flush ran";
}

TEST_F(ControllerLinkTest, CheckedReadTellsFailedReadsApart) {
  struct Case {
    const char* name;
    std::optional<std::string> reply;
    bool succeeds;
    uint8_t value;
  };
  const Case cases[] = {
      {"hex digits", "?05=3C\r\n", true, 0x3C}, {"byte zero", "?05=00\r\n", true, 0x00},
      {"byte one", "?05=01\r\n", true, 0x01},   {"highest", "????FF\r\n", true, 0xFF},
      {"error", "ERROR\r\n", false, 0},         {"no reply", Silent, false, 0},
      {"lower case", "?05=3c\r\n", false, 0},   {"no digit", "?05=G0\r\n", false, 0},
      {"short", "?05=3\r\n", false, 0},         {"empty", "\r\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.local().backend().readTimeoutMs = c.reply ? 500 : 60;
    ScriptedController controller(pty, {c.reply});
    uint8_t value = 0xAA;
    CaptureStdout();
    EXPECT_EQ(link.readEepromByteChecked(5, value), c.succeeds);
    GetCapturedStdout();
    EXPECT_EQ(controller.finish(), std::vector<std::string>{"?05\r\n"});
    EXPECT_EQ(value, c.succeeds ? c.value : 0xAA) << "a failed read leaves the value alone";
  }
}

TEST_F(ControllerLinkTest, OverlongAndNoisyRepliesLeaveTheNextExchangesInStep) {
  const std::string padding(40, 'P');
  ScriptedController controller(pty, {"?01=7F" + padding + "\r\n", "?02=80\r\n",
                                      "OK" + padding + "\r\n", "ERROR\r\n", "OK\r\n"});
  CaptureStdout();
  EXPECT_EQ(link.readEepromByte(1), 0x7F);
  EXPECT_EQ(link.readEepromByte(2), 0x80);
  EXPECT_EQ(link.testCall(), CommandResult::Ok);
  EXPECT_EQ(link.writeEepromByte(3, 4), WriteResult::ErrorReply);
  EXPECT_EQ(link.setPttOff(), CommandResult::Ok);
  GetCapturedStdout();
  EXPECT_EQ(controller.finish(), (std::vector<std::string>{"?01\r\n", "?02\r\n", "CALL\r\n",
                                                           "!03=04\r\n", "PTTOFF\r\n"}));
}

}  // namespace
