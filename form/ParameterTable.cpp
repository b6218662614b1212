// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/ParameterTable.h"

#include <limits>

namespace {
constexpr const char* TenthsUnit = "(1/10) s";
using K = ParameterKind;
}  // namespace

// The form's edit fields and flag groups, in ascending image offset. Labels are shown exactly
// as written here, spelling included.
const std::array<ParameterRow, 27> ParameterTable{{
    {1, 2, 1002, "Timeout (1/10 s)", TenthsUnit, K::Unsigned, "timeout"},
    {3, 2, 1005, "Ansagewiderholzeit (1/10 s)", TenthsUnit, K::Unsigned,
     "announcement_repeat_time"},
    {5, 2, 1003, "Ansagesteuerzeit (1/10 s)", TenthsUnit, K::Unsigned, "announcement_control_time"},
    {7, 2, 1006, "Ansagezeit (1/10 s)", TenthsUnit, K::Unsigned, "announcement_time"},
    {9, 1, 1004, "Zeit bis Ansage (1/10 s)", TenthsUnit, K::Unsigned, "time_until_announcement"},
    {10, 1, 1007, "Ereignisse bis Ansage", "", K::Unsigned, "events_until_announcement"},
    {11, 1, 1008, "Zeit bis Rogerbeep (1/10 s)", TenthsUnit, K::Unsigned, "time_until_roger_beep"},
    {12, 2, 1009, "PTT Abfallverzögerung (1/10 s)", TenthsUnit, K::Unsigned, "ptt_release_delay"},
    {14, 1, 1010, "Dauer einer RogerBeep-Halbperiode", "", K::Unsigned, "roger_beep_half_period"},
    {15, 1, 1011, "RogerBeep-Control", "", K::Unsigned, "roger_beep_control"},
    {16, 2, 1012, "Anzahl der RogerBeep-Halbperioden", "", K::Unsigned, "roger_beep_half_periods"},
    {18, 1, 0, "Aktivpegel", "", K::LevelFlags, "levels"},
    {19, 1, 1014, "Startverzögerung (1/10 s)", TenthsUnit, K::Unsigned, "start_delay"},
    {20, 2, 1015, "Squelch Offen ohne Verzögerung (1/10 s)", TenthsUnit, K::Unsigned,
     "squelch_open_without_delay"},
    {22, 1, 1016, "Mindestzeit Squelch offen (1/10 s)", TenthsUnit, K::Unsigned,
     "squelch_open_minimum"},
    {23, 1, 0, "Feature Control", "", K::FeatureFlags, "features"},
    {24, 4, 1020, "DTMF-Pin-Code", "", K::Chars, "dtmf_pin"},
    {28, 1, 1022, "DTMF Timeout Zeichen", TenthsUnit, K::Unsigned, "dtmf_character_timeout"},
    {29, 2, 1023, "DTMF Timeout Fehleingabe", TenthsUnit, K::Unsigned, "dtmf_error_timeout"},
    {31, 1, 1024, "Portaktivierung PB3-PB5", "", K::Unsigned, "port_activation"},
    {32, 9, 1026, "Morsekennung", "", K::Chars, "call_sign"},
    {41, 1, 1028, "Zeit bis Morsekennung", TenthsUnit, K::Unsigned, "time_until_call_sign"},
    {42, 2, 1033, "Morsezeit bis PTT aus", TenthsUnit, K::Unsigned, "call_sign_ptt_off_time"},
    {44, 1, 1034, "Dauer einer Morsebeep-Halbperiode", "", K::Unsigned, "morse_beep_half_period"},
    {45, 1, 1035, "MorseBeep Control", "", K::Unsigned, "morse_beep_control"},
    {46, 2, 1036, "Morse-Punktdauer einer Halbperiode", "", K::Unsigned, "morse_dot_half_periods"},
    {48, 4, 1043, "Quarzfrequenz", "Hz", K::Signed32, "crystal_frequency"},
}};

const std::array<LevelPair, 4> LevelPairs{{
    {0, "Squelch", 1046, 1047, "squelch_level"},
    {1, "Ansage", 1048, 1049, "announcement_level"},
    {2, "PTT", 1050, 1051, "ptt_level"},
    {3, "1750 Hz", 1056, 1057, "tone_1750_level"},
}};

const std::array<FeatureSwitch, 6> FeatureSwitches{{
    {0, 1052, "1750 Hz", "tone_1750"},
    {1, 1058, "Ansage", "announcement"},
    {2, 1059, "Bakenkennung", "beacon"},
    {3, 1060, "DTMF", "dtmf"},
    {4, 1061, "CW", "cw"},
    {5, 1062, "Ansage bei PTT-Abfall", "announcement_at_ptt_release"},
}};

const std::array<int32_t, 25> StartupFieldOrder{
    1002, 1005, 1003, 1006, 1004, 1007, 1008, 1009, 1010, 1011, 1012, 1014, 1015,
    1016, 1020, 1022, 1023, 1024, 1026, 1028, 1033, 1034, 1035, 1036, 1043,
};

void numberRange(const ParameterRow& row, long long& low, long long& high) {
  if (row.kind == ParameterKind::Signed32) {
    low = std::numeric_limits<int32_t>::min();
    high = std::numeric_limits<int32_t>::max();
  } else {
    low = 0;
    high = (1LL << (8 * row.width)) - 1;
  }
}
