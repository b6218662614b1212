// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/FormControls.h"

#include <cstring>

const char* FormControl::key() const {
  switch (kind) {
    case Kind::Level:
      return level->key;
    case Kind::Feature:
      return feature->key;
    case Kind::Field:
      break;
  }
  return row->key;
}

int32_t FormControl::bit() const {
  return kind == Kind::Level ? level->bit : feature->bit;
}

int32_t FormControl::bitButtonId() const {
  return kind == Kind::Level ? level->highId : feature->controlId;
}

namespace {

std::array<FormControl, 35> collectControls() {
  std::array<FormControl, 35> controls{};
  size_t next = 0;
  for (const ParameterRow& row : ParameterTable) {
    switch (row.kind) {
      case ParameterKind::LevelFlags:
        for (const LevelPair& pair : LevelPairs)
          controls[next++] = {FormControl::Kind::Level, &row, &pair};
        break;
      case ParameterKind::FeatureFlags:
        for (const FeatureSwitch& feature : FeatureSwitches)
          controls[next++] = {FormControl::Kind::Feature, &row, nullptr, &feature};
        break;
      case ParameterKind::Unsigned:
      case ParameterKind::Signed32:
      case ParameterKind::Chars:
        controls[next++] = {FormControl::Kind::Field, &row};
        break;
    }
  }
  return controls;
}

}  // namespace

const std::array<FormControl, 35>& formControls() {
  static const std::array<FormControl, 35> controls = collectControls();
  return controls;
}

const FormControl* formControlByKey(const char* key) {
  for (const FormControl& control : formControls()) {
    if (std::strcmp(control.key(), key) == 0) return &control;
  }
  return nullptr;
}
