// SPDX-License-Identifier: GPL-3.0-or-later
// The file's errors leave the core through the diagnostics sink: a front end that sets one gets
// them, and nothing reaches the standard streams past it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ImageFileFixture.h"
#include "diagnostics/Diagnostics.h"
#include "image/ParameterBlock.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

std::vector<std::pair<DiagnosticKind, std::string>> heard;

void recordingSink(DiagnosticKind kind, const char* text) {
  heard.emplace_back(kind, text);
}

class FileDiagnosticsTest : public ImageFileTest {
 protected:
  void SetUp() override {
    ImageFileTest::SetUp();
    heard.clear();
  }
  void TearDown() override {
    setDiagnosticSink(nullptr);
    ImageFileTest::TearDown();
  }
};

TEST_F(FileDiagnosticsTest, ASetSinkHearsTheFilesErrorsAndTheStreamsHearNothing) {
  std::filesystem::create_directory(path("folder.eep"));
  setDiagnosticSink(recordingSink);
  ParameterBlock block;
  CaptureStdout();
  CaptureStderr();
  EXPECT_FALSE(block.loadFile(path("missing.eep").c_str()));
  EXPECT_FALSE(block.saveFile(path("folder.eep").c_str()));
  EXPECT_TRUE(block.saveFile(path("written.eep").c_str()));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(GetCapturedStdout(), "");
  const std::vector<std::pair<DiagnosticKind, std::string>> expected = {
      {DiagnosticKind::File, "Error on open of file\n"},
      {DiagnosticKind::File, "Error on open of file\n"},
  };
  EXPECT_EQ(heard, expected);
}

// With no sink set, and with the window's, each kind keeps its stream, byte for byte.
TEST_F(FileDiagnosticsTest, TheStandardStreamsTakeSerialOnOutputAndTheRestOnError) {
  for (DiagnosticSink sink : {DiagnosticSink{nullptr}, DiagnosticSink{standardStreamsSink}}) {
    setDiagnosticSink(sink);
    CaptureStdout();
    CaptureStderr();
    diagnose(DiagnosticKind::Serial, "Message sent\n");
    diagnose(DiagnosticKind::File, "Error on open of file\n");
    diagnose(DiagnosticKind::Warning, "Warning: w\n");
    diagnose(DiagnosticKind::Serial, "2");
    EXPECT_EQ(GetCapturedStderr(), "Error on open of file\nWarning: w\n");
    EXPECT_EQ(GetCapturedStdout(), "Message sent\n2");
  }
  EXPECT_TRUE(heard.empty());
}

}  // namespace
