// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces the dialogs share: the program's head with icon and title, bevelled
// groups, bold captions and data labels, the row of buttons and the frame
// that puts a status bar under a dialog's content.
#include <QIcon>
#include <QString>
#include <initializer_list>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QStatusBar;
class QWidget;

namespace dialogs {

inline QString utf8(const char* text) { return QString::fromUtf8(text); }

// The program's icon: the application's when one is set, else the picture
// the main window carries.
QIcon programIcon();

// The icon (41 x 41, stretched) and the fixed title "Quilldex Network" in a
// large bold font, in a bevelled group. imageName names the icon's label.
QFrame* programHead(const char* imageName, QLabel** image = nullptr);

// A bevelled group around contents.
QFrame* bevel(QLayout* contents);

// A caption in bold.
QLabel* boldLabel(const QString& text);

// A label for data: plain text (never markup), selectable with the mouse.
QLabel* dataLabel(const char* name);

// The buttons at the foot of a dialog, pushed to the right.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);

// Lays out dialog with content (which keeps its own margins) above the
// status bar, which spans the whole width at the bottom edge.
void layOutAboveStatusBar(QWidget* dialog, QLayout* content, QStatusBar* bar);

} // namespace dialogs
