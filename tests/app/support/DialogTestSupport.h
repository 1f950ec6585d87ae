#pragma once
// Helpers of the dialog tests: acting on a modal dialog while its caller
// waits in exec(), catching the addresses handed to the desktop, and
// checking that a dialog's layout gives every control its room.
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "common/OpenLink.h"

class QDialog;
class QWidget;

namespace apptest {

// Runs action on the next modal dialog as soon as it shows, from the event
// loop the dialog runs. A dialog the action leaves open is closed with
// "cancel" afterwards, so that a failed check never hangs the test. The
// returned flag tells whether the action ran.
std::shared_ptr<bool> whenModal(std::function<void(QDialog*)> action, int timeoutMs = 15000);

// Fails the current test unless every visible control of widget's shown
// pages (every tab of its tab widgets) gets at least the size it needs and
// lies inside widget. what names the case in the message.
void verifyNothingClipped(QWidget* widget, const QString& what);

// Takes the desktop's part: every address handed to the desktop (through
// OpenLink's opener) while it lives is recorded instead of opened.
class UrlRecorder {
public:
    UrlRecorder();
    ~UrlRecorder();
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    QList<QUrl> opened;

private:
    DesktopOpener previous_;
};

} // namespace apptest
