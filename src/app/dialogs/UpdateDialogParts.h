#pragma once
// Pieces the update, install and feedback dialogs share: named controls,
// status bars with fixed panels, and the progress bar that lives in a panel.
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QString>
#include <initializer_list>
#include <vector>

namespace dialogs {

// Gives a control its designed name as objectName.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

inline QString utf8(const char* text) { return QString::fromUtf8(text); }

// A status bar whose panels have the given widths; the last one also takes
// what is left. The panels are named <bar>Panel0, <bar>Panel1, ...
inline std::vector<QLabel*> addStatusPanels(QStatusBar* bar, std::initializer_list<int> widths)
{
    std::vector<QLabel*> panels;
    int i = 0;
    for (const int width : widths) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(bar->objectName() + QStringLiteral("Panel%1").arg(i));
        panel->setMinimumWidth(width);
        if (i + 1 < static_cast<int>(widths.size())) panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(panel, i + 1 == static_cast<int>(widths.size()) ? 1 : 0);
        panels.push_back(panel);
        ++i;
    }
    return panels;
}

// The progress bar (0 to 100) filling a status panel.
QProgressBar* progressBarIn(QLabel* panel, const char* name);

// Sets the maximum the update client reports and the position; a maximum of
// 0 shows an empty bar rather than Qt's busy animation.
void setProgress(QProgressBar* bar, int position, int maximum);

} // namespace dialogs
