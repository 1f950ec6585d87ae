// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallDBForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/Application.h"
#include "common/Named.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/db/format/ByteStream.h"
#include "core/db/install/Paths.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/update/DatabaseFile.h"
#include "core/update/UpdateLog.h"
#include "widgets/DialogParts.h"
#include "widgets/StatusPanels.h"
#include "work/UpdateReporting.h"

using dialogs::buttonRow;
using dialogs::layOutAboveStatusBar;
using dialogs::utf8;

namespace {

// Gives an argument as display text whether it is a string or a number. Example: for a single
// argument 404, index 0 gives "404" and index 1 an empty text. An argument that is not a string
// must be an int64_t, otherwise std::get throws.
QString argText(const qd::UpdateArgs& args, size_t i)
{
    if (i >= args.size()) return {};
    if (const auto* text = std::get_if<std::string>(&args[i])) return toQt(*text);
    return QString::number(std::get<int64_t>(args[i]));
}

// An explanation under an option, wrapped to the group's width.
QLabel* wrappedLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = named(new QLabel(utf8(text), parent), name);
    label->setWordWrap(true);
    return label;
}

} // namespace

TInstallDBForm::TInstallDBForm(QWidget* parent)
    : TToolDialog(parent, QStringLiteral("Neue Datenbank installieren"), QSize(386, 275))
{
    setObjectName(QStringLiteral("InstallDBForm"));
    createControls();
    AgOpenDialog1.PrepareForDatabaseFiles();
    // The file option was checked before its signal was connected, so no handler has run yet; this
    // call sets the first state of the fields and the install button.
    rbtnFilenameClick();
}

// Going away during an installation: it is cancelled, and what it had
// written goes with it.
TInstallDBForm::~TInstallDBForm()
{
    // The order matters: the work uses update_ and may still be writing files, so it has to end
    // before the leftovers are cleared. These in turn refer to *update_, which therefore must
    // still exist.
    job_.CancelAndWait();
    leftovers_.reset();
}

void TInstallDBForm::createControls()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("Quelle der neuen Datenbank"), this), "GroupBox1");
    rbtnFilename = named(new QRadioButton(utf8("Lokaler Datenträger"), GroupBox1), "rbtnFilename");
    rbtnFilename->setChecked(true);
    Label2 = wrappedLabel("Label2",
                          "Ist bereits eine Datenbankdatei auf Ihrer Festplatte vorhanden, wählen Sie diese Option.",
                          GroupBox1);
    edFilename = named(new QLineEdit(GroupBox1), "edFilename");
    sbtnOpenFile = named(new QToolButton(GroupBox1), "sbtnOpenFile");
    sbtnOpenFile->setText(QStringLiteral("..."));
    rbtnInternet = named(new QRadioButton(QStringLiteral("Internet"), GroupBox1), "rbtnInternet");
    Label1 = wrappedLabel("Label1",
                          "Wählen Sie diese Option, falls Sie nur eine Internet-Adresse für die Aktualisierung kennen.",
                          GroupBox1);
    edURL = named(new QLineEdit(GroupBox1), "edURL");

    const int indent = 20;
    auto* fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(indent, 0, 0, 0);
    fileRow->addWidget(edFilename, 1);
    fileRow->addWidget(sbtnOpenFile);
    auto* urlRow = new QHBoxLayout;
    urlRow->setContentsMargins(indent, 0, 0, 0);
    urlRow->addWidget(edURL, 1);
    Label1->setContentsMargins(indent, 0, 0, 0);
    Label2->setContentsMargins(indent, 0, 0, 0);
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(rbtnFilename);
    group->addWidget(Label2);
    group->addLayout(fileRow);
    group->addSpacing(6);
    group->addWidget(rbtnInternet);
    group->addWidget(Label1);
    group->addLayout(urlRow);

    btnDone = named(new QPushButton(QStringLiteral("Datenbank installieren"), this), "btnDone");
    btnDone->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "btnCancel");
    btnCancel->setEnabled(false);
    btnClose = named(new QPushButton(utf8("Schließen"), this), "btnClose");
    QHBoxLayout* buttons = buttonRow({btnDone, btnCancel, btnClose});

    sbarMain = new StatusPanels("sbarMain", {80, 50}, 0, this);
    sbarMain->setSizeGripEnabled(false);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 6);
    content->addWidget(GroupBox1);
    content->addStretch(1);
    content->addLayout(buttons);
    layOutAboveStatusBar(this, content, sbarMain);

    // Changing the option toggles both buttons and so calls the handler twice. It derives
    // everything from the current state, so the second call changes nothing.
    connect(rbtnFilename, &QRadioButton::toggled, this, guarded(this, &TInstallDBForm::rbtnFilenameClick));
    connect(rbtnInternet, &QRadioButton::toggled, this, guarded(this, &TInstallDBForm::rbtnFilenameClick));
    connect(edFilename, &QLineEdit::textChanged, this, guarded(this, &TInstallDBForm::edFilenameChange));
    connect(edURL, &QLineEdit::textChanged, this, guarded(this, &TInstallDBForm::edURLChange));
    connect(sbtnOpenFile, &QToolButton::clicked, this, guarded(this, &TInstallDBForm::sbtnOpenFileClick));
    connect(btnDone, &QPushButton::clicked, this, guarded(this, &TInstallDBForm::btnDoneClick));
    connect(btnCancel, &QPushButton::clicked, this, guarded(this, &TInstallDBForm::btnCancelClick));
    connect(btnClose, &QPushButton::clicked, this, &TInstallDBForm::reject);
    // The finished signal is not connected here, because its handler differs from step to step.
    // installFromFile, installFromInternet and headerFinished each connect their own for a single
    // shot.
    connect(&job_, &TJob::progressed, this, guarded(this, &TInstallDBForm::UpdateProgress));
}

