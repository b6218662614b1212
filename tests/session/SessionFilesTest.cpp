// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Save as: the form around the file, the failure after the refresh, the dialog's memory
// for the run, the Busy refusal while a job holds the image, and the filters.
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/session/SessionFixture.h"
#include "tests/support/JobHoldingImage.h"

namespace {

class SessionFilesTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    char pattern[] = "/tmp/quorvane-session-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    SessionTest::TearDown();
    for (const std::string& file : written) std::remove(file.c_str());
    rmdir(folder.c_str());
  }

  std::string file(const std::string& name, const std::string& text = "") {
    const std::string path = folder + "/" + name;
    written.push_back(path);
    if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  static std::vector<uint8_t> imageBytes() {
    return {eepromImage.bytes, eepromImage.bytes + ImageSize};
  }
  void answer(const std::string& path, int32_t filter = 0) {
    window.answers.push_back({path, filter});
  }

  std::string folder;
  std::vector<std::string> written;
};

const char* const OneByteFile = ":01000100AA54\r\n:00000001FF\r\n";  // address 1 = 0xAA

TEST_F(SessionFilesTest, OpenShowsTheFileThenTheLastVersionReply) {
  const std::string path = file("one.eep", OneByteFile);
  answer(path);
  session.command(CommandId::Open);
  EXPECT_EQ(window.itemText(1002), "170");
  EXPECT_EQ(window.status(), "");  // no version reply yet

  ASSERT_TRUE(com1);
  session.command(CommandId::Receive);
  ASSERT_TRUE(statusBecomes("Receiving from AVR successful!"));
  ASSERT_TRUE(workerIdleAfter(1));
  answer(path);
  session.command(CommandId::Open);
  // The file's 0xAA below the board's 0x07 (its time-out 1800 = 0x0708): 0x07AA.
  EXPECT_EQ(eepromImage.bytes[1], 0xAA);
  EXPECT_EQ(eepromImage.bytes[2], 0x07);
  EXPECT_EQ(window.itemText(1002), "1962");
  EXPECT_EQ(window.status(), "VERSION 2.3.1");
}

// A file that cannot be read, and files that are no configuration (their colons pass for
// records): the image and its flags stay, the form shows the image again, then the failure.
TEST_F(SessionFilesTest, FailedOpenRefreshesTheFormThenReportsTheFailure) {
  const std::string data = QUORVANE_TEST_DATA;
  for (const std::string& path : {folder + "/missing.eep", data + "/passwd", data + "/table.csv",
                                  data + "/catalogue.mo", data + "/module.pyc"}) {
    SCOPED_TRACE(path);
    eepromImage.bytes[1] = 5;
    eepromImage.changed[1] = 0;
    eepromImage.changed[7] = 1;
    const auto image = imageBytes();
    window.setItemText(1002, "77");  // an unsent edit, replaced by the refresh
    window.statuses.clear();
    session.openFile(path);
    EXPECT_EQ(imageBytes(), image);
    for (int32_t i = 0; i < ImageSize; ++i) EXPECT_EQ(eepromImage.changed[i], i == 7) << i;
    EXPECT_EQ(window.itemText(1002), "5");
    EXPECT_EQ(window.statuses, (std::vector<std::string>{"", "Error on open of file"}));
  }
}

