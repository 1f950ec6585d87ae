#pragma once
// The check for updates at start-up. The installed databases' update
// addresses are asked in a job beside the window, so the main window shows its
// start database at once and stays usable: an address where nothing answers,
// or a server that never answers, costs the user no visible wait.
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/text/DateTime.h"
#include "core/update/QDUpdate.h"
#include "work/Job.h"

class TAutomaticUpdateCheck : public QObject {
    Q_OBJECT
public:
    // Due when the interval (days) is above 0 and now lies after the last
    // update plus the interval; exactly at that moment it is not due yet.
    static bool IsDue(qd::TDateTime now, int32_t intervalDays, qd::TDateTime lastUpdate);

    explicit TAutomaticUpdateCheck(QObject* parent);
    // A check still waiting for an answer is cancelled and waited for
    // (about a second at most); nothing of it reaches the program any more.
    ~TAutomaticUpdateCheck() override;

    // Reads the installed databases and starts asking their addresses.
    void Start();
    // Starts once window has painted itself for the first time (or after a
    // while if it does not), so that nothing of the check comes before it.
    void StartWhenShown(QWidget* window);
    bool Finished() const { return finished_; }

    // On the user interface thread, once every address has answered or
    // failed: the databases that have an update.
    std::function<void(const std::set<std::string>& withUpdates)> OnFinished;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    std::vector<std::string> names_;
    std::vector<std::unique_ptr<qd::TQDUpdate>> clients_;
    std::set<std::string> found_; // written by the job until it has finished
    QWidget* window_ = nullptr;
    bool started_ = false;
    bool finished_ = false;
    TJob job_; // last: destroyed first, so its work never outlives the clients
};
