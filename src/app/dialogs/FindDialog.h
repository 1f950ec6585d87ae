// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find dialog behind Ctrl+F: modeless, a find text with the whole-word
// and match-case options, and no direction to choose. Pressing its find
// button emits Find; what is searched is up to the owner.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    bool WholeWord() const;
    void SetWholeWord(bool value);
    bool MatchCase() const;
    void SetMatchCase(bool value);

    // Shows the dialog without blocking its owner, or brings it to the front
    // when it is open already.
    void Execute();

signals:
    void Find();

private:
    void findTextChanged();

    QLineEdit* edFindText = nullptr;
    QCheckBox* cbWholeWord = nullptr;
    QCheckBox* cbMatchCase = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnCancel = nullptr;
};
