// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/WrappingCheckBox.h"

#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>

namespace {

// Lays out, paints and hit-tests a check box whose caption wraps at the widget's width. The
// measuring, painting and hit-testing of the wrapped caption share these flags, so the height
// asked for matches the lines drawn. The plain QCheckBox size hint supplies the height of the
// first line and the width taken up beside the caption. Each resize, font change or style change
// recomputes the minimum height from the current width.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::chromeWidth() const
{
    // What remains of the plain one-line hint without its caption: a hint of 120 with a caption of
    // 96 gives 24.
    return QCheckBox::sizeHint().width() - fontMetrics().size(Qt::TextShowMnemonic, text()).width();
}

QRect WrappingCheckBox::captionRect(int textWidth) const
{
    // The width is kept at 1 or more because a box narrower than its chrome would pass a negative
    // one; the height is practically unlimited, so only the width shapes the result.
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, textWidth), QWIDGETSIZE_MAX),
                                      Qt::AlignLeft | Qt::AlignTop | kTextFlags, text());
}

QSize WrappingCheckBox::sizeHint() const { return QCheckBox::sizeHint(); }

QSize WrappingCheckBox::minimumSizeHint() const
{
    int longestWord = 0;
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, fontMetrics().size(Qt::TextShowMnemonic, word).width());
    return {chromeWidth() + longestWord, QCheckBox::sizeHint().height()};
}

int WrappingCheckBox::heightForWidth(int width) const
{
    // Every line the caption needs beyond the first adds to the plain box's height.
    const int oneLine = QCheckBox::sizeHint().height();
    // With a plain box 20 high and a font height of 16, a caption wrapped to 48 adds 32 and gives
    // 52; a single line adds nothing.
    const int extra = captionRect(width - chromeWidth()).height() - fontMetrics().height();
    return oneLine + std::max(0, extra);
}

QRect WrappingCheckBox::indicatorRect() const
{
    // The indicator stands beside the first line, as it does in a plain box.
    QStyleOptionButton option;
    initStyleOption(&option);
    // Cutting the option to one line's height stops the style from centring the indicator on the
    // whole wrapped box.
    option.rect.setHeight(QCheckBox::sizeHint().height());
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

QRect WrappingCheckBox::textRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.setHeight(QCheckBox::sizeHint().height());
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // Centres the first line in the plain box's height, level with the indicator: 20 high with a
    // 16 high font starts at 2. Further lines run down from there.
    const int top = std::max(0, (option.rect.height() - fontMetrics().height()) / 2);
    const int width = std::max(1, this->width() - chromeWidth());
    return {contents.left(), top, width, std::max(1, height() - top)};
}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = indicatorRect();
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    const QRect text = textRect();
    painter.drawItemText(text, Qt::AlignLeft | Qt::AlignTop | kTextFlags, option.palette, isEnabled(), this->text(),
                         QPalette::WindowText);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame surrounds the wrapped text with a pixel to spare, cut to the widget so that no
        // edge falls outside it.
        focus.rect = fontMetrics()
                         .boundingRect(text, Qt::AlignLeft | Qt::AlignTop | kTextFlags, this->text())
                         .adjusted(-1, -1, 1, 1) &
                     rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void WrappingCheckBox::holdWrappedHeight()
{
    const int needed = heightForWidth(width());
    // The needed height depends on the width, not on the current height, so the resize this may
    // cause finds the same value and the sequence ends.
    if (minimumHeight() != needed) setMinimumHeight(needed);
}

void WrappingCheckBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    holdWrappedHeight();
}

void WrappingCheckBox::changeEvent(QEvent* event)
{
    QCheckBox::changeEvent(event);
    // Both events change the text metrics or the chrome without necessarily resizing the box.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) holdWrappedHeight();
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const
{
    const QRect text = textRect();
    const QRect caption = fontMetrics().boundingRect(text, Qt::AlignLeft | Qt::AlignTop | kTextFlags, this->text());
    // Clicks count on the indicator, the caption's bounding box and the gap between them, but not
    // in the empty space to the right of the caption.
    return indicatorRect().united(caption).contains(pos);
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_WrappingCheckBox.cpp"