// The name is returned however the dialog was closed. Example: if the database is in place but no
// article was fetched, the dialog stays open, and after "Schließen" the caller still gets the
// name. It is empty when the last attempt installed nothing.
std::string TInstallDBForm::Execute()
{
    exec();
    return InstalledName;
}

// Both changes send their signals, so the fields and the install button adjust without a further
// call.
void TInstallDBForm::PresetFile(const QString& fileName)
{
    rbtnFilename->setChecked(true);
    edFilename->setText(fileName);
}

void TInstallDBForm::showEvent(QShowEvent* event)
{
    TToolDialog::showEvent(event);
    edFilename->setFocus();
}

// ---------------------------------------------------------------------------
// Choosing the source

void TInstallDBForm::rbtnFilenameClick()
{
    const bool internet = rbtnInternet->isChecked();
    edURL->setEnabled(internet);
    edFilename->setEnabled(!internet);
    // isEnabled() is also false while the surrounding GroupBox1 is disabled. setRunning(false)
    // must therefore enable the group before it calls this method, or the button would stay off.
    sbtnOpenFile->setEnabled(edFilename->isEnabled());
    // Only the field of the chosen option counts: with "Internet" selected and just a file name
    // entered, the button stays disabled.
    btnDone->setEnabled(!running_ && !(internet ? edURL : edFilename)->text().isEmpty());
}

void TInstallDBForm::edFilenameChange()
{
    // The option is asked as well, because a text can be set in a field whose option is not
    // selected.
    btnDone->setEnabled(!running_ && rbtnFilename->isChecked() && !edFilename->text().isEmpty());
}

void TInstallDBForm::edURLChange()
{
    btnDone->setEnabled(!running_ && rbtnInternet->isChecked() && !edURL->text().isEmpty());
}

void TInstallDBForm::sbtnOpenFileClick()
{
    const QString path = prompt().openFile(AgOpenDialog1.Title, AgOpenDialog1.FileName, AgOpenDialog1.Filter);
    // An empty path means that no file was chosen; the earlier entry is then kept.
    if (!path.isEmpty()) edFilename->setText(path);
}

// ---------------------------------------------------------------------------
// Installing

