// The commands that run the dialogs of installing, updating and feedback,
// and the check for updates at start-up.
#include <QAction>
#include <QApplication>
#include <QTimer>

#include "MainForm.h"
#include "core/ScopeExit.h"
#include "core/settings/Options.h"
#include "dialogs/AutomaticUpdateCheck.h"
#include "dialogs/DatabaseFileUpdate.h"
#include "dialogs/FeedbackForm.h"
#include "dialogs/InstallDBForm.h"
#include "dialogs/UpdateForm.h"

void TMainForm::connectDialogs()
{
    connect(acWebUpdate, &QAction::triggered, this, &TMainForm::acWebUpdateExecute);
    connect(acDBUpdate, &QAction::triggered, this, &TMainForm::acDBUpdateExecute);
    connect(acSendFeedback, &QAction::triggered, this, &TMainForm::acSendFeedbackExecute);
    connect(NeueDatenbankinstallieren1, &QAction::triggered, this, &TMainForm::NeueDatenbankinstallieren1Click);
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
        added = dialog.Execute(false);
    }
    if (added && !CurrentDB.empty()) OpenDatabase(CurrentDB);
}

void TMainForm::acDBUpdateExecute()
{
    if (CurrentDB.empty()) return;
    TDatabaseFileUpdate command;
    if (command.Execute(CurrentDB, AgOpenDialog1)) OpenDatabase(CurrentDB);
}

void TMainForm::acSendFeedbackExecute()
{
    const qd::TVirtualNode* node = FocusedNode(ActiveLeftTree());
    if (!node || !node->Data() || node->Data()->Kind != qd::nkArticle) return;
    const qd::TNodeObj article = *node->Data();
    TFeedbackForm dialog(this);
    dialog.Execute(CurrentDB, article);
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
    if (QAction* entry = DatabaseMenuEntry(CurrentDB)) entry->setChecked(true);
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
    if (Busy || QApplication::activeModalWidget() || QApplication::activePopupWidget() || !isVisible()) {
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
