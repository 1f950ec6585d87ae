/*
 * Answers each connection from the tables of redirects and pages, then closes it. All of it runs
 * in slots on the event loop, so a test must process events while it waits for a reply. The tables
 * are read when a request arrives, so entries may be added after the server has started.
 */
#include "support/TestHttpServer.h"

#include <QTcpSocket>

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
    // Port 0 lets the system choose a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
}

void TestHttpServer::setPage(const QByteArray& path, const QByteArray& body)
{
    pages_.insert(path, body);
}

void TestHttpServer::setRedirect(const QByteArray& path, const QByteArray& location)
{
    redirects_.insert(path, location);
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void TestHttpServer::onConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        // One buffer per connection, kept alive by the lambda, because a request head may arrive
        // in several pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n")) return;
            // "GET /a.html HTTP/1.1" splits into three parts, of which the second is the path,
            // query included.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QByteArray path = requestLine.size() > 1 ? requestLine[1] : QByteArray("/");
            requested << QString::fromLatin1(path);
            // A redirect wins over a page set for the same path.
            if (redirects_.contains(path)) {
                socket->write("HTTP/1.0 302 Found\r\nLocation: " + redirects_.value(path) +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const auto it = pages_.constFind(path);
            const QByteArray body = it == pages_.constEnd() ? QByteArray("nicht gefunden") : *it;
            const QByteArray status = it == pages_.constEnd() ? "404 Not Found" : "200 OK";
            socket->write("HTTP/1.0 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
}
