// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateForm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "common/Application.h"
#include "common/InstalledDatabases.h"
#include "common/Named.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/update/DatabaseFile.h"
#include "core/update/UpdateLog.h"
#include "widgets/DialogParts.h"
#include "widgets/LogListBox.h"
#include "widgets/StatusPanels.h"
#include "work/UpdateReporting.h"

using dialogs::layOutAboveStatusBar;
using dialogs::utf8;

namespace {

// Lets the user tick installed databases, then checks and updates them one after another while two
// logs show the progress. fill() builds the list, and a start moves the ticked rows into
// rowsToUpdate_, from which nextDatabase() takes them. For each one startCheck() runs a first job,
// checkFinished() asks the user and starts a second, and endDatabase() cleans up and returns to
// nextDatabase(), which also closes the run. The jobs leave their results in members such as
// hasUpdate_, digest_ and added_, which the window reads once the job has finished. Cancelling
// sets a flag that stops this chain at its next step.
constexpr int kNameRole = Qt::UserRole + 1;      // the database name as stored (Windows-1252)
constexpr int kNoAddressRole = Qt::UserRole + 2; // the row's database has no update address
constexpr int kCheckedRole = Qt::UserRole + 3;   // the check state the dialog last counted

std::string nameOf(const QListWidgetItem* item) { return item->data(kNameRole).toByteArray().toStdString(); }

QString confirmUpdateText(const std::string& name, qd::TDateTime date)
{
    return utf8("Für die Datenbank '%1' sind neue Updates vom %2 verfügbar. Möchten Sie Ihre Datenbank nun "
                "aktualisieren?")
        .arg(toQt(name), toQt(qd::Optionen().Formats().formatDateTime(date)));
}

} // namespace

TUpdateForm::TUpdateForm(QWidget* parent)
    : TToolDialog(parent, QStringLiteral("Datenbanken aktualisieren"), QSize(624, 310))
{
    setObjectName(QStringLiteral("UpdateForm"));
    createControls();
}

// Going away during a run: it is cancelled, and what it had written goes
// with it.
TUpdateForm::~TUpdateForm()
{
    // The job's code uses update_ and this object, so it must have ended before anything is torn
    // down. leftovers_ was built on *update_ and is released while that still exists.
    job_.CancelAndWait();
    leftovers_.reset();
}

