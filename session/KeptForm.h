// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "form/FormValues.h"
#include "worker/JobOutcome.h"

// Where the form's content is kept besides the form: as the program last showed it (the start-up
// form, a Receive, an Open), as it was last saved to a file, and as the board confirmed the last
// send. A form whose bytes match none of them holds edits that a quit would lose.
class KeptForm : public JobObserver {
 public:
  using Bytes = std::array<uint8_t, ImageSize>;
  // The bytes the form stores (byte 0, which no control holds, as 0).
  static Bytes bytesOf(const FormValues& form);

  // On the window's thread.
  void shown(const FormValues& form);
  void saved(const FormValues& form);
  bool keeps(const FormValues& form) const;

  // On the worker's thread: a send that the board confirmed whole.
  void jobEnded(const JobOutcome& outcome) override;

 private:
  mutable std::mutex mutex;
  std::optional<Bytes> shownBytes;
  std::optional<Bytes> savedBytes;
  std::optional<Bytes> sentBytes;
};
