#pragma once
// A minimal HTTP/1.0 server on 127.0.0.1 (free port) serving fixed pages,
// for the browser tests' external links.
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
    QString url(const QString& path) const;
    // The paths requested so far, in order.
    QStringList requested;

private:
    void onConnection();

    QTcpServer server_;
    QHash<QByteArray, QByteArray> pages_;
};
