// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/DialogParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "common/ImageList.h"

QIcon ProgramIcon()
{
    const QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? ImageList1(ImageIndex::Article) : icon;
}

QFrame* ProgramHead(const char* imageName, QLabel** image)
{
    auto* picture = new QLabel;
    picture->setObjectName(QString::fromLatin1(imageName));
    picture->setFixedSize(41, 41);
    picture->setScaledContents(true);
    picture->setPixmap(ProgramIcon().pixmap(QSize(41, 41)));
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
    if (image) *image = picture;
    return Bevel(row);
}

QFrame* Bevel(QLayout* contents)
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setLayout(contents);
    return frame;
}

QLabel* BoldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont bold; // only the weight; the size follows the dialog's font
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* DataLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
