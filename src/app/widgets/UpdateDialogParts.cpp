// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateDialogParts.h"

#include <QHBoxLayout>
#include <algorithm>

namespace dialogs {

// Fills a label with a textless progress bar that the label owns, and updates such a bar with the
// maximum held at 1 or more, since Qt shows a 0 to 0 range as busy.
QProgressBar* progressBarIn(QLabel* panel, const char* name)
{
    auto* holder = new QHBoxLayout(panel);
    holder->setContentsMargins(1, 1, 1, 1);
    auto* bar = named(new QProgressBar(panel), name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    holder->addWidget(bar);
    return bar;
}

void setProgress(QProgressBar* bar, int position, int maximum)
{
    const int shown = std::max(1, maximum);
    if (shown != bar->maximum()) bar->setMaximum(shown);
    bar->setValue(std::clamp(position, 0, shown));
}

} // namespace dialogs
