// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces the information dialogs share: the program's head with icon and
// title, bevelled groups and bold captions.
#include <QIcon>
#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QWidget;

// The program's icon: the application's when one is set, else the picture
// the main window carries.
QIcon ProgramIcon();

// The icon (41 x 41, stretched) and the fixed title "Quilldex Network" in a
// large bold font, in a bevelled group. imageName names the icon's label.
QFrame* ProgramHead(const char* imageName, QLabel** image = nullptr);

// A bevelled group around contents.
QFrame* Bevel(QLayout* contents);

// A caption in bold.
QLabel* BoldLabel(const QString& text);

// A label for data: plain text (never markup), selectable with the mouse.
QLabel* DataLabel(const char* name);
