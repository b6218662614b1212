// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The one way the core reaches the window: the Qt window implements it, the tests record it.
// Every call may come from the worker thread; the implementation carries it to the window's
// thread and must never block while the window's thread waits for the worker to end.
class WindowSeam {
 public:
  // Replaces the whole text of the control (the StatusLine is StatusLineId).
  virtual void setItemText(int32_t controlId, const char* text) = 0;
  // Replaces the window title.
  virtual void setTitle(const char* text) = 0;
  // Shows the global image in the form, then puts versionReply on the StatusLine.
  virtual void imageToForm(const char* versionReply) = 0;
  // Stores the form into the global image through its setters.
  virtual void formToImage() = 0;

 protected:
  ~WindowSeam() = default;
};

// Control id of the StatusLine, the program's one report to the user.
inline constexpr int32_t StatusLineId = 1001;
