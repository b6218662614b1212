// SPDX-License-Identifier: GPL-3.0-or-later
// The form's wiring: the start-up form, the form copies of the seam, the tone readouts and the
// radio pairs, through the window's controls.
#include "form/FormControls.h"
#include "form/FormValues.h"
#include "form/ToneCalculator.h"
#include "image/EepromImage.h"
#include "session/Session.h"
#include "session/SessionCommands.h"

namespace {

void showControl(SessionWindow& window, const FormValues& values, const FormControl& control) {
  if (control.kind == FormControl::Kind::Field) {
    window.setItemText(control.row->controlId, values.texts.at(control.row->controlId).c_str());
    return;
  }
  window.setChecked(control.bitButtonId(), values.checked.at(control.bitButtonId()));
  if (control.kind == FormControl::Kind::Level) {
    window.setChecked(control.level->lowId, values.checked.at(control.level->lowId));
  }
}

// A field's whole text; the form's rules read only as much of it as they take.
void readControl(const SessionWindow& window, const FormControl& control, FormValues& values) {
  if (control.kind == FormControl::Kind::Field) {
    values.texts[control.row->controlId] = window.itemText(control.row->controlId);
    return;
  }
  values.checked[control.bitButtonId()] = window.isChecked(control.bitButtonId());
  if (control.kind == FormControl::Kind::Level) {
    values.checked[control.level->lowId] = window.isChecked(control.level->lowId);
  }
}

}  // namespace

// The fields in their start-up order, then the buttons.
void Session::zeroForm() {
  const FormValues startup = startupFormValues();
  for (int32_t id : StartupFieldOrder) window.setItemText(id, startup.texts.at(id).c_str());
  for (const FormControl& control : formControls()) {
    if (control.kind != FormControl::Kind::Field) showControl(window, startup, control);
  }
}

// In table order, so that the tone readouts follow each field as it is set.
void Session::showImage(const char* versionReply) {
  FormValues values;
  imageToFormValues(eepromImage.block, values);
  for (const FormControl& control : formControls()) showControl(window, values, control);
  window.setItemText(StatusLineId, versionReply ? versionReply : "");
}

void Session::storeForm() {
  FormValues values;
  for (const FormControl& control : formControls()) readControl(window, control, values);
  formValuesToImage(values, eepromImage.block);
}

// Frequency and duration of both tones from the seven source fields.
void Session::updateToneReadouts() {
  for (const ToneFields& tone : Tones) {
    const ToneReadout readout =
        formToneReadout(tone, [this](int32_t id) { return window.itemText(id); });
    window.setItemText(tone.frequencyOutId, readout.frequency.c_str());
    window.setItemText(tone.durationOutId, readout.duration.c_str());
  }
}

// The clicked button is checked and its partner unchecked, whatever they showed.
void Session::radioPairClick(int32_t id) {
  const LevelPair* pair = levelPairOf(id);
  window.setChecked(id, true);
  window.setChecked(id == pair->highId ? pair->lowId : pair->highId, false);
}
