// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Datenbanken aktualisieren": the installed databases with check boxes, an
// internet update of each checked one after a confirmation, and the
// colour-coded log of everything the update client reports.
#include <QString>
#include <set>
#include <string>

#include <deque>
#include <memory>

#include "core/update/DatabaseFile.h"
#include "core/update/QDUpdate.h"
#include "dialogs/ToolDialog.h"
#include "work/Job.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPushButton;
class QTabWidget;
class StatusPanels;
class TLogListBox;

class TUpdateForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TUpdateForm(QWidget* parent);
    ~TUpdateForm() override;

    // Fills the list and shows the dialog with every database that has an
    // address checked. Saves the settings; returns whether any update added
    // articles.
    bool Execute();
    // Automatic mode for databases already found to have an update: those
    // rows are checked and the dialog is shown when there is one.
    bool ExecuteAutomatic(const std::set<std::string>& withUpdates);

    // The dialog's handlers of the update client's notices and progress.
    void UpdateMessage(qd::TUpdateMessage notice, const qd::UpdateArgs& args);
    void UpdateProgress(int position, int maximum);

    // Whether the row shows the red cross of a database without update address.
    bool RowHasNoAddress(int row) const;
    // The red cross of that flag (16 x 16).
    static QIcon NoAddressImage();

    // During a run: cancels it, and the dialog closes once it has ended.
    void reject() override;
    // Whether a run is under way (its controls are disabled meanwhile).
    bool Running() const { return running_; }

    std::string CurrentDBName;
    int CheckedCount = 0;
    bool ArticlesAdded = false;
    int LogExtent = 0;

private:
    void createControls();
    void fill(bool automatic, const std::set<std::string>* withUpdates);
    bool showAndSave(bool automatic);
    void setRunning(bool running);
    void nextDatabase();
    void startCheck(int row);
    void checkFinished();
    void applyFinished();
    void endDatabase();
    void btnCancelClick();
    void addLogRows(qd::TUpdateMessage notice, const qd::UpdateArgs& args);
    void selectLastRowSoon();
    void selectLastRow();
    void setRowChecked(QListWidgetItem* item, bool checked);
    TLogListBox* logOf(QObject* sender) const;

    void btnSearchForUpdatesClick();
    void clbDBsClick(QListWidgetItem* item);
    void clbDBsClickCheck(QListWidgetItem* item);
    void btnClearLogClick();
    void pmmLogPopup(TLogListBox* log, const QPoint& position);
    void miCopyToClipBoardClick();
    void miCopyEntryToClipboardClick();

    void closeEvent(QCloseEvent* event) override;

    QLabel* Label1 = nullptr;
    QListWidget* clbDBs = nullptr;
    QCheckBox* cbLoadArticlesDirectly = nullptr;
    QLabel* Label2 = nullptr;
    QTabWidget* pcLog = nullptr;
    QWidget* tsLogGesamt = nullptr;
    QWidget* tsLogError = nullptr;
    TLogListBox* lbLog = nullptr;
    TLogListBox* lbLogError = nullptr;
    QPushButton* btnSearchForUpdates = nullptr;
    QPushButton* btnClearLog = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    StatusPanels* sbarStatus = nullptr;
    QMenu* pmmLog = nullptr;
    QAction* miCopyToClipBoard = nullptr;
    QAction* miCopyEntryToClipboard = nullptr;

    TLogListBox* popupLog_ = nullptr; // the log the context menu was opened on

    // The run: the rows still to update, and the database under way.
    bool running_ = false;
    bool selectPending_ = false; // selectLastRow() is queued
    bool closeAfterRun_ = false;
    bool cancelled_ = false;
    std::deque<int> rowsToUpdate_;
    std::unique_ptr<qd::TQDUpdate> update_;
    std::unique_ptr<qd::TUpdateLeftovers> leftovers_;
    bool hasUpdate_ = false;
    qd::TDateTime newDate_ = 0;
    std::string digest_;
    int added_ = 0;
    // What the database's notices said: a failure, the new file in place.
    bool runFailed_ = false;
    bool runFinished_ = false;
    // Last: destroyed first, so its work never outlives what it uses.
    TJob job_;
};
