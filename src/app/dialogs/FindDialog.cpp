// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FindDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Named.h"
#include "common/SlotGuard.h"

// A click on the find button passes straight on to the Find signal. The signal carries no
// arguments, so a receiver fetches the text and the options through the getters. The dialog stays
// open afterwards, ready for the next search.
TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Suchen"));
    setModal(false);
    setSizeGripEnabled(false);

    auto* label = named(new QLabel(QStringLiteral("Suchen &nach:"), this), "lblFindText");
    edFindText = named(new QLineEdit(this), "edFindText");
    // A label cannot take the focus, so its Alt+N shortcut goes to the edit field.
    label->setBuddy(edFindText);
    cbWholeWord = named(new QCheckBox(QStringLiteral("Nur &ganzes Wort suchen"), this), "cbWholeWord");
    cbMatchCase = named(new QCheckBox(QStringLiteral("Groß-/&Kleinschreibung beachten"), this), "cbMatchCase");
    btnFindNext = named(new QPushButton(QStringLiteral("&Weitersuchen"), this), "btnFindNext");
    btnCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "btnCancel");
    // As the default button it also answers Enter in the edit field, but not while it is disabled.
    btnFindNext->setDefault(true);
    // The field starts empty and has sent no textChanged yet, so the matching state is set by
    // hand.
    btnFindNext->setEnabled(false);

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(edFindText, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(textRow);
    left->addWidget(cbWholeWord);
    left->addWidget(cbMatchCase);
    left->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(edFindText, &QLineEdit::textChanged, this, guarded(this, &TFindDialog::findTextChanged));
    connect(btnFindNext, &QPushButton::clicked, this, guarded(this, &TFindDialog::Find));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const { return edFindText->text(); }

// A changed text emits textChanged, so presetting it also updates the find button.
void TFindDialog::SetFindText(const QString& text) { edFindText->setText(text); }

bool TFindDialog::WholeWord() const { return cbWholeWord->isChecked(); }

void TFindDialog::SetWholeWord(bool value) { cbWholeWord->setChecked(value); }

bool TFindDialog::MatchCase() const { return cbMatchCase->isChecked(); }

void TFindDialog::SetMatchCase(bool value) { cbMatchCase->setChecked(value); }

void TFindDialog::Execute()
{
    // show() does nothing for a dialog that is already visible; raise() and activateWindow() bring
    // forward one that lies behind other windows.
    show();
    raise();
    activateWindow();
    edFindText->setFocus();
    // With the old text selected, typing replaces it at once.
    edFindText->selectAll();
}

void TFindDialog::findTextChanged()
{
    // As the system's find dialogs do: nothing to find, nothing to press.
    btnFindNext->setEnabled(!edFindText->text().isEmpty());
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_FindDialog.cpp"
