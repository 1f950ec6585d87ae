#pragma once
// "Neue Datenbank installieren": a new database from a database file on
// disk, or from the address of its publisher's update script.
#include <QString>
#include <string>

#include "BackgroundRun.h"
#include "OpenDialogSettings.h"
#include "ToolDialog.h"
#include "core/update/QDUpdate.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

class TInstallDBForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TInstallDBForm(QWidget* parent);
    ~TInstallDBForm() override;

    // Shows the dialog; the name of the database it installed, or empty.
    std::string Execute();

    // Copies the file into a new database directory; raises on every failure.
    bool InstallFromFile(const QString& path);
    // Installs from the update script at address; failures come as notices.
    bool InstallFromInternet(const QString& address);

    void UpdateMessage(qd::TUpdateMessage notice, const qd::UpdateArgs& args);
    void UpdateProgress(int position, int maximum);

    // Closes the dialog unless a run is under way.
    void reject() override;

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
    bool mayClose() const;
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
    QPushButton* btnClose = nullptr;
    QStatusBar* sbarMain = nullptr;
    QLabel* statusPanels_[2] = {nullptr, nullptr};
    QProgressBar* pbarUpdateStatus = nullptr;

    TBackgroundRun run_;
};
