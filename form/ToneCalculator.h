// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "form/NumberRule.h"

struct ToneReadout {
  std::string frequency;
  std::string duration;
};

// Frequency (Hz) and duration (ms) of one tone from its half-period timer value h, control value
// p, half-period count n and the crystal frequency f.
ToneReadout computeToneReadout(int32_t h, int32_t p, int32_t n, int32_t f, const char* offText);

// The tone readouts: control ids, the source fields they are computed from, their labels (the
// frequency in Hz, the duration in ms) and their keys on the command line.
struct ToneFields {
  int32_t halfPeriodId;  // H
  int32_t controlId;     // P
  int32_t countId;       // N
  int32_t frequencyOutId;
  int32_t durationOutId;
  const char* offText;
  const char* frequencyLabel;
  const char* durationLabel;
  const char* frequencyKey;
  const char* durationKey;
};
// The ids are the dialog's control ids, numbered as the controls were made, not by role: so the
// RogerBeep readouts are 1025 and 1027 (1026 between them is the Morse identifier's field) while
// the Morse readouts are 1038 and 1039, and each tone's sources are three ids in a row (1010 to
// 1012, 1034 to 1036). The crystal field 1043 feeds both tones.
inline constexpr int32_t CrystalFieldId = 1043;  // F of both tones
inline constexpr ToneFields RogerBeepTone{1010,
                                          1011,
                                          1012,
                                          1025,
                                          1027,
                                          "RB disabled",
                                          "RogerBeep Frequenz",
                                          "RogerBeep Dauer",
                                          "roger_beep_frequency",
                                          "roger_beep_duration"};
inline constexpr ToneFields MorseTone{1034,
                                      1035,
                                      1036,
                                      1038,
                                      1039,
                                      "Morse disabled",
                                      "Morse-Punkt Frequenz",
                                      "Morse-Punkt Dauer",
                                      "morse_dot_frequency",
                                      "morse_dot_duration"};
// Both tones, in the order the form shows their readouts.
inline constexpr std::array<ToneFields, 2> Tones{RogerBeepTone, MorseTone};

// A tone's readouts from the form: fieldText(id) gives the text of edit field id, which the
// number rule reads.
template <typename FieldText>
ToneReadout formToneReadout(const ToneFields& tone, const FieldText& fieldText) {
  const auto number = [&fieldText](int32_t id) { return numberFromText(fieldText(id)); };
  return computeToneReadout(number(tone.halfPeriodId), number(tone.controlId), number(tone.countId),
                            number(CrystalFieldId), tone.offText);
}
