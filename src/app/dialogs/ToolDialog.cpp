// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ToolDialog.h"

#include <QEvent>
#include <QLayout>
#include <QShowEvent>
#include <algorithm>

TToolDialog::TToolDialog(QWidget* owner, const QString& caption, QSize designedClientSize)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      designed_(designedClientSize)
{
    setWindowTitle(caption);
    setModal(true);
    setSizeGripEnabled(false);
}

bool TToolDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // The layout has just recomputed what its contents need (new texts, a
    // new font, another screen's scale).
    if (event->type() == QEvent::LayoutRequest) updateMinimumSize();
    return handled;
}

void TToolDialog::showEvent(QShowEvent* event)
{
    if (!sized_ && !event->spontaneous()) {
        // The designed size unless the contents need more; QDialog then
        // centres the window on its owner.
        updateMinimumSize();
        resize(minimumSize());
        sized_ = true;
    }
    QDialog::showEvent(event);
}

void TToolDialog::updateMinimumSize()
{
    QSize needed = designed_;
    if (QLayout* top = layout()) {
        top->activate();
        needed = needed.expandedTo(top->totalMinimumSize());
        // Word-wrapped texts need their height at the width they get.
        if (top->hasHeightForWidth())
            needed.setHeight(std::max(needed.height(), top->totalHeightForWidth(needed.width())));
    }
    if (needed != minimumSize()) setMinimumSize(needed);
}

// The meta-object code stays with its class.
#include "moc_ToolDialog.cpp"
