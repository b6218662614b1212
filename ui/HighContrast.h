// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPalette;
class QStyle;
class QWidget;

// Qt's Fusion style (Linux's default) draws the frames of radio buttons, check boxes and edit
// fields in the window colour darkened by 40 %: black on a black window, nearly white on a
// white one. Under a high-contrast palette they vanish. There the window draws them itself, in
// a style sheet of palette colours only: frames in the text colour, the focus in the highlight.
bool needsOwnFrames(const QPalette& palette, const QStyle& style);
// Sets or clears the window's style sheet as its palette and style ask; call again when either
// changes.
void followHighContrast(QWidget& window);
