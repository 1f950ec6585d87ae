#include "AutomaticUpdateCheck.h"

#include <QEvent>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/db/HeaderPart.h"
#include "core/db/Paths.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/update/QDUpdate.h"

namespace {

constexpr std::chrono::milliseconds kLongestWaitForPaint{3000};

} // namespace

// Everything the checking thread touches; it owns its share, so the check
// can outlive the window that started it.
struct TAutomaticUpdateCheck::State {
    std::mutex mutex;
    bool abandoned = false;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<qd::TQDUpdate>> clients;
};

bool TAutomaticUpdateCheck::IsDue(qd::TDateTime now, int32_t intervalDays, qd::TDateTime lastUpdate)
{
    return intervalDays > 0 && now > lastUpdate + intervalDays;
}

TAutomaticUpdateCheck::TAutomaticUpdateCheck(QObject* parent)
    : QObject(parent), state_(std::make_shared<State>())
{
    setObjectName(QStringLiteral("AutomaticUpdateCheck"));
}

TAutomaticUpdateCheck::~TAutomaticUpdateCheck()
{
    std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
}

void TAutomaticUpdateCheck::StartWhenShown(QWidget* window)
{
    window_ = window;
    window->installEventFilter(this);
    // A window that never paints (started minimised, say) gets its check anyway.
    QTimer::singleShot(kLongestWaitForPaint, this, &TAutomaticUpdateCheck::Start);
}

bool TAutomaticUpdateCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Paint) {
        window_->removeEventFilter(this);
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, &TAutomaticUpdateCheck::Start);
    }
    return QObject::eventFilter(watched, event);
}

void TAutomaticUpdateCheck::Start()
{
    if (started_) return;
    started_ = true;
    if (window_) window_->removeEventFilter(this);
    // The clients are made here, so the thread reads no file and no setting.
    std::vector<std::string> installed;
    qd::GetInstalledDatabases(installed, nullptr); // the database menu has reported mismatches already
    for (const std::string& name : installed) {
        const qd::TQDHeaderPart header(qd::ArticlesFile(name), false);
        if (!header.CheckDatabase(name) || header.Info.UpdateURL.empty()) continue;
        auto client = std::make_unique<qd::TQDUpdate>(name, qd::HttpSettingsFromOptions(qd::Optionen()));
        client->UpdateURL = header.Info.UpdateURL;
        state_->names.push_back(name);
        state_->clients.push_back(std::move(client));
    }
    std::thread([state = state_, receiver = this] {
        std::set<std::string> found;
        for (size_t i = 0; i < state->clients.size(); ++i) {
            {
                std::lock_guard lock(state->mutex);
                if (state->abandoned) return;
            }
            qd::TDateTime date = 0;
            std::string digest;
            try {
                if (state->clients[i]->CheckForUpdates(date, digest)) found.insert(state->names[i]);
            } catch (const std::exception&) {
                // A database whose check fails has no update to offer.
            }
        }
        // Posted under the lock: the receiver cannot go away meanwhile, and
        // once it is gone the event goes with it.
        std::lock_guard lock(state->mutex);
        if (state->abandoned) return;
        QMetaObject::invokeMethod(
            receiver, [receiver, found] { receiver->finish(found); }, Qt::QueuedConnection);
    }).detach();
}

void TAutomaticUpdateCheck::finish(const std::set<std::string>& withUpdates)
{
    finished_ = true;
    if (OnFinished) OnFinished(withUpdates);
}

// The meta-object code stays with its class.
#include "moc_AutomaticUpdateCheck.cpp"
