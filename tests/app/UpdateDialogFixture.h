// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of the update, install and feedback dialogs share: a
// program directory of their own, German date formats, the scripted prompt,
// a window to own the dialogs, the publisher's update service on 127.0.0.1
// (the server behind "quilldex-tool serve", whose answers a hook can bend),
// and a way to act inside a modal dialog.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "UpdateServer.h"
#include "common/Application.h"
#include "common/QtText.h"
#include "core/db/install/Paths.h"
#include "core/settings/Options.h"
#include "core/update/Routines.h"
#include "support/AppTestSupport.h"
#include "support/ScriptedPrompt.h"

namespace dialogtest {

using apptest::child;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

inline QString utf8(const char* text) { return QString::fromUtf8(text); }

// A database of `count` articles (ids 1..count), all with data.
inline std::string databaseManifest(const std::string& name, const std::string& url, const std::string& stand,
                                    int count = 3, int firstNewId = 0)
{
    std::string items;
    for (int id = 1; id <= count; ++id) {
        if (!items.empty()) items += ",";
        const bool isNew = firstNewId > 0 && id >= firstNewId;
        items += R"({"article": {"id": )" + std::to_string(id) + R"(, "title": "Artikel )" + std::to_string(id) +
                 R"(", "description": "Beschreibung )" + std::to_string(id) + R"(", "loaded": true, "date": ")" +
                 (isNew ? "2004-03-20T00:00:00" : "2004-02-01T12:00:00") + R"(", "body": "<p>Text )" +
                 std::to_string(id) + R"(</p>"}})";
    }
    return R"({"info": {"DBName": ")" + name + R"(", "UpdateURL": ")" + url + R"("}, "stand": ")" + stand +
           R"(", "categories": [{"category": {"name": "Alles", "items": [)" + items + "]}}]}";
}

// The database "Netz" of 20 articles as its publisher serves it from url.
inline std::string netz(const std::string& url) { return databaseManifest("Netz", url, "2004-04-01T00:00:00", 20); }

// Every file below dir with its digest ("/" for a directory).
inline std::map<std::string, std::string> tree(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? qd::FileMD5Hex(entry.path()) : "/";
    return files;
}

class Fixture {
public:
    Fixture()
    {
        qd::SetProgramDir(dir.path());
        qd::Optionen().Load(); // no file yet: every setting at its default
        qd::Optionen().SetFormats(qd::LocaleFormats("dd.MM.yyyy", ','));
        QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    }
    ~Fixture()
    {
        for (auto& server : servers) server->Stop();
    }

    void install(const std::string& name, const std::string& json) { qdtest::installDatabase(dir.path(), name, json); }
    void writeSettings(const std::string& ini)
    {
        qdtest::writeFile(dir.path() + "Optionen.ini", ini);
        qd::Optionen().Load();
    }

    // Starts a service publishing the manifest that makeJson builds for its
    // own address; returns it.
    qdtool::UpdateServer& serve(const std::function<std::string(const std::string& url)>& makeJson)
    {
        auto server = std::make_unique<qdtool::UpdateServer>(qd::parseManifest(makeJson("")));
        server->Start();
        server->Publish(qd::parseManifest(makeJson(server->UpdateURL())));
        servers.push_back(std::move(server));
        return *servers.back();
    }

    qdtest::TempDir dir;
    ScopedScriptedPrompt prompt;
    QWidget owner;
    std::vector<std::unique_ptr<qdtool::UpdateServer>> servers;
};

// Acts inside a modal dialog once it runs (from inside its exec), then
// closes it if the action left it open, so a failed check cannot leave the
// test hanging. The watch ends with this object.
class ModalWatch {
public:
    // The dialog of type Dialog that becomes the active modal window.
    template <class Dialog>
    static std::unique_ptr<ModalWatch> of(std::function<void(Dialog&)> act)
    {
        return std::unique_ptr<ModalWatch>(new ModalWatch([act](QWidget* modal) {
            auto* dialog = qobject_cast<Dialog*>(modal);
            if (!dialog) return false;
            act(*dialog);
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
            return true;
        }));
    }
    ~ModalWatch() { delete timer_; }
    bool ran() const { return *ran_; }

private:
    explicit ModalWatch(std::function<bool(QWidget*)> tryAct) : ran_(std::make_shared<bool>(false))
    {
        timer_ = new QTimer(qApp);
        timer_->setInterval(10);
        QObject::connect(timer_, &QTimer::timeout, timer_, [tryAct, ran = ran_, timer = timer_.data()] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || *ran) return;
            timer->stop();
            *ran = true;
            if (!tryAct(modal)) {
                *ran = false;
                timer->start();
            }
        });
        timer_->start();
    }
    std::shared_ptr<bool> ran_;
    QPointer<QTimer> timer_;
};

// Runs f from the event loop, as an event handler runs (an exception ends
// in the application's error box), and waits until it has returned.
inline void dispatch(const std::function<void()>& f, int timeoutMs = 60000)
{
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp,
        [done, f] {
            struct Done {
                bool& flag;
                ~Done() { flag = true; }
            } mark{*done};
            f();
        },
        Qt::QueuedConnection);
    apptest::waitUntil([done] { return *done; }, timeoutMs);
}

} // namespace dialogtest
