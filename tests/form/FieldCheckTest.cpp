// SPDX-License-Identifier: GPL-3.0-or-later
// What the form refuses before a send or a save, and the words it names the field with.
#include <gtest/gtest.h>

#include <string>

#include "form/FieldCheck.h"
#include "form/FormControls.h"

namespace {

const ParameterRow& rowOf(int32_t controlId) {
  for (const ParameterRow& row : ParameterTable)
    if (row.controlId == controlId) return row;
  ADD_FAILURE() << "no row for " << controlId;
  return ParameterTable[0];
}

TEST(FieldRefusal, EachKindAtItsEnds) {
  const struct {
    int32_t controlId;
    const char* text;
    const char* refusal;  // "" when the field holds it
  } cases[] = {
      // Two bytes: Timeout.
      {1002, "0", ""},
      {1002, "65535", ""},
      {1002, "-1", "Timeout (1/10 s): -1 is not between 0 and 65535!"},
      {1002, "65536", "Timeout (1/10 s): 65536 is not between 0 and 65535!"},
      {1002, "70000", "Timeout (1/10 s): 70000 is not between 0 and 65535!"},
      {1002, "12a-5", "Timeout (1/10 s): 12a-5 is not a whole number between 0 and 65535!"},
      {1002, "+7", ""},
      {1002, " 7\t", ""},
      {1002, "- 7", "Timeout (1/10 s): - 7 is not a whole number between 0 and 65535!"},
      {1002, "", "Timeout (1/10 s) is empty: type a whole number between 0 and 65535!"},
      {1002, "99999999999999999999",
       "Timeout (1/10 s): 99999999999999999999 is not between 0 and 65535!"},
      // One byte: Ereignisse bis Ansage.
      {1007, "255", ""},
      {1007, "256", "Ereignisse bis Ansage: 256 is not between 0 and 255!"},
      {1007, "300", "Ereignisse bis Ansage: 300 is not between 0 and 255!"},
      {1007, "-1", "Ereignisse bis Ansage: -1 is not between 0 and 255!"},
      // Four bytes, signed: Quarzfrequenz.
      {1043, "-2147483648", ""},
      {1043, "2147483647", ""},
      {1043, "2147483648", "Quarzfrequenz: 2147483648 is not between -2147483648 and 2147483647!"},
      {1043, "-2147483649",
       "Quarzfrequenz: -2147483649 is not between -2147483648 and 2147483647!"},
      // Texts: the call sign holds 9 characters, the PIN 4.
      {1026, "DB0ABCDEF", ""},
      {1026, "", ""},
      {1026, "DB0ABCDEFGH", "Morsekennung: DB0ABCDEFGH is longer than 9 characters!"},
      {1026, "DB0ABCDEFG", "Morsekennung: DB0ABCDEFG is longer than 9 characters!"},
      {1020, "1234", ""},
      {1020, "12345", "DTMF-Pin-Code: 12345 is longer than 4 characters!"},
      // The label in the form's single-byte characters, as the typed text: "ö" is F6.
      {1009, "70000", "PTT Abfallverz\xF6gerung (1/10 s): 70000 is not between 0 and 65535!"},
      {1026, "\xC4\xD6\xDC\xE4\xF6\xFC\xDF", ""},
      // What the single-line StatusLine cannot show raw is escaped.
      {1002, "1\n2", "Timeout (1/10 s): 1\\x0A2 is not a whole number between 0 and 65535!"},
      {1026, "ABCDEFGHI\x1B[2J", "Morsekennung: ABCDEFGHI\\x1B[2J is longer than 9 characters!"},
  };
  for (const auto& c : cases) {
    std::string trace = std::to_string(c.controlId);  // appended: see GCC 12's -Wrestrict
    SCOPED_TRACE(trace.append(" \"").append(c.text).append("\""));
    EXPECT_EQ(fieldRefusal(rowOf(c.controlId), c.text), c.refusal);
  }
}

TEST(FieldRefusal, FormNamesItsFirstRefusedFieldInTableOrder) {
  FormValues form = startupFormValues();
  EXPECT_FALSE(checkFormValues(form));
  // assign(count, char): a short literal assigned trips GCC 12's false -Wrestrict at -O3.
  form.texts[1043].assign(1, 'x');  // offset 48
  form.texts[1005] = "70000";       // offset 3
  const std::optional<FormRefusal> refusal = checkFormValues(form);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->controlId, 1005);
  EXPECT_EQ(refusal->text, "Ansagewiderholzeit (1/10 s): 70000 is not between 0 and 65535!");
}

// Every form the image can fill holds: a Receive never leaves a form that Send refuses.
TEST(FieldRefusal, EveryImageShowsAFormThatHolds) {
  for (int32_t fill : {0x00, 0x7F, 0x80, 0xFF}) {
    ParameterBlock image;
    for (int32_t i = 0; i < ImageSize; ++i) image.bytes[i] = static_cast<uint8_t>(fill);
    FormValues form;
    imageToFormValues(image, form);
    EXPECT_FALSE(checkFormValues(form)) << fill << ": " << checkFormValues(form)->text;
  }
}

}  // namespace
