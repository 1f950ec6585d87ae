// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/StatusPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "common/Named.h"

// Builds a row of framed labels from the list of widths and lays a progress bar inside the label
// that progressPanel selects. Panels are created in list order, so a panel's index in SetText() is
// its position in that list. Both index lookups use at(), which throws std::out_of_range for an
// index without a panel, a negative one included.
StatusPanels::StatusPanels(const char* name, std::initializer_list<int> widths, int progressPanel, QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QString::fromLatin1(name));
    const int last = static_cast<int>(widths.size()) - 1;
    for (const int width : widths) {
        const int index = static_cast<int>(panels_.size());
        auto* panel = new QLabel(this);
        panel->setObjectName(objectName() + QStringLiteral("Panel%1").arg(index));
        panel->setMinimumWidth(width);
        if (index < last) panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::StyledPanel);
        addWidget(panel, index == last ? 1 : 0);
        panels_.push_back(panel);
    }
    QLabel* holder = panels_.at(static_cast<size_t>(progressPanel));
    auto* fill = new QHBoxLayout(holder);
    fill->setContentsMargins(1, 1, 1, 1);
    progress_ = named(new QProgressBar(holder), "pbarUpdateStatus");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    fill->addWidget(progress_);
}

void StatusPanels::SetText(int panel, const QString& text) { panels_.at(static_cast<size_t>(panel))->setText(text); }

void StatusPanels::SetProgress(int position, int maximum)
{
    const int shown = std::max(1, maximum);
    if (shown != progress_->maximum()) progress_->setMaximum(shown);
    // The clamp follows the new maximum: position 120 of 80 shows 80, and a negative position
    // shows 0.
    progress_->setValue(std::clamp(position, 0, shown));
}
