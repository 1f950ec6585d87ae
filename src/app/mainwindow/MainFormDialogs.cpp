// The commands that open dialogs (options, favourites manager, database
// information, About, installing, updating, feedback), what the window
// refreshes after them, and the check for updates at start-up.
#include <QAction>
#include <QApplication>
#include <QTimer>

#include "common/HourglassGuard.h"
#include "core/ScopeExit.h"
#include "core/settings/Options.h"
#include "dialogs/AboutForm.h"
#include "dialogs/AutomaticUpdateCheck.h"
#include "dialogs/DatabaseFileUpdate.h"
#include "dialogs/FavManagerForm.h"
#include "dialogs/FeedbackForm.h"
#include "dialogs/InfoForm.h"
#include "dialogs/InstallDBForm.h"
#include "dialogs/OptionsForm.h"
#include "dialogs/UpdateForm.h"
#include "mainwindow/MainForm.h"
#include "panes/NodeTreeView.h"

void TMainForm::connectDialogs()
{
    connect(acOptions, &QAction::triggered, this, &TMainForm::acOptionsExecute);
    connect(acFavoritesManager, &QAction::triggered, this, &TMainForm::acFavoritesManagerExecute);
    connect(acDBInfos, &QAction::triggered, this, &TMainForm::acDBInfosExecute);
    connect(miInfo, &QAction::triggered, this, &TMainForm::miInfoClick);
    connect(acWebUpdate, &QAction::triggered, this, &TMainForm::acWebUpdateExecute);
    connect(acDBUpdate, &QAction::triggered, this, &TMainForm::acDBUpdateExecute);
    connect(acSendFeedback, &QAction::triggered, this, &TMainForm::acSendFeedbackExecute);
    connect(NeueDatenbankinstallieren1, &QAction::triggered, this, &TMainForm::NeueDatenbankinstallieren1Click);
}

void TMainForm::acOptionsExecute()
{
    {
        TOptionsForm dialog(this);
        dialog.Execute(); // a failure to save ends the command here
    }
    // The changed settings take effect at once: new-article marking, the
    // favourites' grouping, the style of the shown article.
    HourglassGuard hourglass;
    RepaintTrees();
    FillFavoritesMenu();
    if (currentArticleID_ > 0) ShowArticle(currentDB_, currentArticleID_, lastSearchOptions_, false, true);
    OpenDatabase(currentDB_);
}

void TMainForm::acFavoritesManagerExecute()
{
    {
        TFavManagerForm dialog(this);
        dialog.Execute(currentDB_);
    }
    FillFavoritesMenu();
}

void TMainForm::acDBInfosExecute()
{
    TInfoForm dialog(this);
    dialog.Execute(currentDB_);
}

void TMainForm::miInfoClick()
{
    TAboutForm dialog(this);
    dialog.exec();
}

void TMainForm::acWebUpdateExecute()
{
    // The user has the dialog in front of him now; a start-up check still
    // waiting for an answer has nothing to add.
    delete automaticUpdateCheck_;
    automaticUpdateCheck_ = nullptr;
    bool added = false;
    {
        TUpdateForm dialog(this);
        added = dialog.Execute();
    }
    if (added && !currentDB_.empty()) OpenDatabase(currentDB_);
}

void TMainForm::acDBUpdateExecute()
{
    if (currentDB_.empty()) return;
    TDatabaseFileUpdate command;
    if (command.Execute(currentDB_, AgOpenDialog1)) OpenDatabase(currentDB_);
}

void TMainForm::acSendFeedbackExecute()
{
    const qd::TVirtualNode* node = ActiveLeftTree()->FocusedNode();
    if (!node || !node->Data() || node->Data()->Kind != qd::nkArticle) return;
    const qd::TNodeObj article = *node->Data();
    TFeedbackForm dialog(this);
    dialog.Execute(currentDB_, article);
}

void TMainForm::NeueDatenbankinstallieren1Click()
{
    std::string name;
    {
        TInstallDBForm dialog(this);
        name = dialog.Execute();
    }
    if (name.empty()) return;
    FillDatabaseMenu();
    FillFavoritesMenu();
    OpenDatabase(name);
    if (QAction* entry = DatabaseMenuEntry(currentDB_)) entry->setChecked(true);
}

// The window shows its start database first; the addresses are asked once
// it has painted itself, on a thread of their own.
void TMainForm::RunAutomaticUpdateCheck()
{
    const qd::TQDOptionen& options = qd::Optionen();
    if (!TAutomaticUpdateCheck::IsDue(qd::nowDateTime(), options.UpdateFrequenz(), options.LastUpdate())) return;
    automaticUpdateCheck_ = new TAutomaticUpdateCheck(this);
    automaticUpdateCheck_->OnFinished = [this](const std::set<std::string>& withUpdates) {
        AutomaticUpdateCheckFinished(withUpdates);
    };
    automaticUpdateCheck_->StartWhenShown(this);
}

void TMainForm::AutomaticUpdateCheckFinished(const std::set<std::string>& withUpdates)
{
    // The dialog waits for a moment when it interrupts nothing: no fetch of
    // articles under way, no other dialog or menu open.
    if (busy_ || QApplication::activeModalWidget() || QApplication::activePopupWidget() || !isVisible()) {
        QTimer::singleShot(250, automaticUpdateCheck_,
                           [this, withUpdates] { AutomaticUpdateCheckFinished(withUpdates); });
        return;
    }
    automaticUpdateCheck_->deleteLater();
    automaticUpdateCheck_ = nullptr;
    const qd::ScopeExit noted([] {
        qd::Optionen().SetLastUpdate(qd::nowDateTime());
        qd::Optionen().Save();
    });
    if (withUpdates.empty()) return; // the dialog would not show itself
    TUpdateForm dialog(this);
    dialog.ExecuteAutomatic(withUpdates);
}
