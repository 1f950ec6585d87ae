/*
 * Builds a tab of three captioned lists and fills them with an article's references, authors and
 * change history. One helper creates each list and watches its viewport, so that a resize
 * recalculates the column widths. Filling replaces the rows of all three lists and then picks the
 * tab's image by whether there is a row at all. Each reference row keeps the database name beside
 * its ID, so a double-click can report the target without the reader.
 */
#include "panes/InfoTab.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/ImageList.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "core/db/read/ArticlePart.h"
#include "core/settings/Options.h"

namespace {

// Constructing the item with the list as its parent appends it and makes the list its owner, so
// callers may ignore the result.
QTreeWidgetItem* addRow(QTreeWidget* list, const QStringList& texts)
{
    return new QTreeWidgetItem(list, texts);
}

} // namespace

InfoTab::InfoTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsInfos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    addList(pnVerweise, "pnVerweise", " Verweise auf andere Artikel:", lvVerweise, "lvVerweise",
            {QStringLiteral("ID"), QStringLiteral("Titel"), QStringLiteral("Beschreibung")});
    addList(pnAutoren, "pnAutoren", " Folgende Autoren haben an diesem Artikel mitgewirkt:", lvAutoren, "lvAutoren",
            {QStringLiteral("Name"), QStringLiteral("E-Mail"), QStringLiteral("Homepage")});
    addList(pnVerlauf, "pnVerlauf", " Folgende Aktualisierungen haben stattgefunden:", lvVerlauf, "lvVerlauf",
            {QStringLiteral("Datum"), QStringLiteral("Kommentar")});
    // The slot takes no arguments and reads the selected row instead of the item clicked.
    connect(lvVerweise, &QTreeWidget::itemDoubleClicked, this, &InfoTab::lvVerweiseDblClick);
}

// A bold caption panel above a list of the given columns.
void InfoTab::addList(QLabel*& panel, const char* panelName, const char* caption, QTreeWidget*& list,
                      const char* listName, const QStringList& columns)
{
    panel = named(new QLabel(QString::fromUtf8(caption), this), panelName);
    QFont bold = panel->font();
    bold.setBold(true);
    panel->setFont(bold);
    panel->setFixedHeight(25);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list = named(new QTreeWidget(this), listName);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    // Every second row grey ($E0E0E0), the others in the window colour.
    list->setAlternatingRowColors(true);
    QPalette shading = list->palette();
    shading.setColor(QPalette::AlternateBase, QColor(224, 224, 224));
    list->setPalette(shading);
    // The filter sits on the viewport, not the list, because the column widths are shares of the
    // viewport, which also shrinks when a vertical scroll bar appears.
    list->viewport()->installEventFilter(this);
    // The cast holds because the constructor installs a QVBoxLayout before its first call of this
    // helper.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(panel);
    // Equal stretch shares the height left by the fixed captions evenly among the three lists.
    layout->addWidget(list, 1);
}

bool InfoTab::eventFilter(QObject* watched, QEvent* event)
{
    // Column widths follow the client width of the lists.
    if (event->type() == QEvent::Resize) FitColumns();
    return QWidget::eventFilter(watched, event);
}

void InfoTab::FitColumns()
{
    // lvVerlauf is created last, so once it is set the other two lists exist as well.
    if (!lvVerlauf) return; // still being built
    auto setColumns = [](QTreeWidget* list, std::initializer_list<int> percents) {
        const int width = list->viewport()->width();
        int column = 0;
        // Whole-number division rounds down and the shares add up to 99, so the columns stay
        // within the viewport. With 10, 40 and 49 percent of 333 pixels they get 33, 133 and 163,
        // together 329.
        for (int percent : percents) list->setColumnWidth(column++, width * percent / 100);
    };
    setColumns(lvVerweise, {10, 40, 49});
    setColumns(lvAutoren, {30, 30, 39});
    setColumns(lvVerlauf, {20, 79});
}

void InfoTab::FillInfoLists(const qd::TQDArticlePart& reader, const std::string& dbName)
{
    const qd::LocaleFormats& formats = qd::Optionen().Formats();
    lvAutoren->clear();
    for (const qd::TAutorInfoEntry& author : reader.Autoren)
        addRow(lvAutoren, {toQt(author.Name), toQt(author.Mail), toQt(author.Homepage)});
    lvVerlauf->clear();
    for (const qd::TVerlaufEntry& change : reader.Verlauf)
        addRow(lvVerlauf, {toQt(formats.formatDate(change.Date)), toQt(change.Kommentar)});
    lvVerweise->clear();
    // Kept as raw bytes rather than converted text, so the name comes back from the row exactly as
    // it was passed in.
    const QByteArray db = QByteArray::fromStdString(dbName);
    for (const qd::TVerweisEntry& reference : reader.Verweise) {
        QTreeWidgetItem* item =
            addRow(lvVerweise, {QString::number(reference.ID), toQt(reference.Title), toQt(reference.Description)});
        item->setData(0, Qt::UserRole, db);
    }
    const bool any = lvAutoren->topLevelItemCount() + lvVerlauf->topLevelItemCount() +
                         lvVerweise->topLevelItemCount() > 0;
    SetTabImage(this, any ? ImageIndex::InfosFilled : ImageIndex::InfosEmpty);
}

void InfoTab::lvVerweiseDblClick()
{
    const QList<QTreeWidgetItem*> selected = lvVerweise->selectedItems();
    if (selected.isEmpty()) return;
    const QTreeWidgetItem* item = selected.front();
    // The ID is read back from the text of column 0, so that column must keep the plain number
    // FillInfoLists() wrote: 1234 is stored as "1234" and parsed to 1234 again.
    emit referenceChosen(item->data(0, Qt::UserRole).toByteArray().toStdString(), item->text(0).toInt());
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_InfoTab.cpp"
