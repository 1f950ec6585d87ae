// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/DarkPages.h"

#include <QColor>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

constexpr const char* kScriptName = "quilldex-dark-pages";

// Backgrounds of the publisher's boxes and tables go, so no light box with
// light text stays; links and marked hits keep colours of their own.
constexpr const char* kDarkStyle =
    "html,body{background-color:#1e1f22 !important;color:#dcdcdc !important}"
    "body *{background-color:transparent !important;color:inherit !important;border-color:#5a5a5a !important}"
    "a:link,a:link *{color:#8ab4f8 !important}"
    "a:visited,a:visited *{color:#c58af9 !important}"
    ".highlight,.highlight *{background-color:#ffd54f !important;color:#000000 !important}";

// Adds the style element at the end of the head (after every sheet of the
// page) or takes it away.
QString restyleScript(bool dark)
{
    return QStringLiteral("(function(dark){var id='%1';var s=document.getElementById(id);"
                          "if(!dark){if(s)s.remove();return;}"
                          "if(!s){s=document.createElement('style');s.id=id;s.textContent='%2';}"
                          "(document.head||document.documentElement).appendChild(s);})(%3);")
        .arg(kDarkStyleId, QString::fromLatin1(kDarkStyle), dark ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

void setDarkPages(QWebEngineProfile* profile, bool dark)
{
    QWebEngineScriptCollection* scripts = profile->scripts();
    for (const QWebEngineScript& old : scripts->find(QString::fromLatin1(kScriptName))) scripts->remove(old);
    if (!dark) return;
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kScriptName));
    script.setSourceCode(restyleScript(true));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    scripts->insert(script);
}

void restyleDarkPage(QWebEnginePage* page, bool dark)
{
    // The view's own background shows before a document is painted.
    page->setBackgroundColor(dark ? QColor(0x1e, 0x1f, 0x22) : QColor(Qt::white));
    page->runJavaScript(restyleScript(dark), QWebEngineScript::ApplicationWorld);
}
