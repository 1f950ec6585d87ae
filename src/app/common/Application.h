// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: one place that catches every exception leaving an
// event handler and shows it in the error box captioned with the title.
#include <QApplication>
#include <QString>
#include <exception>
#include <memory>

class QuilldexApplication : public QApplication {
    Q_OBJECT
public:
    QuilldexApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // "Quilldex Network", or "Quilldex Network - [DB]" while a database is open.
    static void setTitle(const QString& title);
    static QString title();
    static QString defaultTitle();

private:
    void installGermanTranslations();
};

// Shows an exception the way the dispatch does: qd::EAbort silently, every
// other one in the error box captioned with the application title.
void showException(const std::exception& e);
// Same for the exception in flight (call from a catch block); unknown
// exception types get a generic message.
void showCurrentException();
