#pragma once
// "Feedback an den Herausgeber senden": a short remark on one article,
// posted with the article's id and date to the database's update script.
#include <memory>
#include <optional>
#include <string>

#include "core/db/tree/NodeObj.h"
#include "core/update/HttpClient.h"
#include "dialogs/ToolDialog.h"
#include "work/Job.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFeedbackForm : public TToolDialog {
    Q_OBJECT
public:
    // The most characters a remark may have (a line break counts as the two
    // characters it is sent as).
    static constexpr int kMaxFeedbackLength = 4096;

    explicit TFeedbackForm(QWidget* parent);
    ~TFeedbackForm() override;

    // Shows the article and takes the remark. After a failed send the dialog
    // stays open with the remark; a successful send closes it.
    void Execute(const std::string& dbName, const qd::TNodeObj& article);

    // Closes the dialog unless a send is under way ("Abbrechen" ends that).
    void reject() override;
    // Whether a send is under way (the remark and "Senden" are locked meanwhile).
    bool Running() const { return job_.Running(); }

    std::string FeedbackDB;

private:
    void createControls();
    void FormCreate();
    void memFeedbackChange();
    void btnSendClick();
    void sendFinished();
    void setRunning(bool running);
    // The remark as it is sent: Windows-1252, line breaks as CR LF.
    std::string remark() const;
    bool mayClose() const;
    void closeEvent(QCloseEvent* event) override;

    QLabel* Label1 = nullptr;
    QLabel* lblID = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lblBeschreibung = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* memFeedback = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    std::unique_ptr<qd::THttpClient> IdHTTP1;

    qd::TDateTime articleDate_ = 0;
    // What the send brought back, read once it has finished.
    std::string answer_;
    std::optional<std::string> failure_;
    TJob job_; // last: destroyed first, so its work never outlives the client
};
