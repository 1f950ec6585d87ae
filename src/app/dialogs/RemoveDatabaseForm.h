// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question before a database is removed: names the database and its
// folder, and lets the reader choose that the notes and favourites go too.
#include <optional>
#include <string>

#include "dialogs/ToolDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TRemoveDatabaseForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TRemoveDatabaseForm(QWidget* owner);

    // Asks about dbName; nullopt when cancelled, else whether the notes and
    // favourites go along.
    std::optional<bool> Execute(const std::string& dbName);

private:
    QCheckBox* cbWithNotes = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblQuestion = nullptr;
};
