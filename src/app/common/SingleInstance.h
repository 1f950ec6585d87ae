// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One viewer window per user and program folder: a later start hands its
// file (or only the wish to be seen) to the running window through a local
// socket in the program folder, which only the user may enter.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket lies in programDir (with a trailing '/').
    explicit TSingleInstance(const std::string& programDir, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when a running window took the request: file, or an empty file
    // to be raised only. False when none runs.
    bool HandOver(const QString& file);
    // Takes the requests of later starts; false (and a warning) when the
    // socket cannot be set up: the program then runs on its own.
    bool Listen();

signals:
    // A later start asks for file (empty: only to be brought to the front).
    void Requested(const QString& file);

private:
    void acceptConnection();

    QString socketName_;
    std::unique_ptr<QLocalServer> server_;
};
