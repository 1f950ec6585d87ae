// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog "Info": the program's name, version and licence, its makers,
// the projects it is built on, and the program's change log.
#include <QString>

#include "dialogs/ToolDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TLinkLabel;

class TAboutForm : public TToolDialog {
    Q_OBJECT
public:
    // Fills everything (FormCreate): version, icon, change log.
    explicit TAboutForm(QWidget* owner);

    // The version line: the project's version with the checkout's
    // description when there is one; "(nicht verfügbar)" without a version.
    static QString VersionText(const QString& version, const QString& description);

private:
    QWidget* createInfoTab();
    QWidget* createCreditsTab();
    QWidget* createChangeLogTab();
    void FormCreate();
    void LoadChangeLog();

    // Shared by the mail buttons; sender must be a control.
    void MailClick(QObject* sender);
    void HomepageClick(QObject* sender);

    QTabWidget* pcAbout = nullptr;
    QWidget* tsInfo = nullptr;
    QWidget* tsDanksagungen = nullptr;
    QWidget* tsVersionsgeschichte = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblVersion = nullptr;        // four numbers: the version and the build number
    QLabel* lblVersionDetails = nullptr; // the package's version and the commit
    TLinkLabel* lblMail = nullptr;
    TLinkLabel* lblHomepage = nullptr;
    QPlainTextEdit* memChangeLog = nullptr;
    QPushButton* btnClose = nullptr;
};
