// The start-up, the command table, the port choice and the form's wiring, through a fake window.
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

struct JobCase {
  int32_t commandId;
  const char* lastStatus;   // the job's last StatusLine text
  const char* lastCommand;  // the last line the controller got
};

class JobCommandTest : public SessionTest, public ::testing::WithParamInterface<JobCase> {};

// A fresh session each time: PTT has not been switched off, so the tests are refused.
TEST_P(JobCommandTest, CommandSubmitsItsJob) {
  const JobCase& c = GetParam();
  ASSERT_TRUE(com1);
  session.command(c.commandId);
  ASSERT_TRUE(statusBecomes(c.lastStatus)) << window.status();
  EXPECT_EQ(com1->commandLog().back(), c.lastCommand);
}

INSTANTIATE_TEST_SUITE_P(
    EveryJob, JobCommandTest,
    ::testing::Values(JobCase{40012, "Receiving from AVR successful!", "?33"},
                      JobCase{40043, "Reset executed", "RESET"},
                      JobCase{40044, "Reset executed", "RESET"},
                      JobCase{40025, "TESTCALL-Command failed: PTT is NOT OFF", "VERSION"},
                      JobCase{40026, "TESTCW-Command failed: PTT is NOT OFF", "VERSION"},
                      JobCase{40027, "TESTRB-Command failed: PTT is NOT OFF", "VERSION"},
                      JobCase{40028, "PTT is now in automatic mode", "PTTAUTO"},
                      JobCase{40029, "PTT is now ON", "PTTON"},
                      JobCase{40030, "PTT is now OFF", "PTTOFF"},
                      JobCase{40032, "Reset executed", "RESET"}));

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
  const auto texts = window.texts;
  const auto checks = window.checks;
  const auto menuChecks = window.menuChecks;
  const auto events = window.events;
  // Enter, a feature checkbox, a plain field, the StatusLine, unused ids, a JobCode as id.
  for (int32_t id : {1, 1052, 1002, 1001, 0, 40042, 40031, 8, 99, -1}) session.command(id);
  window.serveUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(window.texts, texts);
  EXPECT_EQ(window.checks, checks);
  EXPECT_EQ(window.menuChecks, menuChecks);
  EXPECT_EQ(window.events, events);
  EXPECT_TRUE(window.offered.empty());
  EXPECT_EQ(session.jobWorker().finishedCodes(), 0u);
  EXPECT_EQ(session.jobWorker().pendingCode(), JobCode::None);
  EXPECT_TRUE(com1->commandLog().empty());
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
  const ToneReadout roger = computeToneReadout(252, 1, 4, 960, RogerBeepTone.offText);
  EXPECT_EQ(window.itemText(RogerBeepTone.frequencyOutId), roger.frequency);
  EXPECT_EQ(window.itemText(RogerBeepTone.durationOutId), roger.duration);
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
  imageToFormValues(eepromImage, values);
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
