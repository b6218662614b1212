// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/FormControls.h"

namespace {

using Kind = FormControl::Kind;

// The walk gives each edit field in table order, and at bytes 18 and 23 the pairs and checkboxes
// in their bit order; the flag bytes themselves are no control.
TEST(FormControls, WalkTheTableWithTheFlagBytesAsTheirButtons) {
  std::vector<std::string> keys;
  std::vector<int32_t> offsets;
  for (const FormControl& control : formControls()) {
    keys.emplace_back(control.key());
    offsets.push_back(control.row->offset);
  }
  const std::vector<std::string> expected = {"timeout",
                                             "announcement_repeat_time",
                                             "announcement_control_time",
                                             "announcement_time",
                                             "time_until_announcement",
                                             "events_until_announcement",
                                             "time_until_roger_beep",
                                             "ptt_release_delay",
                                             "roger_beep_half_period",
                                             "roger_beep_control",
                                             "roger_beep_half_periods",
                                             "squelch_level",
                                             "announcement_level",
                                             "ptt_level",
                                             "tone_1750_level",
                                             "start_delay",
                                             "squelch_open_without_delay",
                                             "squelch_open_minimum",
                                             "tone_1750",
                                             "announcement",
                                             "beacon",
                                             "dtmf",
                                             "cw",
                                             "announcement_at_ptt_release",
                                             "dtmf_pin",
                                             "dtmf_character_timeout",
                                             "dtmf_error_timeout",
                                             "port_activation",
                                             "call_sign",
                                             "time_until_call_sign",
                                             "call_sign_ptt_off_time",
                                             "morse_beep_half_period",
                                             "morse_beep_control",
                                             "morse_dot_half_periods",
                                             "crystal_frequency"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(offsets, (std::vector<int32_t>{1,  3,  5,  7,  9,  10, 11, 12, 14, 15, 16, 18,
                                           18, 18, 18, 19, 20, 22, 23, 23, 23, 23, 23, 23,
                                           24, 28, 29, 31, 32, 41, 42, 44, 45, 46, 48}));
}

TEST(FormControls, ByKeyFindsFieldsPairsAndSwitchesOnly) {
  const struct {
    const char* key;
    bool found;
    Kind kind;
    int32_t id;   // the field, or the button checked when the bit is set
    int32_t bit;  // -1 for a field
  } cases[] = {
      {"timeout", true, Kind::Field, 1002, -1},
      {"call_sign", true, Kind::Field, 1026, -1},
      {"crystal_frequency", true, Kind::Field, 1043, -1},
      {"squelch_level", true, Kind::Level, 1046, 0},
      {"tone_1750_level", true, Kind::Level, 1056, 3},
      {"tone_1750", true, Kind::Feature, 1052, 0},
      {"announcement_at_ptt_release", true, Kind::Feature, 1062, 5},
      // The flag bytes are set through their buttons, never whole.
      {"levels", false, Kind::Field, 0, -1},
      {"features", false, Kind::Field, 0, -1},
      {"Timeout", false, Kind::Field, 0, -1},
      {"", false, Kind::Field, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const FormControl* control = formControlByKey(c.key);
    ASSERT_EQ(control != nullptr, c.found);
    if (!c.found) continue;
    EXPECT_EQ(control->kind, c.kind);
    if (c.kind == Kind::Field) {
      EXPECT_EQ(control->row->controlId, c.id);
    } else {
      EXPECT_EQ(control->bitButtonId(), c.id);
      EXPECT_EQ(control->bit(), c.bit);
    }
  }
}

}  // namespace
