// The window's side of the seam and the form copies: every control change runs on the window's
// thread, whichever thread asks for it.
#include <QAbstractButton>
#include <QLineEdit>
#include <string>

#include "form/FormValues.h"
#include "form/NumberRule.h"
#include "form/ParameterTable.h"
#include "form/ToneCalculator.h"
#include "image/EepromImage.h"
#include "ui/MainWindow.h"
#include "ui/WindowThread.h"

namespace {

// The controller's and the files' bytes are single-byte characters: Latin-1 maps each byte to
// one character and back, ASCII to itself.
QString fromBytes(const char* text) {
  return QString::fromLatin1(text ? text : "");
}

std::string toBytes(const QString& text) {
  return text.toLatin1().toStdString();
}

void setChecked(QWidget* widget, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setChecked(checked);
}

bool isChecked(QWidget* widget) {
  auto* button = qobject_cast<QAbstractButton*>(widget);
  return button && button->isChecked();
}

}  // namespace

void MainWindow::setItemText(int32_t controlId, const char* text) {
  const QString copy = fromBytes(text);
  if (onWindowThread()) return showItemText(controlId, copy);
  runOnThreadOf(this, Caller::GoesOn, [this, controlId, copy] { showItemText(controlId, copy); });
}

void MainWindow::setTitle(const char* text) {
  const QString copy = fromBytes(text);
  if (onWindowThread()) return setWindowTitle(copy);
  runOnThreadOf(this, Caller::GoesOn, [this, copy] { setWindowTitle(copy); });
}

// The worker waits until the window's thread has filled the form.
void MainWindow::imageToForm(const char* versionReply) {
  if (onWindowThread()) return showFormValues(versionReply);
  runOnThreadOf(this, Caller::Waits, [this, versionReply] { showFormValues(versionReply); });
}

void MainWindow::formToImage() {
  if (onWindowThread()) return storeFormValues();
  runOnThreadOf(this, Caller::Waits, [this] { storeFormValues(); });
}

void MainWindow::showItemText(int32_t controlId, const QString& text) {
  QWidget* widget = control(controlId);
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    edit->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    button->setText(text);
}

// In table order, so that the tone readouts follow each field as it is set.
void MainWindow::showFormValues(const char* versionReply) {
  FormValues values;
  imageToFormValues(eepromImage, values);
  for (const ParameterRow& row : ParameterTable) {
    if (row.kind == ParameterKind::LevelFlags) {
      for (const LevelPair& pair : LevelPairs) {
        setChecked(control(pair.highId), values.checked[pair.highId]);
        setChecked(control(pair.lowId), values.checked[pair.lowId]);
      }
    } else if (row.kind == ParameterKind::FeatureFlags) {
      for (const FeatureSwitch& feature : FeatureSwitches)
        setChecked(control(feature.controlId), values.checked[feature.controlId]);
    } else {
      showItemText(row.controlId, fromBytes(values.texts[row.controlId].c_str()));
    }
  }
  showItemText(StatusLineId, fromBytes(versionReply));
}

void MainWindow::storeFormValues() {
  FormValues values;
  for (const ParameterRow& row : ParameterTable)
    if (row.controlId != 0) values.texts[row.controlId] = toBytes(fieldText(row.controlId));
  for (const LevelPair& pair : LevelPairs) {
    values.checked[pair.highId] = isChecked(control(pair.highId));
    values.checked[pair.lowId] = isChecked(control(pair.lowId));
  }
  for (const FeatureSwitch& feature : FeatureSwitches)
    values.checked[feature.controlId] = isChecked(control(feature.controlId));
  formValuesToImage(values, eepromImage);
}

// A field's whole text; the form's rules read only as much of it as they take.
QString MainWindow::fieldText(int32_t id) const {
  const auto* edit = qobject_cast<const QLineEdit*>(control(id));
  return edit ? edit->text() : QString();
}

int32_t MainWindow::fieldNumber(int32_t id) const {
  return numberFromText(toBytes(fieldText(id)));
}

void MainWindow::updateToneReadouts() {
  for (const ToneFields& tone : {RogerBeepTone, MorseTone}) {
    const ToneReadout readout =
        computeToneReadout(fieldNumber(tone.halfPeriodId), fieldNumber(tone.controlId),
                           fieldNumber(tone.countId), fieldNumber(CrystalFieldId), tone.offText);
    showItemText(tone.frequencyOutId, fromBytes(readout.frequency.c_str()));
    showItemText(tone.durationOutId, fromBytes(readout.duration.c_str()));
  }
}
