// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/DialogParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "common/ImageList.h"

namespace dialogs {

// Free functions build the parts of a dialog as widgets and layouts without a parent, which the
// caller places. Ownership settles once a layout is installed on a widget: bevel does this for its
// frame, layOutAboveStatusBar for the whole dialog. programHead combines programIcon with a title
// and hands the row to bevel.
QIcon programIcon()
{
    const QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? ImageList1(ImageIndex::Article) : icon;
}

QFrame* programHead(const char* imageName, QLabel** image)
{
    auto* picture = new QLabel;
    picture->setObjectName(QString::fromLatin1(imageName));
    picture->setFixedSize(41, 41);
    picture->setScaledContents(true);
    picture->setPixmap(programIcon().pixmap(QSize(41, 41)));
    auto* title = new QLabel(QStringLiteral("Quilldex Network"));
    title->setObjectName(QStringLiteral("lblTitle"));
    // Only the attributes set here override the dialog's font.
    QFont large;
    large.setPixelSize(32);
    large.setBold(true);
    title->setFont(large);
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(8);
    row->addWidget(title, 1);
    // The pointer handed out is borrowed: the frame made by bevel owns the label.
    if (image) *image = picture;
    return bevel(row);
}

QFrame* bevel(QLayout* contents)
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    // The frame takes ownership of the layout and becomes the parent of the widgets in it, so they
    // are deleted with the frame.
    frame->setLayout(contents);
    return frame;
}

QLabel* boldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont bold; // only the weight; the size follows the dialog's font
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* dataLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    // With the default, AutoText, a value that looks like HTML would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons) row->addWidget(button);
    return row;
}

void layOutAboveStatusBar(QWidget* dialog, QLayout* content, QStatusBar* bar)
{
    // Constructing the layout with the dialog installs it there, so the dialog must not have a
    // layout yet.
    auto* whole = new QVBoxLayout(dialog);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    // Stretch 1 gives spare height to the content.
    whole->addLayout(content, 1);
    whole->addWidget(bar);
}

} // namespace dialogs
