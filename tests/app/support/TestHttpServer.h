#pragma once
// A minimal HTTP/1.0 server on 127.0.0.1 (free port) serving fixed pages
// and redirects, for the browser tests: it also counts every connection,
// whether a request follows or not.
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    explicit TestHttpServer(QObject* parent = nullptr);

    // Serves body as text/html (UTF-8) under path ("/x.html").
    void setPage(const QByteArray& path, const QByteArray& body);
    // Answers path with "302 Found" to location.
    void setRedirect(const QByteArray& path, const QByteArray& location);
    QString url(const QString& path) const;
    // The paths requested so far, in order.
    QStringList requested;
    int connections = 0;

private:
    void onConnection();

    QTcpServer server_;
    QHash<QByteArray, QByteArray> pages_;
    QHash<QByteArray, QByteArray> redirects_;
};
