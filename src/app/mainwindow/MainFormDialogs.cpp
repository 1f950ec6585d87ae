// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that open dialogs (options, favourites manager, database
// information, About, installing, updating, feedback), what the window
// refreshes after them, and the check for updates at start-up.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/ColorScheme.h"
#include "common/HourglassGuard.h"
#include "common/SlotGuard.h"
#include "core/ScopeExit.h"
#include "core/db/install/Paths.h"
#include "core/settings/Options.h"
#include "dialogs/AboutForm.h"
#include "dialogs/FavManagerForm.h"
#include "dialogs/FeedbackForm.h"
#include "dialogs/InfoForm.h"
#include "dialogs/InstallDBForm.h"
#include "dialogs/OptionsForm.h"
#include "dialogs/UpdateForm.h"
#include "mainwindow/MainForm.h"
#include "panes/ArticleTreeTab.h"
#include "panes/NodeTreeView.h"
#include "panes/SearchTab.h"
#include "work/AutomaticUpdateCheck.h"
#include "work/DatabaseFileUpdate.h"

namespace {

// What tells one edition of a database file from the next: an update puts
// a newly written file in its place.
using FileStamp = std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>>;

FileStamp fileStamp(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::make_pair(size, changed);
}

} // namespace

void TMainForm::connectDialogs()
{
    connect(acOptions, &QAction::triggered, this, guarded(this, &TMainForm::acOptionsExecute));
    connect(acFavoritesManager, &QAction::triggered, this, guarded(this, &TMainForm::acFavoritesManagerExecute));
    connect(acDBInfos, &QAction::triggered, this, guarded(this, &TMainForm::acDBInfosExecute));
    connect(miInfo, &QAction::triggered, this, guarded(this, &TMainForm::miInfoClick));
    connect(acWebUpdate, &QAction::triggered, this, guarded(this, &TMainForm::acWebUpdateExecute));
    connect(acDBUpdate, &QAction::triggered, this, guarded(this, &TMainForm::acDBUpdateExecute));
    connect(acSendFeedback, &QAction::triggered, this, guarded(this, &TMainForm::acSendFeedbackExecute));
    connect(NeueDatenbankinstallieren1, &QAction::triggered, this,
            guarded(this, &TMainForm::NeueDatenbankinstallieren1Click));
}

void TMainForm::acOptionsExecute()
{
    {
        TOptionsForm dialog(this);
        dialog.Execute(); // a failure to save ends the command here
    }
    tsSearch->SettingsLoaded(); // its check boxes show what the dialog set
    // The changed settings take effect at once: new-article marking, the
    // favourites' grouping, the style of the shown article.
    HourglassGuard hourglass;
    SetDarkMode(qd::Optionen().DunkleDarstellung().value_or(desktopPrefersDark()), false);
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
    if (RefusedWhileBusy()) return;
    // The user has the dialog in front of him now; a start-up check still
    // waiting for an answer has nothing to add.
    delete automaticUpdateCheck_;
    automaticUpdateCheck_ = nullptr;
    const FileStamp before = fileStamp(qd::ArticlesFile(currentDB_));
    {
        TUpdateForm dialog(this);
        dialog.Execute();
    }
    if (fileStamp(qd::ArticlesFile(currentDB_)) != before) ReopenCurrentDatabase();
}

void TMainForm::acDBUpdateExecute()
{
    if (currentDB_.empty() || RefusedWhileBusy()) return;
    if (!fileUpdate_) {
        fileUpdate_ = new TDatabaseFileUpdate(this);
        connect(fileUpdate_, &TDatabaseFileUpdate::replaced, this, guarded(this, &TMainForm::ReopenCurrentDatabase));
        connect(fileUpdate_, &TDatabaseFileUpdate::ended, btnCancelFetch, &QWidget::hide);
        connect(btnCancelFetch, &QPushButton::clicked, fileUpdate_, &TDatabaseFileUpdate::Cancel);
    }
    if (fileUpdate_->Start(currentDB_, AgOpenDialog1)) btnCancelFetch->show();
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
    if (RefusedWhileBusy()) return;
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
    // articles, copy or search under way, no other dialog or menu open.
    if (Busy() || tsSearch->Searching() || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        !isVisible()) {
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
    const FileStamp before = fileStamp(qd::ArticlesFile(currentDB_));
    {
        TUpdateForm dialog(this);
        dialog.ExecuteAutomatic(withUpdates);
    }
    if (fileStamp(qd::ArticlesFile(currentDB_)) != before) ReopenCurrentDatabase();
}

bool TMainForm::Busy() const { return busy_ || (fileUpdate_ && fileUpdate_->Running()); }

bool TMainForm::RefusedWhileBusy()
{
    if (!Busy() && !tsSearch->Searching()) return false;
    statusBar()->showMessage(QString::fromUtf8("Bitte warten: Ein laufender Vorgang ist noch nicht beendet."), 5000);
    return true;
}

void TMainForm::ReopenCurrentDatabase()
{
    if (currentDB_.empty()) return;
    const int32_t shown = currentArticleID_;
    OpenDatabase(currentDB_);
    // The article shown before, if the new edition still has it.
    if (shown == 0 || !tsTree->FindArticle(shown)) return;
    ShowInArticleTree(shown);
    ShowArticle(currentDB_, shown, lastSearchOptions_, false, false);
}
