// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWebEngineProfile>

#include "common/Prompt.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/Exceptions.h"

namespace {

// The browser engine reads its flags when it first starts, after the
// application object exists; its error pages follow the language given here.
void setEngineLanguageGerman()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--lang=")) return;
    if (!flags.isEmpty()) flags.append(' ');
    flags.append("--lang=de");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QString& titleStorage()
{
    static QString title = QuilldexApplication::defaultTitle();
    return title;
}

} // namespace

QuilldexApplication::QuilldexApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The desktop finds the entry, and with it the icon, under this name
    // (the Wayland app id); every window shows the program's icon.
    setDesktopFileName(QStringLiteral("org.quilldex.Quilldex"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/quilldex/icon-%1.png").arg(size));
    setWindowIcon(icon);
    installGermanTranslations();
    setEngineLanguageGerman();
    QWebEngineProfile::defaultProfile()->setHttpAcceptLanguage(QStringLiteral("de-DE,de;q=0.9"));
}

void QuilldexApplication::installGermanTranslations()
{
    // The program speaks German whatever the user's locale: Qt's own dialogs
    // (printing, file choosers) too.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_de", "qtwebengine_de"}) {
        auto translator = std::make_unique<QTranslator>(this);
        if (translator->load(QString::fromLatin1(name), dir)) installTranslator(translator.release());
    }
}

bool QuilldexApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The last resort for an event handler that throws: slots end their
        // exceptions themselves (common/SlotGuard.h).
        showCaughtException();
    }
    return false;
}

void QuilldexApplication::setTitle(const QString& title) { titleStorage() = title; }

QString QuilldexApplication::title() { return titleStorage(); }

QString QuilldexApplication::defaultTitle() { return QStringLiteral("Quilldex Network"); }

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
