// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up, the command table, the port choice and the form's wiring, through a fake window.
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "form/FormValues.h"
#include "form/ToneCalculator.h"
#include "session/SessionCommands.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/FakeDeviceTree.h"

namespace {

TEST_F(SessionTest, StartShowsCreditTitleAndZeroedFormThenAttachesTheMenu) {
  EXPECT_EQ(window.status(), CreditLine);
  EXPECT_EQ(
      window.events,
      (std::vector<std::string>{
          "title Quorvane for AVR-SW-Version  2.2.0, 2.2.1, 2.2.2, 2.2.3, 2.3.0, 2.3.1", "menu"}));
  for (int32_t id : StartupFieldOrder) EXPECT_EQ(window.itemText(id), "0") << id;
  for (const LevelPair& pair : LevelPairs) {
    EXPECT_TRUE(window.isChecked(pair.highId)) << pair.highId;
    EXPECT_FALSE(window.isChecked(pair.lowId)) << pair.lowId;
  }
  for (const FeatureSwitch& feature : FeatureSwitches)
    EXPECT_FALSE(window.isChecked(feature.controlId));
  EXPECT_EQ(window.itemText(1025), "RB disabled");
  EXPECT_EQ(window.itemText(1027), "RB disabled");
  EXPECT_EQ(window.itemText(1038), "Morse disabled");
  EXPECT_EQ(window.itemText(1039), "Morse disabled");
  EXPECT_EQ(window.menuChecks, (std::map<int32_t, bool>{
                                   {40038, true}, {40039, false}, {40040, false}, {40041, false}}));
  EXPECT_EQ(session.portName(), "COM1");
  EXPECT_EQ(eepromImage.statusWindow, static_cast<WindowSeam*>(&window));
}

// The 52 writes of a Send (All) from the start-up form: every field "0", every level High
// (byte 0x12 = 0F), the texts "0" in the DTMF pin (byte 0x18) and the call sign (byte 0x20).
const std::vector<std::string> StartupFormWrites = {
    "!00=00", "!01=00", "!02=00", "!03=00", "!04=00", "!05=00", "!06=00", "!07=00", "!08=00",
    "!09=00", "!0A=00", "!0B=00", "!0C=00", "!0D=00", "!0E=00", "!0F=00", "!10=00", "!11=00",
    "!12=0F", "!13=00", "!14=00", "!15=00", "!16=00", "!17=00", "!18=30", "!19=00", "!1A=00",
    "!1B=00", "!1C=00", "!1D=00", "!1E=00", "!1F=00", "!20=30", "!21=00", "!22=00", "!23=00",
    "!24=00", "!25=00", "!26=00", "!27=00", "!28=00", "!29=00", "!2A=00", "!2B=00", "!2C=00",
    "!2D=00", "!2E=00", "!2F=00", "!30=00", "!31=00", "!32=00", "!33=00"};

const std::vector<std::string> ReceiveReads = {
    "?00", "?01", "?02", "?03", "?04", "?05", "?06", "?07", "?08", "?09", "?0A", "?0B", "?0C",
    "?0D", "?0E", "?0F", "?10", "?11", "?12", "?13", "?14", "?15", "?16", "?17", "?18", "?19",
    "?1A", "?1B", "?1C", "?1D", "?1E", "?1F", "?20", "?21", "?22", "?23", "?24", "?25", "?26",
    "?27", "?28", "?29", "?2A", "?2B", "?2C", "?2D", "?2E", "?2F", "?30", "?31", "?32", "?33"};

// The lines in order: each job's version query, then parts that are each a line or a run.
std::vector<std::string> lines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct JobCase {
  int32_t commandId;
  const char* lastStatus;         // the job's last StatusLine text
  std::vector<std::string> wire;  // every line the controller got, in order
};

// The command id names the case (no blanks: it becomes part of the test's name).
void PrintTo(const JobCase& c, std::ostream* out) {
  *out << c.commandId;
}

class JobCommandTest : public SessionTest, public ::testing::WithParamInterface<JobCase> {};

// A fresh session each time: PTT has not been switched off, so the tests are refused. Commands
// that end on the same text are told apart by what went over the wire.
TEST_P(JobCommandTest, CommandSubmitsItsJob) {
  const JobCase& c = GetParam();
  ASSERT_TRUE(com1);
  session.command(c.commandId);
  ASSERT_TRUE(statusBecomes(c.lastStatus)) << window.status();
  EXPECT_EQ(com1->commandLog(), c.wire);
}

INSTANTIATE_TEST_SUITE_P(
    EveryJob, JobCommandTest,
    ::testing::Values(
        JobCase{40012, "Receiving from AVR successful!", lines({{"VERSION"}, ReceiveReads})},
        JobCase{40043, "Reset executed",
                lines({{"VERSION"}, StartupFormWrites, {"VERSION", "RESET"}})},
        // Only the bytes the start-up form changed in the zeroed image.
        JobCase{
            40044, "Reset executed", {"VERSION", "!12=0F", "!18=30", "!20=30", "VERSION", "RESET"}},
        JobCase{40025, "TESTCALL-Command failed: PTT is NOT OFF", {"VERSION"}},
        JobCase{40026, "TESTCW-Command failed: PTT is NOT OFF", {"VERSION"}},
        JobCase{40027, "TESTRB-Command failed: PTT is NOT OFF", {"VERSION"}},
        JobCase{40028, "PTT is now in automatic mode", {"VERSION", "PTTAUTO"}},
        JobCase{40029, "PTT is now ON", {"VERSION", "PTTON"}},
        JobCase{40030, "PTT is now OFF", {"VERSION", "PTTOFF"}},
        JobCase{40032, "Reset executed", {"VERSION", "RESET"}}));

TEST_F(SessionTest, TestsRunOnceThePttIsOff) {
  ASSERT_TRUE(com1);
  const struct {
    int32_t commandId;
    const char* status;
    const char* command;
  } steps[] = {{CommandId::PttOff, "PTT is now OFF", "PTTOFF"},
               {CommandId::TestCall, "Call-Test executed", "CALL"},
               {CommandId::TestCw, "CW-Test executed", "CW"},
               {CommandId::TestRogerBeep, "RogerBeep-Test executed", "RB"}};
  for (const auto& step : steps) {
    session.command(step.commandId);
    ASSERT_TRUE(statusBecomes(step.status)) << window.status();
    EXPECT_EQ(com1->commandLog().back(), step.command);
  }
}

TEST_F(SessionTest, IdsThatAreNoCommandChangeNothing) {
  ASSERT_TRUE(com1);
  auto texts = window.texts;
  const auto checks = window.checks;
  const auto menuChecks = window.menuChecks;
  auto events = window.events;
  // Enter, a feature checkbox, a plain field, the StatusLine, unused ids, a JobCode as id.
  for (int32_t id : {1, 1052, 1002, 1001, 0, 40042, 40031, 8, 99, -1}) session.command(id);
  EXPECT_EQ(session.jobWorker().pendingCode(), JobCode::None);
  // A known job run to its end: a job submitted above would have run before it, or been
  // replaced by it while still pending (seen above).
  session.command(CommandId::PttOff);
  ASSERT_TRUE(workerIdleAfter(1));
  EXPECT_EQ(session.jobWorker().finishedCodes(), 1u);
  EXPECT_EQ(com1->commandLog(), (std::vector<std::string>{"VERSION", "PTTOFF"}));
  texts[StatusLineId] = "PTT is now OFF";
  events.push_back("title Quorvane VERSION 2.3.1");
  EXPECT_EQ(window.texts, texts);
  EXPECT_EQ(window.checks, checks);
  EXPECT_EQ(window.menuChecks, menuChecks);
  EXPECT_EQ(window.events, events);
  EXPECT_TRUE(window.offered.empty());
}

TEST_F(SessionTest, PortChoiceMovesTheCheckAndServesTheNextJob) {
  const struct {
    int32_t chosen;
    const char* port;
  } steps[] = {{40040, "COM3"}, {40040, "COM3"}, {40041, "COM4"}, {40039, "COM2"}, {40038, "COM1"}};
  for (const auto& step : steps) {
    session.command(step.chosen);
    EXPECT_EQ(session.portName(), step.port);
    for (const PortCommand& port : PortCommands)
      EXPECT_EQ(window.menuChecks[port.commandId], port.commandId == step.chosen)
          << step.chosen << " " << port.commandId;
  }
  auto com3 = emulatorOnPort("QUORVANE_COM3");
  ASSERT_TRUE(com1 && com3);
  session.command(CommandId::PortCom3);
  session.command(CommandId::Receive);
  ASSERT_TRUE(statusBecomes("Receiving from AVR successful!"));
  EXPECT_EQ(com3->commandLog().size(), 1u + ImageSize);
  EXPECT_TRUE(com1->commandLog().empty());
}

TEST_F(SessionTest, RadioPairClicks) {
  const struct {
    std::vector<int32_t> clicks;
    std::vector<int32_t> checked;
    std::vector<int32_t> unchecked;
  } cases[] = {
      {{1047}, {1047}, {1046}},
      {{1046}, {1046}, {1047}},
      {{1049, 1049}, {1049}, {1048}},
      {{1051, 1050}, {1050}, {1051}},
      {{1057, 1047}, {1047, 1048, 1050, 1057}, {1046, 1049, 1051, 1056}},
  };
  for (const auto& c : cases) {
    for (const LevelPair& pair : LevelPairs) session.command(pair.highId);  // all High again
    for (int32_t id : c.clicks) session.command(id);
    for (int32_t id : c.checked) EXPECT_TRUE(window.isChecked(id)) << id;
    for (int32_t id : c.unchecked) EXPECT_FALSE(window.isChecked(id)) << id;
  }
}

TEST_F(SessionTest, ToneReadoutsFollowTheirOwnSourceFields) {
  window.setItemText(RogerBeepTone.halfPeriodId, "252");
  window.setItemText(RogerBeepTone.controlId, "1");
  window.setItemText(RogerBeepTone.countId, "4");
  window.setItemText(CrystalFieldId, "768");
  EXPECT_EQ(window.itemText(RogerBeepTone.frequencyOutId), "128");
  EXPECT_EQ(window.itemText(RogerBeepTone.durationOutId), "15");
  EXPECT_EQ(window.itemText(MorseTone.frequencyOutId), "Morse disabled");

  window.setItemText(MorseTone.halfPeriodId, "250");
  window.setItemText(MorseTone.controlId, "2");
  window.setItemText(MorseTone.countId, "3");
  window.setItemText(CrystalFieldId, "960");  // the crystal feeds both tones
  EXPECT_EQ(window.itemText(MorseTone.frequencyOutId), "12");
  EXPECT_EQ(window.itemText(MorseTone.durationOutId), "125");
  // 960 / (3 * 2) = 160 Hz; 4 * 1000 / (160 * 2) = 12 ms, truncated.
  EXPECT_EQ(window.itemText(RogerBeepTone.frequencyOutId), "160");
  EXPECT_EQ(window.itemText(RogerBeepTone.durationOutId), "12");
}

TEST_F(SessionTest, ShowImageFillsTheFormThenShowsTheVersionReply) {
  eepromImage.bytes[1] = 0x34;  // 1002 = 4660
  eepromImage.bytes[2] = 0x12;
  window.statuses.clear();
  session.showImage("VERSION 2.2.3");
  EXPECT_EQ(window.itemText(1002), "4660");
  EXPECT_EQ(window.statuses, (std::vector<std::string>{"VERSION 2.2.3"}));
  session.showImage(nullptr);
  EXPECT_EQ(window.status(), "");
}

TEST_F(SessionTest, StoreFormWritesTheFieldsIntoTheImage) {
  window.setItemText(1002, "300");
  session.command(1047);  // squelch Low
  session.storeForm();
  EXPECT_EQ(eepromImage.bytes[1], 0x2C);
  EXPECT_EQ(eepromImage.bytes[2], 0x01);
  EXPECT_EQ(eepromImage.changed[1], 1);
  EXPECT_EQ(eepromImage.changed[2], 1);
  FormValues values;
  imageToFormValues(eepromImage.block, values);
  EXPECT_TRUE(values.checked[1047]);
  EXPECT_FALSE(values.checked[1046]);
}

// A USB adapter and the four phantom UARTs of a PC: Com 1 is the adapter, the others name no
// device; a port's variable comes first.
TEST(PortItemTips, NameTheDeviceOrNoDevice) {
  FakeDeviceTree tree;
  ASSERT_FALSE(tree.root.empty());
  tree.adapterAndPhantomUarts();
  for (const char* variable : {"QUORVANE_COM1", "QUORVANE_COM2", "QUORVANE_COM3", "QUORVANE_COM4"})
    unsetenv(variable);
  EXPECT_EQ(portItemTip(CommandId::PortCom1, tree.root), tree.dev("ttyUSB0"));
  for (int32_t id : {CommandId::PortCom2, CommandId::PortCom3, CommandId::PortCom4})
    EXPECT_EQ(portItemTip(id, tree.root), "no device") << id;
  EXPECT_EQ(portItemTip(CommandId::Receive, tree.root), "");

  setenv("QUORVANE_COM3", "/dev/ttyACM4", 1);
  EXPECT_EQ(portItemTip(CommandId::PortCom3, tree.root), "/dev/ttyACM4");
  EXPECT_EQ(portItemTip(CommandId::PortCom1, tree.root), tree.dev("ttyUSB0"));
  unsetenv("QUORVANE_COM3");

  // Com 1's variable puts the adapter out of every item's reach: the others name it.
  setenv("QUORVANE_COM1", "/dev/pts/7", 1);
  EXPECT_EQ(portItemTip(CommandId::PortCom1, tree.root), "/dev/pts/7");
  for (int32_t id : {CommandId::PortCom2, CommandId::PortCom3, CommandId::PortCom4})
    EXPECT_EQ(portItemTip(id, tree.root), "no device; also found: " + tree.dev("ttyUSB0")) << id;
  unsetenv("QUORVANE_COM1");
}

}  // namespace
