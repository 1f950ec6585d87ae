// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Neue Datenbank installieren": a new database from a database file on
// disk, or from the address of its publisher's update script.
#include <QString>
#include <memory>
#include <string>

#include "common/OpenDialogSettings.h"
#include "core/update/DatabaseFile.h"
#include "core/update/QDUpdate.h"
#include "dialogs/ToolDialog.h"
#include "work/Job.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class StatusPanels;
class QToolButton;

class TInstallDBForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TInstallDBForm(QWidget* parent);
    ~TInstallDBForm() override;

    // Shows the dialog; the name of the database it installed, or empty.
    std::string Execute();
    // Chooses the local file as the source, fileName filled in.
    void PresetFile(const QString& fileName);

    void UpdateMessage(qd::TUpdateMessage notice, const qd::UpdateArgs& args);
    void UpdateProgress(int position, int maximum);

    // Closes the dialog; during an installation from the internet it
    // cancels that instead.
    void reject() override;
    // Whether an installation is under way (the inputs are locked meanwhile).
    bool Running() const { return running_; }

    std::string InstalledName;
    TOpenDialogSettings AgOpenDialog1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void rbtnFilenameClick();
    void edFilenameChange();
    void edURLChange();
    void sbtnOpenFileClick();
    void btnDoneClick();
    void btnCancelClick();
    void setRunning(bool running);
    // Copies the file into a new database directory; raises on every failure.
    void installFromFile(const QString& path);
    // Installs from the update script at address; failures come as notices.
    void installFromInternet(const QString& address);
    void headerFinished();
    void articlesFinished();
    // done: the database is in place and the dialog closes with the success box.
    void endInstall(bool done);
    void closeEvent(QCloseEvent* event) override;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rbtnFilename = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edFilename = nullptr;
    QToolButton* sbtnOpenFile = nullptr;
    QRadioButton* rbtnInternet = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edURL = nullptr;
    QPushButton* btnDone = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    StatusPanels* sbarMain = nullptr;

    // The installation under way.
    bool running_ = false;
    bool cancelled_ = false;
    std::unique_ptr<qd::TQDUpdate> update_;
    std::unique_ptr<qd::TUpdateLeftovers> leftovers_;
    bool found_ = false;
    bool noService_ = false; // the address answered, but not as an update service
    qd::TDateTime date_ = 0;
    std::string digest_;
    int added_ = 0;
    std::string copied_; // the name the file installed as
    TJob job_;           // last: destroyed first, so its work never outlives what it uses
};
