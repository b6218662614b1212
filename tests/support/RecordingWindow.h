// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "form/FormValues.h"
#include "link/WindowSeam.h"

// The window seam for tests: records what the core shows, and plays a form held as FormValues.
class RecordingWindow : public WindowSeam {
 public:
  void setItemText(int32_t controlId, const char* text) override {
    std::lock_guard lock(mutex);
    if (controlId == StatusLineId) statusTexts.emplace_back(text);
  }
  void setTitle(const char* text) override {
    std::lock_guard lock(mutex);
    titles.emplace_back(text);
  }
  void imageToForm(const char* versionReply) override {
    std::lock_guard lock(mutex);
    imageToFormValues(eepromImage.block, form);
    ++imageToFormCalls;
    statusTexts.emplace_back(versionReply);
  }
  void formToImage() override {
    std::lock_guard lock(mutex);
    formValuesToImage(form, eepromImage.block);
    ++formToImageCalls;
  }

  std::vector<std::string> statuses() const {
    std::lock_guard lock(mutex);
    return statusTexts;
  }
  std::string lastStatus() const {
    std::lock_guard lock(mutex);
    return statusTexts.empty() ? std::string() : statusTexts.back();
  }
  std::string lastTitle() const {
    std::lock_guard lock(mutex);
    return titles.empty() ? std::string() : titles.back();
  }

  mutable std::mutex mutex;
  std::vector<std::string> statusTexts;
  std::vector<std::string> titles;
  FormValues form;
  int imageToFormCalls = 0;
  int formToImageCalls = 0;
};