void TInstallDBForm::btnDoneClick()
{
    if (running_) return;
    // Nothing of an earlier attempt may carry over: a cancelled_ still set would make
    // headerFinished give up on a database it has just found.
    cancelled_ = false;
    noService_ = false;
    InstalledName.clear();
    setRunning(true);
    if (rbtnInternet->isChecked()) installFromInternet(edURL->text());
    else installFromFile(edFilename->text());
}

// While an installation runs nothing can start a second one or change its
// source; only "Abbrechen" is left.
void TInstallDBForm::setRunning(bool running)
{
    running_ = running;
    GroupBox1->setEnabled(!running);
    btnClose->setEnabled(!running);
    btnCancel->setEnabled(running);
    // At the end the button is not simply switched on again; its state is worked out from the
    // chosen source.
    if (running) btnDone->setEnabled(false);
    else rbtnFilenameClick();
}

void TInstallDBForm::btnCancelClick()
{
    if (!running_) return;
    // Set before the job is told, so that a transmission error caused by the cancel already finds
    // it and shows no error box. The form stays locked until the job has finished and endInstall
    // runs.
    cancelled_ = true;
    job_.Cancel();
}

void TInstallDBForm::installFromFile(const QString& path)
{
    copied_.clear();
    job_.Start([this, file = toFileSystemPath(path)](TJob::Context&) { copied_ = qd::InstallDatabaseFile(file); });
    // job_ is used again for every attempt. A lasting connection would add one more handler each
    // time, and a second attempt would run endInstall twice.
    connect(&job_, &TJob::finished, this, guarded([this] {
        // copied_ is taken over only when the job ended without an error. An empty name counts as
        // not installed and closes nothing.
        if (!job_.Error()) InstalledName = copied_;
        endInstall(!InstalledName.empty());
    }),
            Qt::SingleShotConnection);
}

void TInstallDBForm::installFromInternet(const QString& address)
{
    update_ = std::make_unique<qd::TQDUpdate>("", qd::HttpSettingsFromOptions(qd::Optionen()));
    update_->UpdateURL = fromQt(address);
    // The flag belongs to job_, so this one call covers the header download and the article pass
    // that follows.
    update_->HTTP().SetCancel(&job_.CancelFlag());
    // Whatever does not end in an installed database leaves the program
    // directory as it was: no directory with a lone header in it.
    leftovers_ = std::make_unique<qd::TUpdateLeftovers>(*update_);
    job_.Start([this](TJob::Context& context) {
        reportThrough(*update_, context,
                      [this](qd::TUpdateMessage notice, const qd::UpdateArgs& args) { UpdateMessage(notice, args); });
        // The header is fetched only if the check succeeded, as && stops at the first false. If
        // either call throws, found_ keeps its old value; headerFinished therefore looks at the
        // job's error first.
        found_ = update_->CheckForUpdates(date_, digest_) && update_->DownloadHeader(digest_);
    });
    // One shot is essential here: headerFinished starts the same job again, and a lasting
    // connection would call it once more when the article pass ends.
    connect(&job_, &TJob::finished, this, guarded(this, &TInstallDBForm::headerFinished), Qt::SingleShotConnection);
}

