#include "AutomaticUpdateCheck.h"

#include <QEvent>
#include <QTimer>
#include <chrono>
#include <vector>

#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/update/QDUpdate.h"

namespace {

constexpr std::chrono::milliseconds kLongestWaitForPaint{3000};

} // namespace

bool TAutomaticUpdateCheck::IsDue(qd::TDateTime now, int32_t intervalDays, qd::TDateTime lastUpdate)
{
    return intervalDays > 0 && now > lastUpdate + intervalDays;
}

TAutomaticUpdateCheck::TAutomaticUpdateCheck(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("AutomaticUpdateCheck"));
    connect(&job_, &TJob::finished, this, &TAutomaticUpdateCheck::finish);
}

TAutomaticUpdateCheck::~TAutomaticUpdateCheck() = default;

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
        client->HTTP().SetCancel(&job_.CancelFlag());
        names_.push_back(name);
        clients_.push_back(std::move(client));
    }
    job_.Start([this](TJob::Context& context) {
        for (size_t i = 0; i < clients_.size() && !context.Cancelled(); ++i) {
            qd::TDateTime date = 0;
            std::string digest;
            try {
                if (clients_[i]->CheckForUpdates(date, digest)) found_.insert(names_[i]);
            } catch (const std::exception&) {
                // A database whose check fails has no update to offer.
            }
        }
    });
}

void TAutomaticUpdateCheck::finish()
{
    finished_ = true;
    if (OnFinished) OnFinished(found_);
}

// The meta-object code stays with its class.
#include "moc_AutomaticUpdateCheck.cpp"
