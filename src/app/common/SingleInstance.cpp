// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {

// Limits each single wait, not the whole exchange, so HandOver can block for longer than this in
// total.
constexpr int kWaitMs = 3000;
// A request is one line, "open " plus the path in UTF-8; the answer is kAccepted.
const QByteArray kOpen = QByteArrayLiteral("open ");
const QByteArray kAccepted = QByteArrayLiteral("ok\n");

} // namespace

// The name is derived from the program directory, so copies in different directories do not answer
// each other.
TSingleInstance::TSingleInstance(const std::string& programDir, QObject* parent)
    : QObject(parent), socketName_(QString::fromStdString(programDir) + QStringLiteral(".quilldex-fenster"))
{
}

TSingleInstance::~TSingleInstance() = default;

// Uses blocking waits and therefore needs no running event loop. False means that no window
// confirmed the request.
bool TSingleInstance::HandOver(const QString& file)
{
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kOpen + file.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kWaitMs)) return false;
    // The answer tells a window that took the request from a dead one.
    while (socket.bytesAvailable() < kAccepted.size())
        if (!socket.waitForReadyRead(kWaitMs)) return false;
    return socket.read(kAccepted.size()) == kAccepted;
}

// Call it only after HandOver has failed, because the second attempt removes the existing socket
// name.
bool TSingleInstance::Listen()
{
    server_ = std::make_unique<QLocalServer>();
    // Access options take effect only if set before listen.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &TSingleInstance::acceptConnection);
    if (server_->listen(socketName_)) return true;
    // A socket left behind by a window that died: nobody answered on it.
    QLocalServer::removeServer(socketName_);
    if (server_->listen(socketName_)) return true;
    qWarning("Quilldex: %s", qPrintable(server_->errorString()));
    return false;
}

void TSingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Data can arrive in pieces; an incomplete line stays buffered until the next
            // readyRead, up to 16 KiB.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > qint64{16} * 1024) socket->abort(); // no path is that long
                return;
            }
            const QByteArray line = socket->readLine().chopped(1);
            if (!line.startsWith(kOpen)) {
                socket->abort();
                return;
            }
            // The answer goes out before the signal, because a slot may keep a dialog open for
            // longer than the sender waits.
            socket->write(kAccepted);
            socket->flush();
            emit Requested(QString::fromUtf8(line.mid(kOpen.size())));
        });
    }
}