QIcon TUpdateForm::NoAddressImage()
{
    QPixmap cross(16, 16);
    // A new pixmap has undefined content, so it is cleared before the cross is painted.
    cross.fill(Qt::transparent);
    QPainter painter(&cross);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(220, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(4, 4, 11, 11);
    painter.drawLine(11, 4, 4, 11);
    return QIcon(cross);
}

void TUpdateForm::createControls()
{
    Label1 = named(new QLabel(utf8("Wählen Sie die zu aktualisierenden Datenbanken:"), this), "Label1");
    Label1->setWordWrap(true);
    clbDBs = named(new QListWidget(this), "clbDBs");
    clbDBs->setIconSize(QSize(16, 16));
    clbDBs->setUniformItemSizes(true);
    cbLoadArticlesDirectly =
        named(new QCheckBox(QStringLiteral("Neue Artikel sofort laden"), this), "cbLoadArticlesDirectly");

    Label2 = named(new QLabel(QStringLiteral("Aktualisierungs-Protokolle:"), this), "Label2");
    pcLog = named(new QTabWidget(this), "pcLog");
    tsLogGesamt = named(new QWidget(pcLog), "tsLogGesamt");
    tsLogError = named(new QWidget(pcLog), "tsLogError");
    lbLog = named(new TLogListBox(tsLogGesamt), "lbLog");
    lbLogError = named(new TLogListBox(tsLogError), "lbLogError");
    for (const auto& [tab, boundLog] : {std::pair{tsLogGesamt, lbLog}, std::pair{tsLogError, lbLogError}}) {
        TLogListBox* log = boundLog; // clang before 16 cannot capture a structured binding
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(log);
        // Both logs share one menu, so the handler passes on which of them was clicked.
        connect(log, &QWidget::customContextMenuRequested, this,
                guarded([this, log](const QPoint& position) { pmmLogPopup(log, position); }));
    }
    pcLog->addTab(tsLogGesamt, QStringLiteral("Gesamtes Protokoll"));
    pcLog->addTab(tsLogError, QStringLiteral("Fehlerprotokoll"));
    // The error log is tab 1 because it is added second. UpdateMessage() and btnClearLogClick()
    // show and hide it by that number, so the order of the two addTab() calls matters.
    pcLog->setTabVisible(1, false);

    pmmLog = named(new QMenu(this), "pmmLog");
    miCopyToClipBoard =
        named(pmmLog->addAction(QStringLiteral("Kopiere komplettes Protokoll in Zwischenablage")), "miCopyToClipBoard");
    miCopyEntryToClipboard = named(pmmLog->addAction(QStringLiteral("Kopiere Protokolleintrag in Zwischenablage")),
                                   "miCopyEntryToClipboard");

    btnSearchForUpdates =
        named(new QPushButton(QStringLiteral("Datenbanken aktualisieren"), this), "btnSearchForUpdates");
    btnSearchForUpdates->setDefault(true);
    // fill() enables this once it knows whether a row is ticked.
    btnSearchForUpdates->setEnabled(false);
    btnClearLog = named(new QPushButton(utf8("Lösche Protokoll"), this), "btnClearLog");
    btnClearLog->setEnabled(false);
    btnCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "btnCancel");
    btnCancel->setEnabled(false);
    btnClose = named(new QPushButton(utf8("Schließen"), this), "btnClose");

    sbarStatus = new StatusPanels("sbarStatus", {80, 200, 200}, 0, this);
    sbarStatus->setSizeGripEnabled(false);

    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(clbDBs, 1);
    left->addWidget(cbLoadArticlesDirectly);
    auto* right = new QVBoxLayout;
    right->addWidget(Label2);
    right->addWidget(pcLog, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(right, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearchForUpdates);
    buttons->addWidget(btnClearLog);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 4);
    content->addLayout(lists, 1);
    content->addLayout(buttons);
    layOutAboveStatusBar(this, content, sbarStatus);

    connect(btnSearchForUpdates, &QPushButton::clicked, this, guarded(this, &TUpdateForm::btnSearchForUpdatesClick));
    connect(btnClearLog, &QPushButton::clicked, this, guarded(this, &TUpdateForm::btnClearLogClick));
    connect(btnCancel, &QPushButton::clicked, this, guarded(this, &TUpdateForm::btnCancelClick));
    // Progress is connected once for all jobs, whereas the finished signal is connected anew for
    // each job, as its handler differs.
    connect(&job_, &TJob::progressed, this, guarded(this, &TUpdateForm::UpdateProgress));
    connect(btnClose, &QPushButton::clicked, this, &TUpdateForm::reject);
    connect(clbDBs, &QListWidget::itemClicked, this, guarded(this, &TUpdateForm::clbDBsClick));
    // itemChanged comes for every change of a row, not just its tick; clbDBsClickCheck() sorts out
    // the others.
    connect(clbDBs, &QListWidget::itemChanged, this, guarded(this, &TUpdateForm::clbDBsClickCheck));
    connect(miCopyToClipBoard, &QAction::triggered, this, guarded(this, &TUpdateForm::miCopyToClipBoardClick));
    connect(miCopyEntryToClipboard, &QAction::triggered, this,
            guarded(this, &TUpdateForm::miCopyEntryToClipboardClick));
}

// ---------------------------------------------------------------------------
// Execute

bool TUpdateForm::Execute()
{
    fill(false, nullptr);
    return showAndSave(false);
}

