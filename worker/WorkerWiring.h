// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/WindowSeam.h"
#include "worker/JobWorker.h"
#include "worker/SelectedPort.h"

// The worker on the global image, the port its jobs open and the window they report to, set up
// and torn down alike for every front end (the window's Session, the command line).
class WorkerWiring {
 public:
  explicit WorkerWiring(WindowSeam& window) : window(window) {}
  // Stops the worker first: it reads the port and calls the window until it has ended.
  ~WorkerWiring() { stop(); }
  WorkerWiring(const WorkerWiring&) = delete;
  WorkerWiring& operator=(const WorkerWiring&) = delete;

  // The window gets the transfers' progress texts, then the worker starts.
  void start();
  // Ends the worker, a job under way first, then takes the progress texts back from the window.
  // Safe to call again.
  void stop();

  JobWorker& worker() { return jobWorker; }
  const JobWorker& worker() const { return jobWorker; }
  SelectedPort& port() { return selectedPort; }
  const SelectedPort& port() const { return selectedPort; }

 private:
  WindowSeam& window;
  SelectedPort selectedPort;
  // Declared after the window and the port, which its thread uses: members are destroyed in
  // reverse order, so the worker ends before they go.
  JobWorker jobWorker;
};