// A file refused for what it holds says why on the StatusLine, after the refresh.
TEST_F(SessionFilesTest, OpenTellsWhyAFileIsRefused) {
  const struct {
    const char* name;
    const char* text;
    const char* status;
  } cases[] = {
      {"overlap.eep", ":01000100AA54\r\n:01000100BB43\r\n:00000001FF\r\n",
       "records overlap at 0x0001 (line 2): not loaded"},
      {"flipped.eep", ":01000100AB54\r\n:00000001FF\r\n", "checksum wrong (line 1): not loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eepromImage.bytes[1] = 5;
    window.statuses.clear();
    session.openFile(file(c.name, c.text));
    EXPECT_EQ(window.statuses, (std::vector<std::string>{"", c.status}));
  }
  EXPECT_EQ(eepromImage.bytes[1], 5);  // no refused file changed it
}

// A value of ten characters (Quarzfrequenz -805126195 = 0xD002BFCD at 48 to 51) is shown whole
// and goes back into the image whole, with no word on the StatusLine.
TEST_F(SessionFilesTest, ATenCharacterValueIsShownAndStoredWhole) {
  window.statuses.clear();
  session.openFile(file("crystal.eep", ":04003000CDBF02D06E\r\n:00000001FF\r\n"));
  EXPECT_EQ(window.statuses, (std::vector<std::string>{""}));
  EXPECT_EQ(window.itemText(1043), "-805126195");
  std::fill(eepromImage.bytes + 48, eepromImage.bytes + 52, 0);
  const std::string saved = file("saved.eep");
  answer(saved);
  session.command(CommandId::SaveAs);
  EXPECT_EQ(std::vector<uint8_t>(eepromImage.bytes + 48, eepromImage.bytes + 52),
            (std::vector<uint8_t>{0xCD, 0xBF, 0x02, 0xD0}));
}

TEST_F(SessionFilesTest, CancelledDialogChangesNothing) {
  eepromImage.bytes[5] = 17;
  window.setItemText(1002, "99");
  window.setItemText(StatusLineId, "Reset executed");
  const auto texts = window.texts;
  const auto image = imageBytes();
  for (int32_t id : {CommandId::Open, CommandId::SaveAs}) {
    window.answers.push_back({});
    session.command(id);
  }
  EXPECT_EQ(window.offered.size(), 2u);
  EXPECT_EQ(window.texts, texts);
  EXPECT_EQ(imageBytes(), image);
}

TEST_F(SessionFilesTest, SaveAsStoresTheFormAndWritesItUnderExactlyThatName) {
  const std::string path = file("settings");
  window.setItemText(1002, "4660");
  window.setItemText(1026, "DB0XYZ");
  answer(path, 1);
  session.command(CommandId::SaveAs);
  ASSERT_TRUE(exists(path));
  EXPECT_FALSE(exists(path + ".eep"));
  EXPECT_EQ(window.status(), CreditLine);  // no message on success

  window.setItemText(1002, "7");
  window.setItemText(1026, "");
  std::memset(eepromImage.bytes, 0, sizeof eepromImage.bytes);
  session.openFile(path);
  EXPECT_EQ(window.itemText(1002), "4660");
  EXPECT_EQ(window.itemText(1026), "DB0XYZ");
}

TEST_F(SessionFilesTest, FailedSaveAsIsReported) {
  session.saveFileAs("/proc/quorvane-cannot-write.eep");
  EXPECT_FALSE(exists("/proc/quorvane-cannot-write.eep"));
  EXPECT_EQ(window.status(), "Error on save of file");
}

TEST_F(SessionFilesTest, DialogsStartFromTheLastNameAndFilterOfTheRun) {
  const std::string first = file("first");
  const std::string second = file("second.eep");
  answer(first, 1);
  session.command(CommandId::SaveAs);
  window.answers.push_back({});  // cancelled: remembers nothing new
  session.command(CommandId::Open);
  answer(second, 0);
  session.command(CommandId::SaveAs);
  session.command(CommandId::Open);
  ASSERT_EQ(window.offered.size(), 4u);
  const struct {
    FileDialogKind kind;
    std::string name;
    int32_t filter;
  } expected[] = {{FileDialogKind::Save, "", 0},
                  {FileDialogKind::Open, first, 1},
                  {FileDialogKind::Save, first, 1},
                  {FileDialogKind::Open, second, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(window.offered[i].kind, expected[i].kind) << i;
    EXPECT_EQ(window.offered[i].choice.name, expected[i].name) << i;
    EXPECT_EQ(window.offered[i].choice.filter, expected[i].filter) << i;
  }
}

TEST_F(SessionFilesTest, FileCommandsAreRefusedWhileAJobHoldsTheImage) {
  const std::string existing = file("existing.eep", OneByteFile);
  const std::string fresh = file("fresh.eep");
  eepromImage.bytes[1] = 9;
  window.setItemText(1002, "321");
  const auto image = imageBytes();
  {
    JobHoldingImage job;
    answer(existing);
    session.command(CommandId::Open);
    EXPECT_EQ(window.status(), BusyText);
    EXPECT_EQ(window.itemText(1002), "321");

    window.setItemText(StatusLineId, "");
    answer(fresh);
    session.command(CommandId::SaveAs);
    EXPECT_EQ(window.status(), BusyText);
    EXPECT_FALSE(exists(fresh));
    EXPECT_EQ(imageBytes(), image);
  }
  session.saveFileAs(fresh);  // the job has ended
  EXPECT_TRUE(exists(fresh));
}

TEST_F(SessionFilesTest, OpenDuringAReceiveIsRefused) {
  ASSERT_TRUE(com1);
  com1->setPaced(true);
  const std::string path = file("one.eep", OneByteFile);
  session.command(CommandId::Receive);
  ASSERT_TRUE(window.serveUntil([&] { return window.status().starts_with("Connection"); }));
  answer(path);
  session.command(CommandId::Open);
  EXPECT_EQ(window.status(), BusyText);
  ASSERT_TRUE(statusBecomes("Receiving from AVR successful!")) << window.status();
  EXPECT_NE(window.itemText(1002), "170");
}

TEST(FileFilters, TextsAndWhatTheyMatch) {
  ASSERT_EQ(FileFilters.size(), 2u);
  EXPECT_STREQ(FileFilters[0].text, "EEPROM (*.eep)");
  EXPECT_STREQ(FileFilters[1].text, "(*.*)");
  const struct {
    const char* name;
    bool eeprom;
  } names[] = {{"settings.eep", true}, {"settings", false}, {"a.eepx", false},
               {"backup.hex", false},  {".eep", true},      {"x.y.eep", true}};
  for (const auto& n : names) {
    EXPECT_EQ(fnmatch(FileFilters[0].pattern, n.name, 0) == 0, n.eeprom) << n.name;
    EXPECT_EQ(fnmatch(FileFilters[1].pattern, n.name, 0), 0) << n.name;  // every file
  }
}

}  // namespace
