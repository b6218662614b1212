#include "form/ParameterTable.h"

namespace {
constexpr const char* TenthsUnit = "(1/10) s";
using K = ParameterKind;
}  // namespace

// The form's edit fields and flag groups, in ascending image offset. Labels are shown exactly
// as written here, spelling included.
const std::array<ParameterRow, 27> ParameterTable{{
    {1, 2, 1002, "Timeout (1/10 s)", TenthsUnit, K::Unsigned},
    {3, 2, 1005, "Ansagewiderholzeit (1/10 s)", TenthsUnit, K::Unsigned},
    {5, 2, 1003, "Ansagesteuerzeit (1/10 s)", TenthsUnit, K::Unsigned},
    {7, 2, 1006, "Ansagezeit (1/10 s)", TenthsUnit, K::Unsigned},
    {9, 1, 1004, "Zeit bis Ansage (1/10 s)", TenthsUnit, K::Unsigned},
    {10, 1, 1007, "Ereignisse bis Ansage", "", K::Unsigned},
    {11, 1, 1008, "Zeit bis Rogerbeep (1/10 s)", TenthsUnit, K::Unsigned},
    {12, 2, 1009, "PTT Abfallverzögerung (1/10 s)", TenthsUnit, K::Unsigned},
    {14, 1, 1010, "Dauer einer RogerBeep-Halbperiode", "", K::Unsigned},
    {15, 1, 1011, "RogerBeep-Control", "", K::Unsigned},
    {16, 2, 1012, "Anzahl der RogerBeep-Halbperioden", "", K::Unsigned},
    {18, 1, 0, "Aktivpegel", "", K::LevelFlags},
    {19, 1, 1014, "Startverzögerung (1/10 s)", TenthsUnit, K::Unsigned},
    {20, 2, 1015, "Squelch Offen ohne Verzögerung (1/10 s)", TenthsUnit, K::Unsigned},
    {22, 1, 1016, "Mindestzeit Squelch offen (1/10 s)", TenthsUnit, K::Unsigned},
    {23, 1, 0, "Feature Control", "", K::FeatureFlags},
    {24, 4, 1020, "DTMF-Pin-Code", "", K::Chars},
    {28, 1, 1022, "DTMF Timeout Zeichen", TenthsUnit, K::Unsigned},
    {29, 2, 1023, "DTMF Timeout Fehleingabe", TenthsUnit, K::Unsigned},
    {31, 1, 1024, "Portaktivierung PB3-PB5", "", K::Unsigned},
    {32, 9, 1026, "Morsekennung", "", K::Chars},
    {41, 1, 1028, "Zeit bis Morsekennung", TenthsUnit, K::Unsigned},
    {42, 2, 1033, "Morsezeit bis PTT aus", TenthsUnit, K::Unsigned},
    {44, 1, 1034, "Dauer einer Morsebeep-Halbperiode", "", K::Unsigned},
    {45, 1, 1035, "MorseBeep Control", "", K::Unsigned},
    {46, 2, 1036, "Morse-Punktdauer einer Halbperiode", "", K::Unsigned},
    {48, 4, 1043, "Quarzfrequenz", "Hz", K::Signed32},
}};

const std::array<LevelPair, 4> LevelPairs{{
    {0, "Squelch", 1046, 1047},
    {1, "Ansage", 1048, 1049},
    {2, "PTT", 1050, 1051},
    {3, "1750 Hz", 1056, 1057},
}};

const std::array<FeatureSwitch, 6> FeatureSwitches{{
    {0, 1052, "1750 Hz"},
    {1, 1058, "Ansage"},
    {2, 1059, "Bakenkennung"},
    {3, 1060, "DTMF"},
    {4, 1061, "CW"},
    {5, 1062, "Ansage bei PTT-Abfall"},
}};

const std::array<int32_t, 25> StartupFieldOrder{
    1002, 1005, 1003, 1006, 1004, 1007, 1008, 1009, 1010, 1011, 1012, 1014, 1015,
    1016, 1020, 1022, 1023, 1024, 1026, 1028, 1033, 1034, 1035, 1036, 1043,
};
