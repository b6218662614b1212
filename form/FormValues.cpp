#include "form/FormValues.h"

#include <string_view>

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

// The field's bytes up to the first 0 byte, or all of them.
std::string charsFromImage(const EepromImage& image, const ParameterRow& row) {
  std::string text;
  for (int32_t i = 0; i < row.width; ++i) {
    auto byte = static_cast<char>(image.getU8(row.offset + i));
    if (byte == '\0') break;
    text.push_back(byte);
  }
  return text;
}

void levelsToForm(int32_t bits, FormValues& form) {
  for (const LevelPair& pair : LevelPairs) {
    bool high = (bits >> pair.bit) & 1;
    form.checked[pair.highId] = high;
    form.checked[pair.lowId] = !high;
  }
}

// Only the High buttons count: a pair with neither button checked stores Low.
int32_t levelsFromForm(const FormValues& form) {
  int32_t bits = 0;
  for (const LevelPair& pair : LevelPairs) {
    if (isChecked(form, pair.highId)) bits |= 1 << pair.bit;
  }
  return bits;
}

void featuresToForm(int32_t bits, FormValues& form) {
  for (const FeatureSwitch& feature : FeatureSwitches) {
    form.checked[feature.controlId] = (bits >> feature.bit) & 1;
  }
}

int32_t featuresFromForm(const FormValues& form) {
  int32_t bits = 0;
  for (const FeatureSwitch& feature : FeatureSwitches) {
    if (isChecked(form, feature.controlId)) bits |= 1 << feature.bit;
  }
  return bits;
}

std::string numberFromImage(const EepromImage& image, const ParameterRow& row) {
  if (row.width == 1) return numberToText(image.getU8(row.offset));
  if (row.width == 2) return numberToText(image.getU16(row.offset));
  return numberToText(static_cast<int32_t>(image.getU32(row.offset)));
}

}  // namespace

void charsToImage(std::string_view text, const ParameterRow& row, EepromImage& image) {
  for (int32_t i = 0; i < row.width; ++i) {
    auto index = static_cast<size_t>(i);
    int32_t byte = index < text.size() ? static_cast<unsigned char>(text[index]) : 0;
    image.setU8(row.offset + i, byte);
  }
}

void numberToImage(int32_t value, const ParameterRow& row, EepromImage& image) {
  auto bits = static_cast<uint32_t>(value);
  if (row.width == 1) {
    image.setU8(row.offset, static_cast<int32_t>(bits & 0xFFu));
  } else if (row.width == 2) {
    image.setU16(row.offset, static_cast<int32_t>(bits & 0xFFFFu));
  } else {
    image.setU32(row.offset, value);
  }
}

void imageToFormValues(const EepromImage& image, FormValues& form) {
  for (const ParameterRow& row : ParameterTable) {
    switch (row.kind) {
      case ParameterKind::Unsigned:
      case ParameterKind::Signed32:
        form.texts[row.controlId] = numberFromImage(image, row);
        break;
      case ParameterKind::Chars:
        form.texts[row.controlId] = charsFromImage(image, row);
        break;
      case ParameterKind::LevelFlags:
        levelsToForm(image.getU8(row.offset), form);
        break;
      case ParameterKind::FeatureFlags:
        featuresToForm(image.getU8(row.offset), form);
        break;
    }
  }
}

void formValuesToImage(const FormValues& form, EepromImage& image) {
  for (const ParameterRow& row : ParameterTable) {
    switch (row.kind) {
      case ParameterKind::Unsigned:
      case ParameterKind::Signed32:
        numberToImage(numberFromText(fieldText(form, row.controlId)), row, image);
        break;
      case ParameterKind::Chars:
        charsToImage(fieldText(form, row.controlId), row, image);
        break;
      case ParameterKind::LevelFlags:
        image.setU8(row.offset, levelsFromForm(form));
        break;
      case ParameterKind::FeatureFlags:
        image.setU8(row.offset, featuresFromForm(form));
        break;
    }
  }
}

FormValues startupFormValues() {
  FormValues form;
  for (int32_t id : StartupFieldOrder) form.texts.emplace(id, "0");
  for (const LevelPair& pair : LevelPairs) {
    form.checked[pair.highId] = true;
    form.checked[pair.lowId] = false;
  }
  for (const FeatureSwitch& feature : FeatureSwitches) form.checked[feature.controlId] = false;
  return form;
}
