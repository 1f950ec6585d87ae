// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tab "Informationen" (tsInfos): the references (lvVerweise), authors
// (lvAutoren) and change history (lvVerlauf) of the article shown.
#include <QWidget>
#include <string>

class QLabel;
class QTreeWidget;

namespace qd {
class TQDArticlePart;
}

class InfoTab : public QWidget {
    Q_OBJECT
public:
    explicit InfoTab(QWidget* parent);

    // Fills the lists from the reader's article of the database dbName; the
    // tab's image tells whether any list has entries.
    void FillInfoLists(const qd::TQDArticlePart& reader, const std::string& dbName);
    // Column widths from the width of each list.
    void FitColumns();

signals:
    // A reference was chosen: the article id of the database dbName.
    void referenceChosen(const std::string& dbName, int32_t id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void lvVerweiseDblClick();

private:
    void addList(QLabel*& panel, const char* panelName, const char* caption, QTreeWidget*& list, const char* listName,
                 const QStringList& columns);

    QLabel* pnVerweise = nullptr;
    QTreeWidget* lvVerweise = nullptr;
    QLabel* pnAutoren = nullptr;
    QTreeWidget* lvAutoren = nullptr;
    QLabel* pnVerlauf = nullptr;
    QTreeWidget* lvVerlauf = nullptr;
};
