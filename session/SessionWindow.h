// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "link/WindowSeam.h"
#include "session/FileChoice.h"

enum class FileDialogKind { Open, Save };

// Keeps the window's side of the seam served while the quit waits for the worker.
class SeamServer {
 public:
  // Serves the calls the worker hands the window's thread until wake() was called; returns at
  // once when it already was. Each wake() ends one serve.
  virtual void serveUntilWoken() = 0;
  // Callable from any thread.
  virtual void wake() = 0;

 protected:
  ~SeamServer() = default;
};

// What the session needs of its window besides the worker's seam. Every call below comes on
// the window's thread; texts are the controls' bytes (single-byte characters).
class SessionWindow : public WindowSeam, public SeamServer {
 public:
  // A control's whole text; "" for a control without one.
  virtual std::string itemText(int32_t controlId) const = 0;
  virtual bool isChecked(int32_t controlId) const = 0;
  virtual void setChecked(int32_t controlId, bool checked) = 0;
  // The check mark of a menu item.
  virtual void setMenuCheck(int32_t commandId, bool checked) = 0;
  // Builds the menu and attaches it; commands can arrive from then on.
  virtual void attachMenu() = 0;
  // Runs the open or save dialog, starting from choice; on confirm stores the chosen name and
  // filter there and returns true. false when cancelled or when the dialog failed.
  virtual bool chooseFile(FileDialogKind kind, FileChoice& choice) = 0;
  // Puts the keyboard focus on a control.
  virtual void focusControl(int32_t controlId) = 0;
  // Asks question with the answers discard and keep, the focus on keep; true for discard.
  virtual bool confirmDiscard(const char* question) = 0;
  // Save as wrote the file at path. The StatusLine keeps its text; a window may tell it
  // otherwise.
  virtual void fileSaved(const std::string& path) { (void)path; }
  // Ends the modal window with 0.
  virtual void endWindow() = 0;

 protected:
  ~SessionWindow() = default;
};
