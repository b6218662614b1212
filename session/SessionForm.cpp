// SPDX-License-Identifier: GPL-3.0-or-later
// The form's wiring: the start-up form, the form copies of the seam, the tone readouts and the
// radio pairs, through the window's controls.
#include "form/FieldCheck.h"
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
  heldForm = startup;
  kept.shown(startup);
}

// In table order, so that the tone readouts follow each field as it is set.
void Session::showImage(const char* versionReply) {
  FormValues values;
  imageToFormValues(eepromImage.block, values);
  for (const FormControl& control : formControls()) showControl(window, values, control);
  window.setItemText(StatusLineId, versionReply ? versionReply : "");
  heldForm = values;
  kept.shown(values);
}

FormValues Session::readForm() const {
  FormValues values;
  for (const FormControl& control : formControls()) readControl(window, control, values);
  return values;
}

bool Session::formHolds() {
  FormValues values = readForm();
  if (const std::optional<FormRefusal> refusal = checkFormValues(values)) {
    window.setItemText(StatusLineId, refusal->text.c_str());
    window.focusControl(refusal->controlId);
    return false;
  }
  heldForm = std::move(values);
  return true;
}

// A send's copy: a field edited into what it cannot hold since the send's check leaves the form
// as it last held, so that no value is cut.
void Session::storeForm() {
  FormValues values = readForm();
  if (!checkFormValues(values)) heldForm = std::move(values);
  formValuesToImage(heldForm, eepromImage.block);
}

bool Session::hasUnsentEdits() const {
  const FormValues values = readForm();
  return checkFormValues(values) || !kept.keeps(values);
}

bool Session::requestQuit(SeamServer& serve) {
  if (quitting || asking) return false;
  if (started && hasUnsentEdits()) {
    asking = true;
    const bool discard = window.confirmDiscard("Discard the changes not sent to the board?");
    asking = false;
    if (!discard || quitting) return false;
  }
  quit(serve);
  return true;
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
