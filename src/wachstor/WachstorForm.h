// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the population growth demonstration: one year forwards or
// backwards per click at a constant yearly growth.
#pragma once

#include <QWidget>
#include <cstdint>

#include "NumberNotation.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(NumberNotation notation = NumberNotation::user(), QWidget* parent = nullptr);

private slots:
    void BWeiterClick();
    void BZureckClick();

private:
    using Step = void (TForm1::*)();

    void buildControls();
    void FormCreate();
    void runStep(Step step);
    void readFields();
    void JahrWeiter();
    void JahrZurueck();
    void writeFields();

    std::int32_t Jahr = 0;
    double Population = 0;
    // The yearly multiplier, not the percentage shown.
    double Faktor = 1;
    // Used for reading and writing alike, so the population written by one step can be parsed by
    // the next.
    NumberNotation m_notation;

    QLabel* LUeberschrift = nullptr;
    QLabel* LJahr = nullptr;
    QLabel* LAnzahl = nullptr;
    QLabel* LWFaktor = nullptr;
    QLineEdit* EJahr = nullptr;
    QLineEdit* EPopulation = nullptr;
    QLineEdit* EWFaktor = nullptr;
    QPushButton* BZureck = nullptr;
    QPushButton* BWeiter = nullptr;
};
