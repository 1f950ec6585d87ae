// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/RemoveDatabaseForm.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Named.h"
#include "common/QtText.h"
#include "core/db/install/Paths.h"

// Asks whether an installed database is to be removed and hands back the answer; nothing is
// deleted here. The constructor builds the controls once and leaves the question empty. Execute()
// puts in the name and folder on each call, so the same dialog can ask about one database after
// another. The two buttons end exec() through accept and reject, and the result is read from the
// check box.
TRemoveDatabaseForm::TRemoveDatabaseForm(QWidget* owner)
    : TToolDialog(owner, QStringLiteral("Datenbank entfernen"), QSize(420, 150))
{
    setObjectName(QStringLiteral("RemoveDatabaseForm"));
    lblQuestion = named(new QLabel, "lblQuestion");
    lblQuestion->setWordWrap(true);
    // Database and folder names go into this text; as plain text, a character such as < in them is
    // not read as markup.
    lblQuestion->setTextFormat(Qt::PlainText);
    cbWithNotes = named(new QCheckBox(QString::fromUtf8("Meine Anmerkungen und Favoriten dieser Datenbank ebenfalls "
                                                        "löschen")),
                        "cbWithNotes");
    btnRemove = named(new QPushButton(QStringLiteral("Entfernen")), "btnRemove");
    btnCancel = named(new QPushButton(QStringLiteral("Abbrechen")), "btnCancel");
    btnCancel->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion, 1);
    layout->addWidget(cbWithNotes);
    layout->addLayout(buttons);

    connect(btnRemove, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<bool> TRemoveDatabaseForm::Execute(const std::string& dbName)
{
    const QString folder = QDir::toNativeSeparators(toQt(qd::ProgramDir() + dbName));
    // Both values go in with a single arg() call, so a "%2" inside the database name is not
    // replaced in turn.
    lblQuestion->setText(QString::fromUtf8("Soll die Datenbank \"%1\" entfernt werden?\n\n"
                                           "Ihr Ordner \"%2\" wird mit allen Artikeln gelöscht. Ihre Anmerkungen und "
                                           "Favoriten werden aufbewahrt und sind nach einer erneuten Installation "
                                           "wieder da, wenn Sie sie nicht ebenfalls löschen.")
                             .arg(toQt(dbName), folder));
    // The box would otherwise keep the tick from an earlier call.
    cbWithNotes->setChecked(false);
    btnCancel->setFocus();
    // Escape counts as cancelling too. An optional holding false also tests as true, so callers
    // must tell nullopt and false apart.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return cbWithNotes->isChecked();
}
