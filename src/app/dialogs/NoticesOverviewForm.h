// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog "Anmerkungen": every note of the open database, or of all
// installed ones, by article title, filtered by the notes' text as it is
// typed, exported as a text or HTML file. It reads the notes and writes no
// notes file; a double click hands the article to the window.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/db/store/NoticeOverview.h"
#include "dialogs/ToolDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TNoticesOverviewForm : public TToolDialog {
    Q_OBJECT
public:
    explicit TNoticesOverviewForm(QWidget* owner);

    // Lists the notes of dbName (all installed databases when it is empty or
    // the switch is on) and shows the dialog.
    int Execute(const std::string& dbName);
    // Collects the notes anew: of the open database or of all installed ones.
    void Load();
    // Writes the listed notes to path: HTML for ".htm"/".html", else text.
    // False (after the error box) when the file cannot be written.
    bool ExportTo(const QString& path);

    // Called on a double click with the article's database and id.
    std::function<void(const std::string& dbName, int32_t id)> OnShowArticle;

private:
    void ShowList();
    void btnExportClick();
    void lvNoticesDoubleClick();

    std::string openDB_;
    qd::TNoticeOverview overview_;
    std::vector<qd::TNoticeEntry> listed_;
    QCheckBox* cbAllDatabases = nullptr;
    QLineEdit* edFilter = nullptr;
    QTreeWidget* lvNotices = nullptr;
    QLabel* lblFailures = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;
};
