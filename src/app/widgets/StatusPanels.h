// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A status bar of fixed panels, one of which holds a progress bar (0 to 100,
// no text, named "pbarUpdateStatus"). Every panel but the last has the width
// given; the last one has it as its least and takes what is left. The panels
// are named <bar>Panel0, <bar>Panel1, ...
#include <QStatusBar>
#include <initializer_list>
#include <vector>

class QLabel;
class QProgressBar;

class StatusPanels : public QStatusBar {
public:
    StatusPanels(const char* name, std::initializer_list<int> widths, int progressPanel, QWidget* parent);

    void SetText(int panel, const QString& text);
    QProgressBar* Progress() const { return progress_; }
    // Sets the maximum the update client reports and the position; a
    // maximum of 0 shows an empty bar rather than Qt's busy animation.
    void SetProgress(int position, int maximum);

private:
    std::vector<QLabel*> panels_;
    QProgressBar* progress_ = nullptr;
};
