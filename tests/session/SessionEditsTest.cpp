// SPDX-License-Identifier: GPL-3.0-or-later
// What the form refuses before a send or a save, and the question before a quit would lose edits,
// through a fake window and the emulator.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/session/SessionFixture.h"
#include "tests/support/TempDir.h"

namespace {

const char* const DiscardQuestion = "Discard the changes not sent to the board?";

struct TypedCase {
  int32_t controlId;
  const char* typed;
  const char* refusal;            // "" when it is sent
  std::vector<std::string> sent;  // a Send (Update)'s writes from the start-up form
};

void PrintTo(const TypedCase& c, std::ostream* out) {
  *out << c.controlId << " \"" << c.typed << "\"";
}

class TypedValueTest : public SessionTest, public ::testing::WithParamInterface<TypedCase> {
 protected:
  // A job that always runs to its end: whatever the worker got before it is on the log.
  std::vector<std::string> logAfterPttOff() {
    session.command(CommandId::PttOff);
    EXPECT_TRUE(statusBecomes("PTT is now OFF")) << window.status();
    return com1->commandLog();
  }
};

// Send (Update) of the start-up form with one field typed: sent as typed, or refused with the
// field named, the focus on it and nothing on the line.
TEST_P(TypedValueTest, SendUpdateSendsOrRefuses) {
  const TypedCase& c = GetParam();
  ASSERT_TRUE(com1);
  window.setItemText(c.controlId, c.typed);
  session.command(CommandId::SendChanged);
  if (c.refusal[0] != '\0') {
    EXPECT_EQ(window.status(), c.refusal);
    EXPECT_EQ(window.focused, c.controlId);
    EXPECT_EQ(logAfterPttOff(), (std::vector<std::string>{"VERSION", "PTTOFF"}));
    return;
  }
  ASSERT_TRUE(statusBecomes("Reset executed")) << window.status();
  std::vector<std::string> wire{"VERSION"};
  wire.insert(wire.end(), c.sent.begin(), c.sent.end());
  wire.insert(wire.end(), {"VERSION", "RESET"});
  EXPECT_EQ(com1->commandLog(), wire);
  EXPECT_EQ(window.focused, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, TypedValueTest,
    ::testing::Values(
        TypedCase{1002, "65535", "", {"!01=FF", "!02=FF", "!12=0F", "!18=30", "!20=30"}},
        TypedCase{1002, "0", "", {"!12=0F", "!18=30", "!20=30"}},
        TypedCase{1002, "65536", "Timeout (1/10 s): 65536 is not between 0 and 65535!", {}},
        TypedCase{1002, "70000", "Timeout (1/10 s): 70000 is not between 0 and 65535!", {}},
        TypedCase{1002, "-1", "Timeout (1/10 s): -1 is not between 0 and 65535!", {}},
        TypedCase{1002,
                  "12a-5",
                  "Timeout (1/10 s): 12a-5 is not a whole number between 0 and 65535!",
                  {}},
        TypedCase{1007, "255", "", {"!0A=FF", "!12=0F", "!18=30", "!20=30"}},
        TypedCase{1007, "256", "Ereignisse bis Ansage: 256 is not between 0 and 255!", {}},
        TypedCase{1007, "300", "Ereignisse bis Ansage: 300 is not between 0 and 255!", {}},
        TypedCase{1043,
                  "2147483647",
                  "",
                  {"!12=0F", "!18=30", "!20=30", "!30=FF", "!31=FF", "!32=FF", "!33=7F"}},
        TypedCase{1043, "-2147483648", "", {"!12=0F", "!18=30", "!20=30", "!33=80"}},
        TypedCase{1043,
                  "2147483648",
                  "Quarzfrequenz: 2147483648 is not between -2147483648 and 2147483647!",
                  {}},
        TypedCase{1043,
                  "-2147483649",
                  "Quarzfrequenz: -2147483649 is not between -2147483648 and 2147483647!",
                  {}},
        TypedCase{1026,
                  "DB0ABCDEF",
                  "",
                  {"!12=0F", "!18=30", "!20=44", "!21=42", "!22=30", "!23=41", "!24=42", "!25=43",
                   "!26=44", "!27=45", "!28=46"}},
        TypedCase{
            1026, "DB0ABCDEFGH", "Morsekennung: DB0ABCDEFGH is longer than 9 characters!", {}},
        TypedCase{1020, "12345", "DTMF-Pin-Code: 12345 is longer than 4 characters!", {}}));

TEST_F(SessionTest, SendAllIsRefusedLikeSendUpdate) {
  ASSERT_TRUE(com1);
  window.setItemText(1026, "DB0ABCDEFGH");
  session.command(CommandId::SendAll);
  EXPECT_EQ(window.status(), "Morsekennung: DB0ABCDEFGH is longer than 9 characters!");
  EXPECT_EQ(window.focused, 1026);
  session.command(CommandId::PttOff);
  ASSERT_TRUE(statusBecomes("PTT is now OFF"));
  EXPECT_EQ(com1->commandLog(), (std::vector<std::string>{"VERSION", "PTTOFF"}));
}

// Save as refuses before its dialog; called with a name, it writes nothing and leaves the image.
TEST_F(SessionTest, SaveAsIsRefusedBeforeItsDialogAndWritesNothing) {
  const std::filesystem::path folder = makeTempDir("quorvane-refused-");
  ASSERT_FALSE(folder.empty());
  const std::string path = (folder / "settings.eep").string();
  window.setItemText(1002, "70000");
  window.answers.push_back({path, 1});
  session.command(CommandId::SaveAs);
  EXPECT_TRUE(window.offered.empty());
  EXPECT_EQ(window.status(), "Timeout (1/10 s): 70000 is not between 0 and 65535!");
  EXPECT_EQ(window.focused, 1002);
  session.saveFileAs(path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(eepromImage.bytes[1], 0);
  EXPECT_EQ(eepromImage.bytes[2], 0);
  std::filesystem::remove_all(folder);
}

// A send's copy of the form, taken after a field was edited into what it cannot hold: the form
// as it last held goes into the image, never a cut value.
TEST_F(SessionTest, FormCopyOfAFieldEditedPastItsRangeStoresTheLastHeldForm) {
  window.setItemText(1002, "4660");
  session.storeForm();
  EXPECT_EQ(eepromImage.bytes[1], 0x34);
  window.setItemText(1002, "70000");  // 4464 = 0x1170 if it were cut
  session.storeForm();
  EXPECT_EQ(eepromImage.bytes[1], 0x34);
  EXPECT_EQ(eepromImage.bytes[2], 0x12);
}

class QuitQuestionTest : public SessionTest {
 protected:
  bool ended() const { return window.endings > 0 && session.jobWorker().hasEnded(); }
};

TEST_F(QuitQuestionTest, NothingEditedQuitsAtOnce) {
  for (int32_t id : {CommandId::Cancel, CommandId::Exit}) {
    FakeWindow other;
    Session quitting(other);
    other.attach(quitting);
    quitting.start();
    other.setItemText(1002, "00");  // typed, but the same value as shown
    quitting.command(id);
    EXPECT_TRUE(other.questions.empty()) << id;
    EXPECT_EQ(other.endings, 1) << id;
  }
}

TEST_F(QuitQuestionTest, EditAsksOnceKeepStaysDiscardQuits) {
  window.setItemText(1002, "7");
  session.command(CommandId::Cancel);  // no answer: keep
  EXPECT_EQ(window.questions, std::vector<std::string>{DiscardQuestion});
  EXPECT_EQ(window.endings, 0);
  EXPECT_FALSE(session.jobWorker().hasEnded());
  EXPECT_EQ(window.itemText(1002), "7");
  window.discardAnswers.push_back(true);
  EXPECT_TRUE(session.requestQuit(window));
  EXPECT_EQ(window.questions.size(), 2u);
  EXPECT_TRUE(ended());
  session.quit(window);  // the window's end runs the quit again: no question
  EXPECT_EQ(window.questions.size(), 2u);
}

// A value the form cannot hold is an edit, even where its cut bytes equal what is shown.
TEST_F(QuitQuestionTest, RefusedTextCountsAsAnEdit) {
  window.setItemText(1007, "256");  // cut to 0, the start-up value
  EXPECT_TRUE(session.hasUnsentEdits());
  window.setItemText(1007, "0");
  EXPECT_FALSE(session.hasUnsentEdits());
}

// Sent, saved or received: kept; a failed send or an edit since: not.
TEST_F(QuitQuestionTest, WhatTheBoardOrAFileHoldsIsNoEdit) {
  ASSERT_TRUE(com1);
  window.setItemText(1002, "4660");
  session.command(CommandId::SendAll);
  ASSERT_TRUE(statusBecomes("Reset executed"));
  ASSERT_TRUE(workerIdleAfter(2));  // the send and its reset: the image is free for Save as
  EXPECT_FALSE(session.hasUnsentEdits());

  window.setItemText(1002, "17");
  EXPECT_TRUE(session.hasUnsentEdits());
  const std::filesystem::path folder = makeTempDir("quorvane-kept-");
  ASSERT_FALSE(folder.empty());
  session.saveFileAs((folder / "kept.eep").string());
  // Saved, though its changed flags still wait for a Send (Update).
  EXPECT_FALSE(session.hasUnsentEdits());
  EXPECT_NE(eepromImage.changed[1], 0);
  window.setItemText(1002, "4660");  // what the board got
  EXPECT_FALSE(session.hasUnsentEdits());

  window.setItemText(1003, "5");
  com1->stop();  // the board is gone: the send fails
  ASSERT_TRUE(workerIdleAfter(session.jobWorker().finishedCodes()));
  const uint32_t before = session.jobWorker().finishedCodes();
  session.command(CommandId::SendChanged);
  ASSERT_TRUE(workerIdleAfter(before + 1));
  EXPECT_TRUE(session.hasUnsentEdits());
  std::filesystem::remove_all(folder);
}

TEST_F(QuitQuestionTest, ReceiveReplacesTheEditsWithWhatTheBoardHolds) {
  ASSERT_TRUE(com1);
  window.setItemText(1002, "7");
  session.command(CommandId::Receive);
  ASSERT_TRUE(statusBecomes("Receiving from AVR successful!"));
  EXPECT_FALSE(session.hasUnsentEdits());
}

// Asked while a send is under way: the window goes on serving the job, which ends while the
// question is open; Keep leaves the window open.
TEST_F(QuitQuestionTest, QuestionDuringASendKeepsServingTheJob) {
  ASSERT_TRUE(com1);
  com1->setPaced(true);
  window.setItemText(1002, "4660");
  session.command(CommandId::SendAll);
  ASSERT_TRUE(window.serveUntil([&] { return window.status().starts_with("Connection"); }));
  window.whileAsking = [&] { EXPECT_TRUE(statusBecomes("Reset executed")) << window.status(); };
  session.command(CommandId::Exit);
  EXPECT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.endings, 0);
  EXPECT_FALSE(session.hasUnsentEdits());  // the board has it now
  session.command(CommandId::Exit);
  EXPECT_EQ(window.questions.size(), 1u);
  EXPECT_TRUE(ended());
}

}  // namespace
