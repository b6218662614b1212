// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/KeptForm.h"

#include <algorithm>

KeptForm::Bytes KeptForm::bytesOf(const FormValues& form) {
  ParameterBlock block;
  formValuesToImage(form, block);
  Bytes bytes{};
  std::copy(block.bytes + 1, block.bytes + ImageSize, bytes.begin() + 1);
  return bytes;
}

void KeptForm::shown(const FormValues& form) {
  const Bytes bytes = bytesOf(form);
  std::lock_guard lock(mutex);
  shownBytes = bytes;
}

void KeptForm::saved(const FormValues& form) {
  const Bytes bytes = bytesOf(form);
  std::lock_guard lock(mutex);
  savedBytes = bytes;
}

bool KeptForm::keeps(const FormValues& form) const {
  const Bytes bytes = bytesOf(form);
  std::lock_guard lock(mutex);
  return shownBytes == bytes || savedBytes == bytes || sentBytes == bytes;
}

void KeptForm::jobEnded(const JobOutcome& outcome) {
  const bool send = outcome.code == JobCode::SendAll || outcome.code == JobCode::SendChanged;
  if (!send || !outcome.succeeded() || !outcome.completed) return;
  Bytes bytes{};
  std::copy(outcome.bytes + 1, outcome.bytes + ImageSize, bytes.begin() + 1);
  std::lock_guard lock(mutex);
  sentBytes = bytes;
}
