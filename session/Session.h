// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "form/FormValues.h"
#include "history/BoardHistory.h"
#include "session/FileChoice.h"
#include "session/KeptForm.h"
#include "session/SessionWindow.h"
#include "worker/JobWorker.h"
#include "worker/WorkerWiring.h"

// The window's rules without the drawing: the start-up, what each command does, the file
// commands, the form's wiring and the quit. It owns the worker and the selected port. Everything
// here runs on the window's thread; the window shows, reads its widgets and carries the worker's
// seam calls over to that thread.
class Session {
 public:
  explicit Session(SessionWindow& window);
  // Stops the worker, letting a job under way finish; a job that waits for the window's thread
  // (the form copies) needs quit() first, which serves it.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Credit line, title, zeroed form, then the worker with its StatusLine target; the menu last,
  // so that no command can arrive before the worker runs.
  void start();

  // A command as the menu, the keyboard or a control gives it; unknown ids do nothing.
  void command(int32_t id);
  // Open and Save as after their dialog: never while a job holds the image.
  void openFile(const std::string& path);
  void saveFileAs(const std::string& path);
  // Ends the worker, a job under way first, while serve keeps the seam served; then ends the
  // window. Safe to run again; a run given while one waits does nothing.
  void quit(SeamServer& serve);
  bool isQuitting() const { return quitting; }
  // Escape, File > Exit and the close box: asks once before edits neither sent nor saved are
  // lost, then quits; false when the user kept them.
  bool requestQuit(SeamServer& serve);
  // The form holds what neither the board nor a file has.
  bool hasUnsentEdits() const;

  // The form's side of the seam, on the window's thread.
  void showImage(const char* versionReply);
  void storeForm();
  void updateToneReadouts();

  const JobWorker& jobWorker() const { return wiring.worker(); }
  // Observers of the jobs (the window's announcements); see JobWorker::addObserver.
  void addJobObserver(JobObserver& observer) { wiring.worker().addObserver(observer); }
  // Where the board history is kept; "" when it is off.
  const std::string& historyFolder() const { return history.folder(); }
  // The port name the next job opens ("COM1" at start).
  std::string portName() const;

 private:
  void zeroForm();
  void chooseFile(FileDialogKind kind);
  void choosePort(int32_t commandId);
  void showPortChoice(int32_t commandId);
  void radioPairClick(int32_t id);
  FormValues readForm() const;
  // Checks every field; a refused one is named on the StatusLine and gets the focus.
  bool formHolds();

  SessionWindow& window;
  FileChoice fileChoice;
  bool started = false;
  bool quitting = false;
  bool asking = false;  // the quit's question is open
  // The form as last checked or shown: every field holds its value.
  FormValues heldForm;
  // Before the wiring: the worker tells it of sends until it has ended.
  KeptForm kept;
  // Every transfer's configuration, kept where the environment says; outlives the worker.
  BoardHistory history;
  // Stopped in the destructor's body before any member goes away: the worker calls the window
  // until it has ended.
  WorkerWiring wiring;
};
