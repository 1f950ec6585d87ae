// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog "Favoriten verwalten": the favourites of one installed database
// by title, reordered and deleted in a list and written back as a whole.
#include <string>

#include "dialogs/ToolDialog.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;

class TFavManagerForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TFavManagerForm(QWidget* owner);

    // Lists the installed databases, preselects dbName (may be empty) with
    // its favourites and shows the dialog. A favourites file or database
    // that cannot be read raises its error before the dialog is shown.
    int Execute(const std::string& dbName);

private:
    // The database chosen in cbDBs; empty when none.
    std::string ChosenDB() const;
    void LoadFavorites();

    void cbDBsChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void btnDeleteClick();
    void lbFavoritesClick();
    void btnOKClick();
    void MoveFocused(int step);

    QComboBox* cbDBs = nullptr;
    QListWidget* lbFavorites = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;
};
