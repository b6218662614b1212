// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "form/ParameterTable.h"
#include "session/Session.h"

// A window for the session without Qt. Its controls are maps; the thread that made it is the
// window's thread. As with the real window, a call from another thread is carried over: texts
// and the title are queued, the form copies wait until the window's thread has run them. Queued
// calls run only while that thread serves: in serveUntilWoken (the quit's wait) or serveUntil
// (the test's own event loop), whose condition is checked with the queue locked.
class FakeWindow : public SessionWindow {
 public:
  // What the next file dialog answers: a name and filter to confirm, or nothing to cancel.
  struct DialogAnswer {
    std::optional<std::string> name;
    int32_t filter = 0;
  };

  FakeWindow() : windowThread(std::this_thread::get_id()) {}

  void attach(Session& owner) { session = &owner; }

  // WindowSeam
  void setItemText(int32_t controlId, const char* text) override {
    std::string copy = text ? text : "";
    if (!onWindowThread()) return post([this, controlId, copy] { showText(controlId, copy); });
    showText(controlId, copy);
  }
  void setTitle(const char* text) override {
    std::string copy = text ? text : "";
    if (!onWindowThread()) return post([this, copy] { showTitle(copy); });
    showTitle(copy);
  }
  void imageToForm(const char* versionReply) override {
    runOnWindow([this, versionReply] { session->showImage(versionReply); });
  }
  void formToImage() override {
    runOnWindow([this] { session->storeForm(); });
  }

  // SessionWindow
  std::string itemText(int32_t controlId) const override {
    auto found = texts.find(controlId);
    return found == texts.end() ? std::string() : found->second;
  }
  bool isChecked(int32_t controlId) const override {
    auto found = checks.find(controlId);
    return found != checks.end() && found->second;
  }
  void setChecked(int32_t controlId, bool checked) override { checks[controlId] = checked; }
  void setMenuCheck(int32_t commandId, bool checked) override { menuChecks[commandId] = checked; }
  void attachMenu() override { events.push_back("menu"); }
  bool chooseFile(FileDialogKind kind, FileChoice& choice) override {
    offered.push_back({kind, choice});
    if (answers.empty() || !answers.front().name) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    choice.name = *answers.front().name;
    choice.filter = answers.front().filter;
    answers.pop_front();
    return true;
  }
  void focusControl(int32_t controlId) override { focused = controlId; }
  // Answers from discardAnswers (true: discard), keep when none is left.
  bool confirmDiscard(const char* question) override {
    questions.push_back(question);
    if (whileAsking) whileAsking();
    if (discardAnswers.empty()) return false;
    const bool answer = discardAnswers.front();
    discardAnswers.pop_front();
    return answer;
  }
  void endWindow() override {
    ++endings;
    events.push_back("end");
  }

  // SeamServer: fails the wait (timedOut) instead of hanging when no wake comes.
  void serveUntilWoken() override {
    ++serves;
    if (!serve([this] { return woken; }, std::chrono::seconds(30))) timedOut = true;
    std::lock_guard lock(mutex);
    woken = false;
  }
  void wake() override {
    std::lock_guard lock(mutex);
    woken = true;
    changed.notify_all();
  }

  // The test's own event loop: serves until done() holds; false after the time limit.
  bool serveUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return serve([&] { return done(); }, limit);
  }

  std::string status() const { return itemText(StatusLineId); }

  std::map<int32_t, std::string> texts;
  std::map<int32_t, bool> checks;
  std::map<int32_t, bool> menuChecks;
  std::vector<std::string> statuses;  // every StatusLine text, in order
  std::vector<std::string> events;    // title, menu and end, in order
  std::deque<DialogAnswer> answers;
  struct Offer {
    FileDialogKind kind;
    FileChoice choice;
  };
  std::vector<Offer> offered;
  int32_t focused = 0;                 // the control given the focus last
  std::vector<std::string> questions;  // every question asked, in order
  std::deque<bool> discardAnswers;
  // Runs while a question is open, as the window's event loop would go on serving.
  std::function<void()> whileAsking;
  int endings = 0;
  int serves = 0;
  bool timedOut = false;
  // Called on the window's thread whenever a served call has run.
  std::function<void()> afterServedCall;

 private:
  bool onWindowThread() const { return std::this_thread::get_id() == windowThread; }

  // Edit fields tell the session of every change of their text, as the real ones do.
  void showText(int32_t controlId, const std::string& text) {
    const bool changedText = itemText(controlId) != text || !texts.count(controlId);
    texts[controlId] = text;
    if (controlId == StatusLineId) statuses.push_back(text);
    if (changedText && isEditField(controlId) && session) session->command(controlId);
  }
  void showTitle(const std::string& text) {
    title = text;
    events.push_back("title " + text);
  }
  static bool isEditField(int32_t controlId) {
    for (const ParameterRow& row : ParameterTable)
      if (row.controlId == controlId) return true;
    return false;
  }

  void post(std::function<void()> call) {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(call));
    changed.notify_all();
  }

  // Runs call on the window's thread and waits for it there.
  void runOnWindow(const std::function<void()>& call) {
    if (onWindowThread()) return call();
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
      call();
      std::lock_guard lock(doneMutex);
      done = true;
      doneSignal.notify_all();
    });
    // A window that never serves would hold the worker forever: end the test program instead.
    std::unique_lock lock(doneMutex);
    if (!doneSignal.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
      std::fputs("FakeWindow: a form copy was never served\n", stderr);
      std::abort();
    }
  }

  bool serve(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex);
    for (;;) {
      while (!queue.empty()) {
        auto call = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        call();
        if (afterServedCall) afterServedCall();
        lock.lock();
      }
      if (done()) return true;
      if (changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                          std::chrono::milliseconds(5))) ==
              std::cv_status::timeout &&
          std::chrono::steady_clock::now() > deadline)
        return false;
    }
  }

 public:
  std::string title;

 private:
  const std::thread::id windowThread;
  Session* session = nullptr;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> queue;
  bool woken = false;
};
