// The form's wiring: the start-up form, the form copies of the seam, the tone readouts and the
// radio pairs, through the window's controls.
#include "form/FormValues.h"
#include "form/NumberRule.h"
#include "form/ParameterTable.h"
#include "form/ToneCalculator.h"
#include "image/EepromImage.h"
#include "session/Session.h"
#include "session/SessionCommands.h"

void Session::zeroForm() {
  for (int32_t id : StartupFieldOrder) window.setItemText(id, "0");
  for (const LevelPair& pair : LevelPairs) {
    window.setChecked(pair.highId, true);
    window.setChecked(pair.lowId, false);
  }
}

// In table order, so that the tone readouts follow each field as it is set.
void Session::showImage(const char* versionReply) {
  FormValues values;
  imageToFormValues(eepromImage, values);
  for (const ParameterRow& row : ParameterTable) {
    if (row.kind == ParameterKind::LevelFlags) {
      for (const LevelPair& pair : LevelPairs) {
        window.setChecked(pair.highId, values.checked[pair.highId]);
        window.setChecked(pair.lowId, values.checked[pair.lowId]);
      }
    } else if (row.kind == ParameterKind::FeatureFlags) {
      for (const FeatureSwitch& feature : FeatureSwitches)
        window.setChecked(feature.controlId, values.checked[feature.controlId]);
    } else {
      window.setItemText(row.controlId, values.texts[row.controlId].c_str());
    }
  }
  window.setItemText(StatusLineId, versionReply ? versionReply : "");
}

// A field's whole text; the form's rules read only as much of it as they take.
void Session::storeForm() {
  FormValues values;
  for (const ParameterRow& row : ParameterTable)
    if (row.controlId != 0) values.texts[row.controlId] = window.itemText(row.controlId);
  for (const LevelPair& pair : LevelPairs) {
    values.checked[pair.highId] = window.isChecked(pair.highId);
    values.checked[pair.lowId] = window.isChecked(pair.lowId);
  }
  for (const FeatureSwitch& feature : FeatureSwitches)
    values.checked[feature.controlId] = window.isChecked(feature.controlId);
  formValuesToImage(values, eepromImage);
}

int32_t Session::fieldNumber(int32_t id) const {
  return numberFromText(window.itemText(id));
}

// Frequency and duration of both tones from the seven source fields.
void Session::updateToneReadouts() {
  for (const ToneFields& tone : {RogerBeepTone, MorseTone}) {
    const ToneReadout readout =
        computeToneReadout(fieldNumber(tone.halfPeriodId), fieldNumber(tone.controlId),
                           fieldNumber(tone.countId), fieldNumber(CrystalFieldId), tone.offText);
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
