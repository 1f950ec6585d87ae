// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame every small dialog of the viewer shares: a modal tool window,
// centred on its owner, never smaller than its designed client size nor
// than what its layout needs, so that longer texts, larger fonts and
// high-DPI screens enlarge it instead of clipping its controls.
#include <QDialog>
#include <QSize>

class TToolDialog : public QDialog {
    Q_OBJECT
public:
    TToolDialog(QWidget* owner, const QString& caption, QSize designedClientSize);

    QSize DesignedClientSize() const { return designed_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateMinimumSize();

    QSize designed_;
    bool sized_ = false;
};
