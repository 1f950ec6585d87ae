#pragma once
// What a composed page may load: what the viewer serves itself (its page
// and link schemes, which also serve the style sheet its head links) and
// data: images. Every other request, to other hosts above all, is blocked:
// it would tell that host who reads which article when. Readers of trusted
// databases may allow images and style sheets from elsewhere
// ("ExterneInhalteLaden"); scripts stay off either way.
#include <QWebEngineUrlRequestInterceptor>

class TRequestPolicy : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    // Whether a request of that type for url may go out.
    static bool allowed(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type, bool externalContent);
};
