// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/FormValues.h"

#include <string_view>

#include "form/FieldCheck.h"
#include "form/FormControls.h"
#include "form/NumberRule.h"
#include "form/ParameterTable.h"

namespace {

bool isChecked(const FormValues& form, int32_t controlId) {
  auto it = form.checked.find(controlId);
  return it != form.checked.end() && it->second;
}

// What the form reads of a field: at most nine characters, ended early by a 0 byte as a C string
// would be.
std::string_view fieldText(const FormValues& form, int32_t controlId) {
  auto it = form.texts.find(controlId);
  if (it == form.texts.end()) return {};
  std::string_view text(it->second);
  text = text.substr(0, FieldReadLimit);
  return text.substr(0, text.find('\0'));
}

// A whole number the row holds is stored as typed, whatever its length; any other text by the
// number rule, from its first nine characters.
int32_t fieldNumber(const FormValues& form, const ParameterRow& row) {
  auto it = form.texts.find(row.controlId);
  if (it != form.texts.end()) {
    if (const std::optional<int32_t> held = heldNumber(row, it->second)) return *held;
  }
  return numberFromText(fieldText(form, row.controlId));
}

// The field's bytes up to the first 0 byte, or all of them.
std::string charsFromImage(const ParameterBlock& block, const ParameterRow& row) {
  std::string text;
  for (int32_t i = 0; i < row.width; ++i) {
    auto byte = static_cast<char>(block.getU8(row.offset + i));
    if (byte == '\0') break;
    text.push_back(byte);
  }
  return text;
}

std::string numberFromImage(const ParameterBlock& block, const ParameterRow& row) {
  if (row.width == 1) return numberToText(block.getU8(row.offset));
  if (row.width == 2) return numberToText(block.getU16(row.offset));
  return numberToText(static_cast<int32_t>(block.getU32(row.offset)));
}

}  // namespace

void charsToImage(std::string_view text, const ParameterRow& row, ParameterBlock& block) {
  for (int32_t i = 0; i < row.width; ++i) {
    auto index = static_cast<size_t>(i);
    int32_t byte = index < text.size() ? static_cast<unsigned char>(text[index]) : 0;
    block.setU8(row.offset + i, byte);
  }
}

void numberToImage(int32_t value, const ParameterRow& row, ParameterBlock& block) {
  auto bits = static_cast<uint32_t>(value);
  if (row.width == 1) {
    block.setU8(row.offset, static_cast<int32_t>(bits & 0xFFu));
  } else if (row.width == 2) {
    block.setU16(row.offset, static_cast<int32_t>(bits & 0xFFFFu));
  } else {
    block.setU32(row.offset, value);
  }
}

void imageToFormValues(const ParameterBlock& block, FormValues& form) {
  for (const FormControl& control : formControls()) {
    const ParameterRow& row = *control.row;
    if (control.kind == FormControl::Kind::Field) {
      form.texts[row.controlId] = row.kind == ParameterKind::Chars ? charsFromImage(block, row)
                                                                   : numberFromImage(block, row);
      continue;
    }
    const bool set = (block.getU8(row.offset) >> control.bit()) & 1;
    form.checked[control.bitButtonId()] = set;
    if (control.kind == FormControl::Kind::Level) form.checked[control.level->lowId] = !set;
  }
}

// Of a level pair only the High button counts: a pair with neither button checked stores Low.
// Each flag byte is stored once, whole, so that only a byte whose value changed raises its flag.
void formValuesToImage(const FormValues& form, ParameterBlock& block) {
  int32_t flagBytes[ImageSize] = {};
  for (const FormControl& control : formControls()) {
    const ParameterRow& row = *control.row;
    if (control.kind != FormControl::Kind::Field) {
      if (isChecked(form, control.bitButtonId())) flagBytes[row.offset] |= 1 << control.bit();
    } else if (row.kind == ParameterKind::Chars) {
      charsToImage(fieldText(form, row.controlId), row, block);
    } else {
      numberToImage(fieldNumber(form, row), row, block);
    }
  }
  block.setU8(LevelFlagsOffset, flagBytes[LevelFlagsOffset]);
  block.setU8(FeatureFlagsOffset, flagBytes[FeatureFlagsOffset]);
}

FormValues startupFormValues() {
  FormValues form;
  for (const FormControl& control : formControls()) {
    switch (control.kind) {
      case FormControl::Kind::Field:
        form.texts.emplace(control.row->controlId, "0");
        break;
      case FormControl::Kind::Level:
        form.checked[control.level->highId] = true;
        form.checked[control.level->lowId] = false;
        break;
      case FormControl::Kind::Feature:
        form.checked[control.feature->controlId] = false;
        break;
    }
  }
  return form;
}
