// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/Session.h"

#include <cstring>
#include <mutex>

#include "form/FormWarnings.h"
#include "image/EepromImage.h"
#include "image/ImageLock.h"
#include "link/SupportedVersions.h"
#include "session/CommandIds.h"
#include "session/SessionCommands.h"

namespace {

const char* const CreditLine = "Created by Tormalind (Version 2.3.1)";
const char* const BusyText = "Busy: AVR-Job is running, please try again later";

// "Quorvane for AVR-SW-Version " and the supported numbers, oldest first.
std::string startupTitle() {
  std::string title = "Quorvane for AVR-SW-Version ";
  for (int32_t i = SupportedVersionCount - 1; i >= 0; --i) {
    const char* entry = SupportedVersions[i];
    title += std::strlen(entry) > 7 ? entry + 7 : "";
    title += ',';
  }
  title.pop_back();
  return title;
}

}  // namespace

Session::Session(SessionWindow& sessionWindow) : window(sessionWindow), wiring(sessionWindow) {}

Session::~Session() {
  wiring.stop();
}

void Session::start() {
  if (started) return;
  window.setItemText(StatusLineId, CreditLine);
  window.setTitle(startupTitle().c_str());
  zeroForm();
  wiring.worker().addObserver(kept);
  if (HistoryObserver* keeper = history.observer()) wiring.worker().addObserver(*keeper);
  wiring.start();
  started = true;
  window.attachMenu();
  showPortChoice(CommandId::PortCom1);
}

void Session::command(int32_t id) {
  if (id == CommandId::Cancel || id == CommandId::Exit) {
    requestQuit(window);
    return;
  }
  if ((id == CommandId::SendAll || id == CommandId::SendChanged) && !formHolds()) return;
  if (id == CommandId::Open) return chooseFile(FileDialogKind::Open);
  if (id == CommandId::SaveAs) return chooseFile(FileDialogKind::Save);
  if (const JobCommand* job = jobCommandOf(id)) return wiring.worker().submit(job->code);
  if (portCommandOf(id)) return choosePort(id);
  if (isToneSource(id)) return updateToneReadouts();
  if (levelPairOf(id)) return radioPairClick(id);
  // Every other id (Enter, the checkboxes, the other fields) does nothing.
}

void Session::chooseFile(FileDialogKind kind) {
  if (kind == FileDialogKind::Save && !formHolds()) return;
  if (!window.chooseFile(kind, fileChoice)) return;
  if (kind == FileDialogKind::Open) return openFile(fileChoice.name);
  saveFileAs(fileChoice.name);
}

void Session::openFile(const std::string& path) {
  std::unique_lock lock(imageLock, std::try_to_lock);
  if (!lock.owns_lock()) return window.setItemText(StatusLineId, BusyText);
  std::string refusal;
  const bool loaded = eepromImage.loadFile(path.c_str(), &refusal);
  // The form shows the image whatever the load achieved, then its failure, or what the form
  // cannot show of it.
  showImage(wiring.worker().lastVersionReply());
  if (!loaded) return window.setItemText(StatusLineId, refusal.c_str());
  const std::vector<std::string> warnings = formWarnings(eepromImage.block);
  if (!warnings.empty()) window.setItemText(StatusLineId, ("Warning: " + warnings.front()).c_str());
}

void Session::saveFileAs(const std::string& path) {
  std::unique_lock lock(imageLock, std::try_to_lock);
  if (!lock.owns_lock()) return window.setItemText(StatusLineId, BusyText);
  if (!formHolds()) return;
  formValuesToImage(heldForm, eepromImage.block);
  if (!eepromImage.saveFile(path.c_str()))
    return window.setItemText(StatusLineId, "Error on save of file");
  kept.saved(heldForm);
  window.fileSaved(path);
}

// Takes effect with the next job that opens the port; nothing is opened now.
void Session::choosePort(int32_t commandId) {
  wiring.port().set(portCommandOf(commandId)->portName);
  showPortChoice(commandId);
}

// Exactly one of the four port items carries the check mark.
void Session::showPortChoice(int32_t commandId) {
  for (const PortCommand& port : PortCommands)
    window.setMenuCheck(port.commandId, port.commandId == commandId);
}

std::string Session::portName() const {
  char name[SelectedPort::Capacity];
  wiring.port().get(name);
  return name;
}

// Waits for the worker's current job to end while serve runs the calls it hands this thread, so
// that a close given during a job always completes, within QuitWaitBoundSeconds
// (worker/WaitBounds.h). No polling: the worker's end listener wakes the wait.
void Session::quit(SeamServer& serve) {
  if (quitting) return;
  quitting = true;
  if (started) {
    JobWorker& worker = wiring.worker();
    worker.submit(JobCode::Quit);
    worker.setEndListener([&serve] { serve.wake(); });
    serve.serveUntilWoken();
    worker.stop();
  }
  quitting = false;
  window.endWindow();
}