void TInstallDBForm::headerFinished()
{
    // cancelled_ is tested too, since the cancel may come when the header has already arrived and
    // the job reports no error.
    if (job_.Error() || !found_ || cancelled_) {
        // An address that answers with something else (a web page, random
        // bytes, a damaged header) would otherwise end without a word.
        if (noService_ && !job_.Error() && !cancelled_)
            prompt().error(QuilldexApplication::title(),
                           QStringLiteral("Unter dieser Adresse wurde keine Quilldex-Datenbank gefunden."));
        endInstall(false);
        return;
    }
    const QString question = utf8("Es wurde die Datenbank '%1' vom %2 gefunden. Möchten Sie sie nun installieren?")
                                 .arg(toQt(update_->DatabaseName()), toQt(qd::Optionen().Formats().formatDate(date_)));
    // Reset before the second job: if that one throws before it assigns a count, articlesFinished
    // must not take an earlier attempt's number for a success.
    added_ = 0;
    if (!prompt().yesNo(QuilldexApplication::title(), question)) {
        endInstall(false);
        return;
    }
    // Read here and passed by value, so the work itself does not touch the options.
    const bool loadArticles = qd::Optionen().LoadArticlesDirectly();
    job_.Start([this, loadArticles](TJob::Context& context) {
        // Set up again because each job has its own context, and the one from the header step
        // ended with that step.
        reportThrough(*update_, context,
                      [this](qd::TUpdateMessage notice, const qd::UpdateArgs& args) { UpdateMessage(notice, args); });
        added_ = update_->ApplyUpdate(loadArticles);
    });
    connect(&job_, &TJob::finished, this, guarded(this, &TInstallDBForm::articlesFinished), Qt::SingleShotConnection);
}

void TInstallDBForm::articlesFinished()
{
    // Only a database that is in place counts as installed; after a failed
    // or cancelled article pass there is none to open.
    if (!job_.Error() && qd::fileExists(qd::ArticlesFile(update_->DatabaseName())))
        InstalledName = update_->DatabaseName();
    // Without a fetched article the dialog stays open, and says so.
    endInstall(added_ > 0);
}

void TInstallDBForm::endInstall(bool done)
{
    // leftovers_ holds on to *update_, so it must go before update_ does.
    leftovers_.reset();
    // A cancel that came too late, after the database was in place, is not reported as a cancelled
    // installation.
    if (cancelled_ && InstalledName.empty()) sbarMain->SetText(1, QStringLiteral("Installation abgebrochen."));
    update_.reset();
    // Unlocks before RethrowError, because an exception from there leaves this method and the form
    // would otherwise stay locked for good.
    setRunning(false);
    job_.RethrowError();
    if (!done) return;
    prompt().information(QuilldexApplication::title(),
                         QStringLiteral("Die Datenbank '%1' wurde erfolgreich installiert.").arg(toQt(InstalledName)));
    accept();
}

// Receives the notices of both the header step and the article pass. They go to the status bar, to
// an error box or into noService_.
void TInstallDBForm::UpdateMessage(qd::TUpdateMessage notice, const qd::UpdateArgs& args)
{
    switch (notice) {
    case qd::umHeaderLoaded:
    case qd::umArticleLoaded:
    case qd::umUpdateFinished:
    case qd::umHashInvalid: sbarMain->SetText(1, toQt(qd::UpdateNoticeLine(notice, args))); break;
    case qd::umInconsistentData:
    case qd::umError:
    // Nothing is shown yet. headerFinished turns the flag into one message when the step is over,
    // however many such notices came in; during the article pass the flag has no effect.
    case qd::umDecompressionFailed: noService_ = true; break;
    case qd::umTransmissionError:
        if (cancelled_) break; // the user stopped it; the status bar says so
        prompt().error(
            QuilldexApplication::title(),
            utf8("Es ist ein Übertragungsfehler (HTTP-Fehler) aufgetreten:\r\nFehlercode: %1").arg(argText(args, 0)));
        break;
    default: break;
    }
}

void TInstallDBForm::UpdateProgress(int position, int maximum) { sbarMain->SetProgress(position, maximum); }

// ---------------------------------------------------------------------------
// Closing: not while an installation is under way; Escape or the window's
// close button cancel it instead.

void TInstallDBForm::reject()
{
    // The dialog does not close by itself after the cancel. It becomes usable again in endInstall,
    // and a second Escape then closes it.
    if (running_) btnCancelClick();
    else TToolDialog::reject();
}

void TInstallDBForm::closeEvent(QCloseEvent* event)
{
    if (!running_) {
        TToolDialog::closeEvent(event);
        return;
    }
    // Without this the window would close while the job is still working.
    event->ignore();
    btnCancelClick();
}

// The meta-object code stays with its class.
#include "moc_InstallDBForm.cpp"