// Ticks just the databases named in withUpdates, and shows no dialog when that leaves none ticked.
// With A and B installed and the set holding A and C, A alone can be ticked; C has no row and is
// ignored.
bool TUpdateForm::ExecuteAutomatic(const std::set<std::string>& withUpdates)
{
    fill(true, &withUpdates);
    return showAndSave(true);
}

// Rebuilds the list and chooses the rows that start ticked: outside automatic mode, those with a
// valid header and an update address; in automatic mode, those that are also in withUpdates. A
// null set in automatic mode ticks nothing.
void TUpdateForm::fill(bool automatic, const std::set<std::string>* withUpdates)
{
    cbLoadArticlesDirectly->setChecked(qd::Optionen().LoadArticlesDirectly());
    const std::vector<std::string> names = InstalledDatabases();
    // setRowChecked() does its own counting. Without the blocker its change of the tick would also
    // reach clbDBsClickCheck(), and one ticked row would count as two.
    const QSignalBlocker quiet(clbDBs);
    clbDBs->clear();
    CheckedCount = 0;
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(toQt(name), clbDBs);
        item->setData(kNameRole, QByteArray::fromStdString(name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // An empty icon of the same size keeps the names in line with those of rows that carry the
        // cross.
        item->setIcon(QIcon(blank));
        setRowChecked(item, false);
        const qd::TQDHeaderPart header(qd::ArticlesFile(name), false);
        // Such a row stays in the list unticked. The user can still tick it, but startCheck() then
        // passes over it.
        if (!header.CheckDatabase(name)) continue;
        if (header.Info.UpdateURL.empty()) {
            // A row without an address starts unticked; when the user ticks it, startCheck() asks
            // for the address.
            item->setData(kNoAddressRole, true);
            item->setIcon(NoAddressImage());
        } else if (!automatic || (withUpdates && withUpdates->count(name))) {
            setRowChecked(item, true);
        }
    }
    btnSearchForUpdates->setEnabled(CheckedCount > 0);
}

bool TUpdateForm::showAndSave(bool automatic)
{
    // An automatic call with nothing ticked skips the dialog, but the settings are saved all the
    // same.
    if (CheckedCount > 0 || !automatic) exec();
    qd::Optionen().Save();
    return ArticlesAdded;
}

// Sets the tick together with the remembered state, so that clbDBsClickCheck() sees no difference
// later. It can only raise CheckedCount, so it suits new rows after the count was set to 0, not
// the unticking of a counted row.
void TUpdateForm::setRowChecked(QListWidgetItem* item, bool checked)
{
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(kCheckedRole, checked);
    if (checked) ++CheckedCount;
}

bool TUpdateForm::RowHasNoAddress(int row) const
{
    const QListWidgetItem* item = clbDBs->item(row);
    // A row where the role was never set gives an invalid QVariant, which reads as false.
    return item && item->data(kNoAddressRole).toBool();
}

// ---------------------------------------------------------------------------
// The run

void TUpdateForm::btnSearchForUpdatesClick()
{
    if (running_) return;
    // Row numbers are enough here: the list is disabled during the run, and fill(), which rebuilds
    // it, is called before the dialog is shown.
    rowsToUpdate_.clear();
    for (int row = 0; row < clbDBs->count(); ++row)
        if (clbDBs->item(row)->checkState() == Qt::Checked) rowsToUpdate_.push_back(row);
    if (rowsToUpdate_.empty()) return;
    cancelled_ = false;
    setRunning(true);
    UpdateMessage(qd::umProxyInfo, {});
    nextDatabase();
}

// While a run is under way nothing can start a second one or change what
// it works on; only "Abbrechen" is left.
void TUpdateForm::setRunning(bool running)
{
    running_ = running;
    // The last row is selected at once here, without waiting for the timer of selectLastRowSoon().
    if (!running) selectLastRow();
    clbDBs->setEnabled(!running);
    cbLoadArticlesDirectly->setEnabled(!running);
    btnSearchForUpdates->setEnabled(!running && CheckedCount > 0);
    btnClose->setEnabled(!running);
    btnCancel->setEnabled(running);
}

// Goes on until a job is running or no row is left. startCheck() may return without a job, and the
// loop then takes the next row. With rows 0, 2 and 5 queued and the address for 2 refused, the
// first call starts 0 and returns; the call from endDatabase() passes over 2 and starts 5.
void TUpdateForm::nextDatabase()
{
    while (!rowsToUpdate_.empty() && !cancelled_) {
        const int row = rowsToUpdate_.front();
        rowsToUpdate_.pop_front();
        startCheck(row);
        if (job_.Running()) return;
    }
    // However the run ended, the time of this update is noted (saved when
    // Execute ends).
    rowsToUpdate_.clear();
    setRunning(false);
    qd::Optionen().SetLastUpdate(qd::nowDateTime());
    // Carries out a close that reject() put off during the run.
    if (closeAfterRun_) TToolDialog::reject();
}

// Either leaves a job running or returns with nothing begun; nextDatabase() tells the two apart by
// job_.Running().
void TUpdateForm::startCheck(int row)
{
    const std::string name = nameOf(clbDBs->item(row));
    CurrentDBName = name;
    std::string typedURL;
    if (RowHasNoAddress(row)) {
        UpdateMessage(qd::umURLMissing, {});
        const std::optional<QString> answer = prompt().inputBox(
            QStringLiteral("Update-URL angeben"),
            utf8("Bitte geben Sie die Update-URL für die Datenbank '%1' an.").arg(toQt(name)), QString());
        // An empty answer counts as a refusal. A typed address serves this one update and is not
        // stored in the row, so the next run asks again.
        if (!answer || answer->isEmpty()) return;
        typedURL = fromQt(*answer);
    }
    const qd::TQDHeaderPart header(qd::ArticlesFile(name), false);
    if (!header.CheckDatabase(name)) return;
    update_ = std::make_unique<qd::TQDUpdate>(name, qd::HttpSettingsFromOptions(qd::Optionen()));
    update_->UpdateURL = typedURL.empty() ? header.Info.UpdateURL : typedURL;
    // The client watches the job's own flag, so cancelling the job reaches the HTTP side too.
    update_->HTTP().SetCancel(&job_.CancelFlag());
    // A run that fails or is cancelled leaves the database's directory as it was.
    leftovers_ = std::make_unique<qd::TUpdateLeftovers>(*update_);
    added_ = 0;
    // These flags describe one database. Left over from the previous one, they would give this one
    // a wrong closing row in endDatabase().
    runFailed_ = runFinished_ = false;
    job_.Start([this](TJob::Context& context) {
        reportThrough(*update_, context,
                      [this](qd::TUpdateMessage notice, const qd::UpdateArgs& args) { UpdateMessage(notice, args); });
        hasUpdate_ = update_->CheckForUpdates(newDate_, digest_);
    });
    // Both jobs of a database end with the same signal. The connection serves once, or the end of
    // the second job would call checkFinished() again.
    connect(&job_, &TJob::finished, this, guarded(this, &TUpdateForm::checkFinished), Qt::SingleShotConnection);
}

void TUpdateForm::checkFinished()
{
    // The order matters: a check that threw has not set hasUpdate_, which may still hold an
    // earlier database's value, so the error is tested first. The question comes last and appears
    // only when there is something to install.
    if (job_.Error() || !hasUpdate_ || cancelled_ ||
        !prompt().yesNo(QuilldexApplication::title(), confirmUpdateText(CurrentDBName, newDate_))) {
        endDatabase();
        return;
    }
    // The check box is read here, on the window's thread, and the job gets a copy of the value, as
    // widgets must not be used from another thread.
    const bool loadArticles = cbLoadArticlesDirectly->isChecked();
    job_.Start([this, loadArticles](TJob::Context& context) {
        reportThrough(*update_, context,
                      [this](qd::TUpdateMessage notice, const qd::UpdateArgs& args) { UpdateMessage(notice, args); });
        // If the header cannot be downloaded, ApplyUpdate() is not called and the count stays 0.
        added_ = update_->DownloadHeader(digest_) ? update_->ApplyUpdate(loadArticles) : 0;
    });
    connect(&job_, &TJob::finished, this, guarded(this, &TUpdateForm::applyFinished), Qt::SingleShotConnection);
}

void TUpdateForm::applyFinished()
{
    // Only ever set to true, so a later database that adds nothing does not undo the result
    // Execute() returns.
    if (added_ > 0) ArticlesAdded = true;
    endDatabase();
}

void TUpdateForm::endDatabase()
{
    const bool cancelled = cancelled_;
    // Released before update_, on which it was built.
    leftovers_.reset();
    const std::exception_ptr error = job_.Error();
    // A closing row is added when the update was cancelled, logged an error or threw, unless it
    // had already reported its end. A check that finds nothing new, or a "no" to the question,
    // adds none.
    if (!runFinished_ && (cancelled || runFailed_ || error)) {
        const qd::TUpdateLogRow row = qd::UpdateUnchangedRow(CurrentDBName, cancelled);
        lbLog->AddRow(toQt(row.Text), row.Colour);
        selectLastRowSoon();
    }
    update_.reset();
    sbarStatus->Progress()->setValue(0);
    // An error ends the whole run: the waiting rows are dropped and nextDatabase() enables the
    // controls again before the exception goes on to the guarded slot. After a cancellation the
    // error is not passed on.
    if (error && !cancelled) {
        rowsToUpdate_.clear();
        nextDatabase();
        std::rethrow_exception(error);
    }
    nextDatabase();
}

void TUpdateForm::btnCancelClick()
{
    if (!running_) return;
    // The flag keeps the waiting databases from starting; the call below it stops the current job.
    cancelled_ = true;
    job_.Cancel();
}

// ---------------------------------------------------------------------------
// Notices

void TUpdateForm::UpdateMessage(qd::TUpdateMessage notice, const qd::UpdateArgs& args)
{
    btnClearLog->setEnabled(true);
    addLogRows(notice, args);
    pcLog->setTabVisible(1, lbLogError->Count() > 0);
    selectLastRowSoon();
}

// Selecting a row (and scrolling to it) lays the whole log out again: done
// once per turn of the event loop rather than once per notice, or a burst
// of notices costs the square of its length and "Abbrechen" waits for it.
void TUpdateForm::selectLastRowSoon()
{
    if (selectPending_) return;
    selectPending_ = true;
    QTimer::singleShot(0, this, [this] { selectLastRow(); });
}

void TUpdateForm::selectLastRow()
{
    // Cleared first, so that the next notice can ask for a selection again. A timer still pending
    // after a direct call merely selects the last row once more.
    selectPending_ = false;
    if (lbLog->Count() > 0) lbLog->SelectRow(lbLog->Count() - 1);
}

void TUpdateForm::addLogRows(qd::TUpdateMessage notice, const qd::UpdateArgs& args)
{
    const std::vector<qd::TUpdateLogRow> rows =
        qd::UpdateMessageRows(notice, args, CurrentDBName, qd::nowDateTime(), qd::Optionen().Formats(),
                              qd::HttpSettingsFromOptions(qd::Optionen()));
    // Both flags, once set, stay set for the rest of this database's update, whatever notices
    // follow; endDatabase() reads them.
    runFinished_ = runFinished_ || notice == qd::umUpdateFinished;
    // Both logs share one scroll width, which only grows. From 300, rows of 250 and 420 raise it
    // to 420, and a later row of 350 leaves it there.
    int widest = LogExtent;
    for (const qd::TUpdateLogRow& row : rows) {
        runFailed_ = runFailed_ || row.Colour == qd::lcError;
        const QString text = toQt(row.Text);
        lbLog->AddRow(text, row.Colour);
        widest = std::max(widest, lbLog->RowExtent(text));
    }
    // Error rows appear in both logs, the complete one and this one.
    for (const qd::TUpdateLogRow& row : rows)
        if (row.ErrorLog) lbLogError->AddRow(toQt(row.Text), row.Colour);
    if (widest > LogExtent) {
        LogExtent = widest;
        lbLog->SetHorizontalExtent(LogExtent);
        lbLogError->SetHorizontalExtent(LogExtent);
    }
}

void TUpdateForm::UpdateProgress(int position, int maximum) { sbarStatus->SetProgress(position, maximum); }

// ---------------------------------------------------------------------------
// List and logs

void TUpdateForm::clbDBsClick(QListWidgetItem* item)
{
    const std::string name = nameOf(item);
    sbarStatus->SetText(1, toQt(name));
    const qd::TQDHeaderPart header(qd::ArticlesFile(name), false);
    if (header.CheckDatabase(name))
        sbarStatus->SetText(2, QStringLiteral("Stand der Datenbank: ") +
                                   toQt(qd::Optionen().Formats().formatDate(header.Statistik.Stand)));
}

void TUpdateForm::clbDBsClickCheck(QListWidgetItem* item)
{
    const bool checked = item->checkState() == Qt::Checked;
    if (checked == item->data(kCheckedRole).toBool()) return; // another change of the row
    {
        // Storing the state is itself a change of the row and would emit itemChanged again.
        const QSignalBlocker quiet(clbDBs);
        item->setData(kCheckedRole, checked);
    }
    // With one row ticked, unticking it brings the count to 0 and disables the start button.
    CheckedCount += checked ? 1 : -1;
    btnSearchForUpdates->setEnabled(!running_ && CheckedCount > 0);
}

void TUpdateForm::btnClearLogClick()
{
    // addLogRows() only raises this width, so without the reset the empty logs would keep
    // scrolling as far as the old rows did.
    LogExtent = 0;
    lbLog->SetHorizontalExtent(0);
    lbLogError->SetHorizontalExtent(0);
    lbLog->Clear();
    lbLogError->Clear();
    btnClearLog->setEnabled(false);
    pcLog->setTabVisible(1, false);
}

void TUpdateForm::pmmLogPopup(TLogListBox* log, const QPoint& position)
{
    // popup() returns at once and the menu entry is triggered later, so the log it applies to has
    // to be remembered.
    popupLog_ = log;
    miCopyToClipBoard->setEnabled(log->Count() > 0);
    miCopyEntryToClipboard->setEnabled(log->Count() > 0);
    pmmLog->popup(log->viewport()->mapToGlobal(position));
}

void TUpdateForm::miCopyToClipBoardClick()
{
    if (!popupLog_) return;
    QString text;
    // Every row ends with a line break, the last one too: rows a and b give "a\r\nb\r\n".
    for (int row = 0; row < popupLog_->Count(); ++row) text += popupLog_->Row(row) + QStringLiteral("\r\n");
    QGuiApplication::clipboard()->setText(text);
}

void TUpdateForm::miCopyEntryToClipboardClick()
{
    if (!popupLog_) return;
    const int row = popupLog_->SelectedRow();
    // The menu entry is enabled as soon as the log has rows, even if none is selected; the
    // clipboard then keeps its content.
    if (row >= 0) QGuiApplication::clipboard()->setText(popupLog_->Row(row));
}

// ---------------------------------------------------------------------------
// Closing during a run (Escape, the window's close button) cancels it; the
// dialog closes once the run has ended and left the files old or new.

void TUpdateForm::reject()
{
    if (!running_) {
        TToolDialog::reject();
        return;
    }
    // nextDatabase() acts on this after the run has been closed off. Closing again in the meantime
    // just sets the same flags once more.
    closeAfterRun_ = true;
    btnCancelClick();
}

void TUpdateForm::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // Accepting the event would close the window while the job is still working; reject()
        // notes the wish instead.
        event->ignore();
        reject();
    } else {
        TToolDialog::closeEvent(event);
    }
}

// The meta-object code stays with its class.
#include "moc_UpdateForm.cpp"
