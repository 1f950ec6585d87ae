// SPDX-License-Identifier: GPL-3.0-or-later
// The one window design of the day/night demonstration, used for both windows.
#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The windows have no minimize box; a window manager that offers to
    // minimise them all the same (from its window menu or a key) is undone.
    void changeEvent(QEvent* event) override;

private slots:
    void BTagClick();
    void BNachtClick();

private:
    QLabel* addPicture(const char* name, const QString& resource, QPoint position, bool shown);
    QPushButton* addButton(const char* name, const QString& caption, QPoint position);
    void setBackground(const QColor& colour);
    void placeCentred();

    QLabel* ImErde;
    QLabel* ImSonne;
    QLabel* ImMond;
    QLabel* ImWolke1;
    QLabel* ImWolke2;
    QLabel* ImWolke3;
    QLabel* ImStern;
    QPushButton* BTag;
    QPushButton* BNacht;
};

// Program-wide references to the two windows: the buttons of either window
// act on both through these, never on the window that was clicked.
extern TForm1* Form1;
extern TForm1* Form2;
