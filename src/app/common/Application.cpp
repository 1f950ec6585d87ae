#include "common/Application.h"

#include "common/Prompt.h"
#include "common/QtText.h"
#include "core/Exceptions.h"

namespace {

QString& titleStorage()
{
    static QString title = QuilldexApplication::defaultTitle();
    return title;
}

} // namespace

QuilldexApplication::QuilldexApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuilldexApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The box itself must not throw out of the dispatch; if it does,
        // the message is lost but the program goes on.
        try {
            showCurrentException();
        } catch (...) {
            qWarning("Fehlermeldung konnte nicht angezeigt werden");
        }
    }
    return false;
}

void QuilldexApplication::setTitle(const QString& title)
{
    titleStorage() = title;
}

QString QuilldexApplication::title()
{
    return titleStorage();
}

QString QuilldexApplication::defaultTitle()
{
    return QStringLiteral("Quilldex Network");
}

void showException(const std::exception& e)
{
    if (dynamic_cast<const qd::EAbort*>(&e)) return;
    prompt().error(QuilldexApplication::title(), toQt(e.what()));
}

void showCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        prompt().error(QuilldexApplication::title(), QStringLiteral("Unbekannter Fehler"));
    }
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_Application.cpp"
