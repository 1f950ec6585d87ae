#pragma once
// "Datenbankdatei aktualisieren...": replaces the open database with a newer
// copy of it that the user has as a file. The checks and the copy are the
// core's; this asks for the file and the confirmation, copies beside the
// window and reports.
#include <QObject>
#include <QString>
#include <string>

#include "common/OpenDialogSettings.h"
#include "work/Job.h"

class TDatabaseFileUpdate : public QObject {
    Q_OBJECT
public:
    explicit TDatabaseFileUpdate(QObject* parent);

    // Asks for the file and the confirmation for the open database and
    // starts the copy; false when nothing was started. Failures of the
    // checks raise with the user's message and change nothing.
    bool Start(const std::string& currentDB, const TOpenDialogSettings& openDialog);
    bool Running() const { return job_.Running(); }

signals:
    // The installed file was replaced (the caller opens the database again).
    void replaced();

private:
    void copyFinished();

    std::string database_;
    QString newStand_;
    TJob job_; // last: destroyed first, so the copy never outlives what it uses
};
