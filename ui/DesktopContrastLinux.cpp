// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's high-contrast switch on Linux: GNOME's setting, KDE's colour scheme, a GTK
// high-contrast theme named in the environment.
#include <QColor>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "ui/HighContrast.h"

namespace {

// One gsettings value, "" where gsettings is missing or does not answer within a second.
QString gsetting(const QString& schema, const QString& key) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
  if (tool.isEmpty()) return {};
  QProcess process;
  process.start(tool, {QStringLiteral("get"), schema, key});
  if (!process.waitForFinished(1000)) {
    process.kill();
    process.waitForFinished(100);
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

DesktopContrast gnome() {
  if (gsetting(QStringLiteral("org.gnome.desktop.a11y.interface"),
               QStringLiteral("high-contrast")) != QLatin1String("true"))
    return {};
  const QString scheme =
      gsetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"));
  return {true, scheme.contains(QLatin1String("dark"))};
}

// KDE keeps the chosen scheme and its colours in kdeglobals.
DesktopContrast kde() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString file = QDir(config).filePath(QStringLiteral("kdeglobals"));
  if (!QFile::exists(file)) return {};
  const QSettings globals(file, QSettings::IniFormat);
  const QString scheme = globals.value(QStringLiteral("General/ColorScheme")).toString();
  if (!scheme.simplified()
           .remove(QLatin1Char(' '))
           .contains(QLatin1String("HighContrast"), Qt::CaseInsensitive))
    return {};
  const QStringList rgb =
      globals.value(QStringLiteral("Colors:Window/BackgroundNormal")).toStringList();
  const bool dark =
      rgb.size() == 3 && QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()).lightnessF() < 0.5;
  return {true, dark};
}

DesktopContrast gtkTheme() {
  const QString theme = qEnvironmentVariable("GTK_THEME");
  if (!theme.contains(QLatin1String("HighContrast"), Qt::CaseInsensitive)) return {};
  return {true, theme.contains(QLatin1String("Inverse"), Qt::CaseInsensitive)};
}

}  // namespace

DesktopContrast desktopContrast() {
  for (DesktopContrast (*source)() : {gtkTheme, kde, gnome})
    if (const DesktopContrast found = source(); found.on) return found;
  return {};
}
