// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog "Datenbank-Informationen": what a database says about itself,
// its publisher and its edition.
#include <string>

#include "dialogs/ToolDialog.h"

class QLabel;
class QPushButton;
class TLinkLabel;

class TInfoForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* owner);

    // Fills the labels from the database dbName and shows the dialog. With
    // an empty name, or a database whose stored name differs, the fields
    // stay empty. A database of another format version raises its error
    // before the dialog is shown.
    int Execute(const std::string& dbName);

private:
    void Fill(const std::string& dbName);
    void ShowOnlineLine(bool visible);

    void lblMailClick();
    void lblHomepageClick(TLinkLabel* sender);
    void Button1Click();

    QLabel* Image1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblDBName = nullptr;
    QLabel* lblDBBeschreibung = nullptr;
    QLabel* lblHerausgeber = nullptr;
    TLinkLabel* lblMail = nullptr;
    TLinkLabel* lblHomepage = nullptr;
    QLabel* lblOnline = nullptr;
    TLinkLabel* lblOnlineVersion = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblCountArticles = nullptr;
    QPushButton* Button1 = nullptr;
};
