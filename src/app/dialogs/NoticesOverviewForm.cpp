// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/NoticesOverviewForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/Application.h"
#include "common/InstalledDatabases.h"
#include "common/Named.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "core/settings/Options.h"

namespace {

constexpr int kIndexRole = Qt::UserRole;

bool isHtmlPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
}

} // namespace

TNoticesOverviewForm::TNoticesOverviewForm(QWidget* owner)
    : TToolDialog(owner, QStringLiteral("Anmerkungen"), QSize(620, 400))
{
    setObjectName(QStringLiteral("NoticesOverviewForm"));
    setSizeGripEnabled(true);
    cbAllDatabases = named(new QCheckBox(QStringLiteral("Alle installierten Datenbanken")), "cbAllDatabases");
    edFilter = named(new QLineEdit, "edFilter");
    edFilter->setPlaceholderText(QStringLiteral("Text der Anmerkungen"));
    edFilter->setClearButtonEnabled(true);
    lvNotices = named(new QTreeWidget, "lvNotices");
    lvNotices->setColumnCount(3);
    lvNotices->setHeaderLabels({QStringLiteral("Artikel"), QStringLiteral("Datenbank"), QStringLiteral("Anmerkung")});
    lvNotices->setRootIsDecorated(false);
    lvNotices->setUniformRowHeights(true);
    lvNotices->header()->setStretchLastSection(true);
    lvNotices->setColumnWidth(0, 200);
    lvNotices->setColumnWidth(1, 120);
    lblFailures = named(new QLabel, "lblFailures");
    lblFailures->setWordWrap(true);
    lblFailures->setTextFormat(Qt::PlainText);
    lblFailures->setVisible(false);
    btnExport = named(new QPushButton(QStringLiteral("Exportieren...")), "btnExport");
    btnClose = named(new QPushButton(QString::fromUtf8("Schließen")), "btnClose");
    for (QPushButton* button : {btnExport, btnClose}) button->setAutoDefault(false);

    auto* filter = new QHBoxLayout;
    filter->addWidget(named(new QLabel(QStringLiteral("Suchen:")), "lblFilter"));
    filter->addWidget(edFilter, 1);
    filter->addWidget(cbAllDatabases);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnExport);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(lvNotices, 1);
    layout->addWidget(lblFailures);
    layout->addLayout(buttons);

    connect(cbAllDatabases, &QCheckBox::toggled, this, [this] { Load(); });
    connect(edFilter, &QLineEdit::textChanged, this, [this] { ShowList(); });
    connect(lvNotices, &QTreeWidget::itemActivated, this, [this] { lvNoticesDoubleClick(); });
    connect(btnExport, &QPushButton::clicked, this, &TNoticesOverviewForm::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

int TNoticesOverviewForm::Execute(const std::string& dbName)
{
    openDB_ = dbName;
    cbAllDatabases->setEnabled(!dbName.empty());
    if (dbName.empty()) cbAllDatabases->setChecked(true); // loads
    else Load();
    edFilter->setFocus();
    return exec();
}

void TNoticesOverviewForm::Load()
{
    overview_ =
        qd::CollectNotices(cbAllDatabases->isChecked() ? InstalledDatabases() : std::vector<std::string>{openDB_});
    QStringList failures;
    for (const qd::TNoticeFailure& failure : overview_.Failures) failures << toQt(failure.Message);
    lblFailures->setText(failures.join(QLatin1Char('\n')));
    lblFailures->setVisible(!failures.isEmpty());
    lvNotices->setColumnHidden(1, !cbAllDatabases->isChecked());
    ShowList();
}

void TNoticesOverviewForm::ShowList()
{
    listed_ = qd::FilterNotices(overview_.Entries, fromQt(edFilter->text()));
    lvNotices->clear();
    QList<QTreeWidgetItem*> rows;
    for (size_t i = 0; i < listed_.size(); ++i) {
        const qd::TNoticeEntry& entry = listed_[i];
        auto* row = new QTreeWidgetItem({toQt(entry.Title), toQt(entry.DBName), toQt(entry.FirstLine())});
        row->setData(0, kIndexRole, static_cast<qulonglong>(i));
        rows << row;
    }
    lvNotices->addTopLevelItems(rows);
    if (!rows.isEmpty()) lvNotices->setCurrentItem(rows.front());
    btnExport->setEnabled(!listed_.empty());
}

bool TNoticesOverviewForm::ExportTo(const QString& path)
{
    const qd::LocaleFormats& formats = qd::Optionen().Formats();
    const std::string bytes = isHtmlPath(path) ? qd::NoticesAsHtml(overview_, listed_, formats)
                                               : qd::NoticesAsText(overview_, listed_, formats);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
        file.commit())
        return true;
    prompt().error(
        QuilldexApplication::title(),
        QStringLiteral("Die Anmerkungen konnten nicht in \"%1\" gespeichert werden: %2").arg(path, file.errorString()));
    return false;
}

void TNoticesOverviewForm::btnExportClick()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Anmerkungen exportieren"), QStringLiteral("Anmerkungen.txt"),
                                     QStringLiteral("Textdatei (*.txt);;HTML-Datei (*.html)"));
    if (!path.isEmpty()) ExportTo(path);
}

void TNoticesOverviewForm::lvNoticesDoubleClick()
{
    const QTreeWidgetItem* row = lvNotices->currentItem();
    if (!row || !OnShowArticle) return;
    const auto index = row->data(0, kIndexRole).toULongLong();
    if (index >= listed_.size()) return;
    const qd::TNoticeEntry entry = listed_[index]; // the call may reload the list
    OnShowArticle(entry.DBName, entry.ArticleID);
}
