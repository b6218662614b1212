#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cli/Progress.h"
#include "device/WindowSeam.h"
#include "image/EepromImage.h"
#include "worker/JobWorker.h"

// The window's device jobs for the command line: the core's JobWorker on the global image, with a
// seam of its own that keeps the StatusLine texts and draws the progress of a transfer.
class BoardSession : public WindowSeam {
 public:
  BoardSession(const std::string& portName, bool showProgress);
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // Runs the job, and the reset that a successful send queues. Gives the text each left standing
  // on the StatusLine.
  std::vector<std::string> run(JobCode code);
  // The port's open and the version check that every job begins with, on their own; false with
  // the failure in lastStatus(). Only while no job runs.
  bool checkVersion(std::string& reply);
  std::string lastStatus();
  // What a send stores into the image before writing: the bytes a loaded file holds (those its
  // load flagged); nullptr stores nothing.
  void setSendSource(const EepromImage* file) { sendSource = file; }
  // Bytes the last Send (Update) had to write.
  int32_t changedCount() const { return flaggedTotal; }

  void setItemText(int32_t controlId, const char* text) override;
  void setTitle(const char*) override {}
  void imageToForm(const char*) override {}
  void formToImage() override;

 private:
  bool showProgressText(const char* text);
  // The text the job with this number left standing, once it has ended.
  std::string standingAfter(uint32_t job);

  JobWorker worker;
  SelectedPort port;
  Progress progress;
  std::mutex mutex;
  std::vector<std::pair<uint32_t, std::string>> statuses;  // by the number of the job
  const EepromImage* sendSource = nullptr;
  uint8_t flagged[ImageSize] = {};
  int32_t flaggedTotal = 0;
  bool writingChanged = false;
};

// The texts by which the jobs end well.
inline constexpr const char* ReceiveSucceeded = "Receiving from AVR successful!";
inline constexpr const char* SendSucceeded = "Sending to AVR successful!";
