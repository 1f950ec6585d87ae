// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZenitorForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

// Builds the window of a day and night scene and switches that scene in two windows at once. The
// constructor lays out seven pictures and two buttons at fixed positions, then centres the window.
// A click in either window works through Form1 and Form2, so both must point to living windows
// before a button is pressed. The first click also brings up the second window, and closing the
// first hides the second.
TForm1* Form1 = nullptr;
TForm1* Form2 = nullptr;

namespace {

const QColor kDay(0, 255, 255);
const QColor kNight(0, 0, 0);
const QSize kClientSize(293, 235);
const QSize kPictureSize(32, 32);
const QSize kButtonSize(97, 25);

QString window2Caption() { return QStringLiteral("Zenitor - Fenster 2"); }

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Zenitor - Fenster 1"));
    setWindowIcon(QIcon(QStringLiteral(":/zenitor/zenitor.svg")));
    setFixedSize(kClientSize);
    setAutoFillBackground(true);
    setBackground(kDay);

    const QString cloud = QStringLiteral(":/zenitor/cloud.svg");
    ImErde = addPicture("ImErde", QStringLiteral(":/zenitor/earth.svg"), {129, 140}, true);
    ImSonne = addPicture("ImSonne", QStringLiteral(":/zenitor/sun.svg"), {49, 24}, true);
    ImMond = addPicture("ImMond", QStringLiteral(":/zenitor/moon.svg"), {209, 24}, false);
    ImWolke1 = addPicture("ImWolke1", cloud, {72, 96}, true);
    ImWolke2 = addPicture("ImWolke2", cloud, {144, 52}, true);
    ImWolke3 = addPicture("ImWolke3", cloud, {208, 96}, true);
    // The star's square overlaps the sun's at x 49 to 64 and y 48 to 55. They are not seen
    // together: window 1 keeps its star hidden, and window 2 swaps the two.
    ImStern = addPicture("ImStern", QStringLiteral(":/zenitor/star.svg"), {33, 48}, false);

    BTag = addButton("BTag", QStringLiteral("Tag"), {24, 192});
    BNacht = addButton("BNacht", QStringLiteral("Nacht"), {168, 192});
    connect(BTag, &QPushButton::clicked, this, &TForm1::BTagClick);
    connect(BNacht, &QPushButton::clicked, this, &TForm1::BNachtClick);

    placeCentred();
}

QLabel* TForm1::addPicture(const char* name, const QString& resource, QPoint position, bool shown)
{
    auto* picture = new QLabel(this);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setPixmap(QIcon(resource).pixmap(kPictureSize));
    picture->setGeometry(QRect(position, kPictureSize));
    // An explicit hide survives the later show() of the window, so moon and star stay away until a
    // click shows them.
    picture->setVisible(shown);
    return picture;
}

QPushButton* TForm1::addButton(const char* name, const QString& caption, QPoint position)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(QRect(position, kButtonSize));
    return button;
}

void TForm1::setBackground(const QColor& colour)
{
    // Changes a copy of the current palette, so the other colour roles keep their values.
    QPalette look = palette();
    look.setColor(QPalette::Window, colour);
    setPalette(look);
}

// Both windows have one size and are centred, so window 2 first appears
// exactly over window 1.
void TForm1::placeCentred()
{
    const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target) return;
    QRect frame(QPoint(), size());
    // Needs the fixed size to be set already. With a free area of 1920 x 1080 at (0, 0) the centre
    // is (959, 539), which puts the 293 x 235 window at (813, 422).
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void TForm1::BTagClick()
{
    Form1->setBackground(kDay);
    Form1->ImMond->hide();
    Form1->ImSonne->show();

    Form2->show();
    Form2->setWindowTitle(window2Caption());
    Form2->setBackground(kDay);
    Form2->ImMond->hide();
    Form2->ImSonne->show();
    Form2->ImStern->hide();
}

void TForm1::BNachtClick()
{
    Form1->setBackground(kNight);
    Form1->ImSonne->hide();
    Form1->ImMond->show();

    Form2->show();
    Form2->setWindowTitle(window2Caption());
    Form2->setBackground(kNight);
    Form2->ImSonne->hide();
    Form2->ImMond->show();
    // Only window 2 gets the star, the one difference between the night scenes.
    Form2->ImStern->show();
}

// Window 2's close box only hides it (the default for a window). Closing
// window 1 ends the program: window 2 goes with it, so no visible window is
// left and the application leaves its event loop.
void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The revert below raises a state change of its own; its state is no longer minimized, so it
    // ends here and no loop arises.
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) return;
    // Queued: the window manager finishes its change before it is reverted.
    QMetaObject::invokeMethod(
        this, [this] { setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive); },
        Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Form2 is null once ZenitorProgram has cleared the references, hence the test.
    if (this == Form1 && Form2) Form2->hide();
    event->accept();
}
