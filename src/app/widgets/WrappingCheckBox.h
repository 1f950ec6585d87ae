// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check box whose caption breaks into lines where the room is too narrow
// for it, instead of being cut off. It asks its layout for the height the
// wrapped caption needs at the width it gets.
#include <QCheckBox>

class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    WrappingCheckBox(const QString& text, QWidget* parent);

    // The caption on one line, as a plain check box.
    QSize sizeHint() const override;
    // As narrow as the longest word allows.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Box layouts do not always ask a nested control for its height at the
    // width they gave it; a minimum height for the width it has holds the
    // wrapped caption's room in every layout above.
    void holdWrappedHeight();
    // Indicator, spacing and margins beside the caption.
    int chromeWidth() const;
    // The caption's text laid out textWidth wide.
    QRect captionRect(int textWidth) const;
    QRect indicatorRect() const;
    QRect textRect() const;
};
