#include "dialogs/FavManagerForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "common/Application.h"
#include "common/InstalledDatabases.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "core/db/store/Favorites.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"
#include "core/db/format/Records.h"
#include "core/text/Cp1252.h"

namespace {

constexpr int kIdRole = Qt::UserRole;

} // namespace

TFavManagerForm::TFavManagerForm(QWidget* owner)
    : TToolDialog(owner, QStringLiteral("Favoriten verwalten"), QSize(354, 240))
{
    setObjectName(QStringLiteral("FavManagerForm"));
    cbDBs = named(new QComboBox, "cbDBs");
    cbDBs->setEditable(false);
    lbFavorites = named(new QListWidget, "lbFavorites");
    lbFavorites->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SpeedButton1 = named(new QToolButton, "SpeedButton1");
    SpeedButton1->setIcon(QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_ArrowUp)));
    SpeedButton1->setToolTip(QStringLiteral("Nach oben"));
    SpeedButton2 = named(new QToolButton, "SpeedButton2");
    SpeedButton2->setIcon(QIcon::fromTheme(QStringLiteral("go-down"), style()->standardIcon(QStyle::SP_ArrowDown)));
    SpeedButton2->setToolTip(QStringLiteral("Nach unten"));
    btnOK = named(new QPushButton(QString::fromUtf8("Übernehmen")), "btnOK");
    btnDelete = named(new QPushButton(QString::fromUtf8("Markiertere Einträge löschen")), "btnDelete");
    btnDelete->setEnabled(false);
    btnClose = named(new QPushButton(QString::fromUtf8("Schließen")), "btnClose");
    for (QPushButton* button : {btnOK, btnDelete, btnClose}) button->setAutoDefault(false);

    auto* database = new QHBoxLayout;
    database->addWidget(named(new QLabel(QStringLiteral("Datenbankname:")), "lblDBName"));
    database->addWidget(cbDBs, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(SpeedButton1);
    moves->addWidget(SpeedButton2);
    moves->addStretch(1);
    auto* list = new QHBoxLayout;
    list->addWidget(lbFavorites, 1);
    list->addLayout(moves);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(database);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);

    connect(cbDBs, &QComboBox::currentIndexChanged, this, [this] { cbDBsChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TFavManagerForm::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFavManagerForm::SpeedButton2Click);
    connect(btnDelete, &QPushButton::clicked, this, &TFavManagerForm::btnDeleteClick);
    connect(lbFavorites, &QListWidget::itemSelectionChanged, this, &TFavManagerForm::lbFavoritesClick);
    connect(btnOK, &QPushButton::clicked, this, &TFavManagerForm::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

int TFavManagerForm::Execute(const std::string& dbName)
{
    // Execute loads the preselected database itself, so that a failure
    // reaches the caller before the dialog is shown.
    QSignalBlocker quiet(cbDBs);
    cbDBs->clear();
    for (const std::string& name : InstalledDatabases()) cbDBs->addItem(toQt(name), QByteArray::fromStdString(name));
    cbDBs->setCurrentIndex(-1);
    if (!dbName.empty()) {
        for (int i = 0; i < cbDBs->count(); ++i) {
            if (qd::ansiSameText(cbDBs->itemData(i).toByteArray().toStdString(), dbName)) {
                cbDBs->setCurrentIndex(i);
                LoadFavorites();
                break;
            }
        }
    }
    quiet.unblock();
    return exec();
}

std::string TFavManagerForm::ChosenDB() const
{
    const int index = cbDBs->currentIndex();
    return index < 0 ? std::string() : cbDBs->itemData(index).toByteArray().toStdString();
}

void TFavManagerForm::LoadFavorites()
{
    const std::string name = ChosenDB();
    if (name.empty()) return;
    // Read everything before the list changes, so that a failure leaves
    // nothing half filled.
    std::vector<std::pair<QString, int32_t>> entries;
    {
        qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
        const qd::TQDFavorites favorites(name);
        for (const std::string& item : favorites.Items()) {
            const auto id = static_cast<int32_t>(std::stol(item));
            qd::TArticleHeader record = header.GetArticleHeader(id).value_or(qd::TArticleHeader{});
            record.ID = id;
            // A damaged database may lack the record the index points to:
            // the entry keeps its id and shows it in place of the title.
            QString title = toQt(record.Title);
            if (title.isEmpty()) title = QStringLiteral("(ID %1)").arg(id);
            entries.emplace_back(title, id);
        }
    }
    lbFavorites->clear();
    for (const auto& [title, id] : entries) {
        auto* entry = new QListWidgetItem(title, lbFavorites);
        entry->setData(kIdRole, id);
    }
    btnDelete->setEnabled(false);
}

void TFavManagerForm::cbDBsChange()
{
    // A list that could not be read must not be written back empty: the
    // error is shown and the dialog ends.
    try {
        LoadFavorites();
    } catch (...) {
        lbFavorites->clear();
        showCurrentException();
        reject();
    }
}

void TFavManagerForm::MoveFocused(int step)
{
    const int row = lbFavorites->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= lbFavorites->count()) return;
    // The selection follows the entry, so that it can be moved on.
    QListWidgetItem* entry = lbFavorites->takeItem(row);
    lbFavorites->insertItem(target, entry);
    lbFavorites->setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
}

void TFavManagerForm::SpeedButton1Click()
{
    MoveFocused(-1);
}

void TFavManagerForm::SpeedButton2Click()
{
    MoveFocused(+1);
}

void TFavManagerForm::btnDeleteClick()
{
    // From the last entry to the first, so that a removal does not shift the
    // entries still to be looked at.
    for (int row = lbFavorites->count() - 1; row >= 0; --row)
        if (lbFavorites->item(row)->isSelected()) delete lbFavorites->takeItem(row);
    btnDelete->setEnabled(false);
}

void TFavManagerForm::lbFavoritesClick()
{
    btnDelete->setEnabled(!lbFavorites->selectedItems().isEmpty());
}

void TFavManagerForm::btnOKClick()
{
    const std::string name = ChosenDB();
    if (name.empty()) return;
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(lbFavorites->count()));
    for (int row = 0; row < lbFavorites->count(); ++row) ids.push_back(lbFavorites->item(row)->data(kIdRole).toInt());
    // The whole list replaces the stored one in one step; a failure leaves
    // the stored list as it was and reaches the error box.
    qd::TQDFavorites favorites(name);
    favorites.Rewrite(ids);
}

// The meta-object code stays with its class.
#include "moc_FavManagerForm.cpp"
