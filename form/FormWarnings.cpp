// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/FormWarnings.h"

#include "form/NumberRule.h"
#include "form/ParameterTable.h"

namespace {

bool heldWhole(const ParameterBlock& block, const ParameterRow& row) {
  for (int32_t i = row.offset; i < row.offset + row.width; ++i) {
    if (block.heldByFile[i] == 0) return false;
  }
  return true;
}

int32_t rowValue(const ParameterBlock& block, const ParameterRow& row) {
  if (row.width == 4) return static_cast<int32_t>(block.getU32(row.offset));
  return row.width == 2 ? block.getU16(row.offset) : block.getU8(row.offset);
}

}  // namespace

std::vector<std::string> formWarnings(const ParameterBlock& block) {
  std::vector<std::string> warnings;
  for (const ParameterRow& row : ParameterTable) {
    if (row.kind != ParameterKind::Unsigned && row.kind != ParameterKind::Signed32) continue;
    if (!heldWhole(block, row)) continue;
    const std::string text = numberToText(rowValue(block, row));
    if (text.size() <= FieldReadLimit) continue;
    const std::string unit = row.unit[0] != '\0' ? std::string(" ") + row.unit : "";
    warnings.push_back(std::string(row.label) + " " + text + unit +
                       " is more than the form's nine characters: the form cannot send it back");
  }
  return warnings;
}
