#include "InstallDBForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/Application.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "core/ScopeExit.h"
#include "core/db/ByteStream.h"
#include "core/db/Paths.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/update/DatabaseFile.h"
#include "dialogs/UpdateDialogParts.h"

using dialogs::named;
using dialogs::utf8;

namespace {

QString argText(const qd::UpdateArgs& args, size_t i)
{
    if (i >= args.size()) return {};
    if (const auto* text = std::get_if<std::string>(&args[i])) return toQt(*text);
    return QString::number(std::get<int64_t>(args[i]));
}

} // namespace

TInstallDBForm::TInstallDBForm(QWidget* parent)
    : TToolDialog(parent, QStringLiteral("Neue Datenbank installieren"), QSize(386, 275))
{
    setObjectName(QStringLiteral("InstallDBForm"));
    createControls();
    AgOpenDialog1.PrepareForDatabaseFiles();
    rbtnFilenameClick();
}

TInstallDBForm::~TInstallDBForm() = default;

void TInstallDBForm::createControls()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("Quelle der neuen Datenbank"), this), "GroupBox1");
    rbtnFilename = named(new QRadioButton(utf8("Lokaler Datenträger"), GroupBox1), "rbtnFilename");
    rbtnFilename->setChecked(true);
    Label2 = named(new QLabel(utf8("Ist bereits eine Datenbankdatei auf Ihrer Festplatte vorhanden, wählen Sie "
                                   "diese Option."),
                              GroupBox1),
                   "Label2");
    Label2->setWordWrap(true);
    edFilename = named(new QLineEdit(GroupBox1), "edFilename");
    sbtnOpenFile = named(new QToolButton(GroupBox1), "sbtnOpenFile");
    sbtnOpenFile->setText(QStringLiteral("..."));
    rbtnInternet = named(new QRadioButton(QStringLiteral("Internet"), GroupBox1), "rbtnInternet");
    Label1 = named(new QLabel(utf8("Wählen Sie diese Option, falls Sie nur eine Internet-Adresse für die "
                                   "Aktualisierung kennen."),
                              GroupBox1),
                   "Label1");
    Label1->setWordWrap(true);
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
    btnClose = named(new QPushButton(utf8("Schließen"), this), "btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDone);
    buttons->addWidget(btnClose);

    sbarMain = named(new QStatusBar(this), "sbarMain");
    sbarMain->setSizeGripEnabled(false);
    const std::vector<QLabel*> panels = dialogs::addStatusPanels(sbarMain, {80, 50});
    statusPanels_[0] = panels[0];
    statusPanels_[1] = panels[1];
    pbarUpdateStatus = dialogs::progressBarIn(statusPanels_[0], "pbarUpdateStatus");

    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 6);
    content->addWidget(GroupBox1);
    content->addStretch(1);
    content->addLayout(buttons);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addLayout(content, 1);
    whole->addWidget(sbarMain);

    connect(rbtnFilename, &QRadioButton::toggled, this, &TInstallDBForm::rbtnFilenameClick);
    connect(rbtnInternet, &QRadioButton::toggled, this, &TInstallDBForm::rbtnFilenameClick);
    connect(edFilename, &QLineEdit::textChanged, this, &TInstallDBForm::edFilenameChange);
    connect(edURL, &QLineEdit::textChanged, this, &TInstallDBForm::edURLChange);
    connect(sbtnOpenFile, &QToolButton::clicked, this, &TInstallDBForm::sbtnOpenFileClick);
    connect(btnDone, &QPushButton::clicked, this, &TInstallDBForm::btnDoneClick);
    connect(btnClose, &QPushButton::clicked, this, &TInstallDBForm::reject);
}

std::string TInstallDBForm::Execute()
{
    exec();
    return InstalledName;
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
    sbtnOpenFile->setEnabled(edFilename->isEnabled());
    btnDone->setEnabled(!(internet ? edURL : edFilename)->text().isEmpty());
}

void TInstallDBForm::edFilenameChange()
{
    btnDone->setEnabled(rbtnFilename->isChecked() && !edFilename->text().isEmpty());
}

void TInstallDBForm::edURLChange() { btnDone->setEnabled(rbtnInternet->isChecked() && !edURL->text().isEmpty()); }

void TInstallDBForm::sbtnOpenFileClick()
{
    const QString path = prompt().openFile(AgOpenDialog1.Title, AgOpenDialog1.FileName, AgOpenDialog1.Filter);
    if (!path.isEmpty()) edFilename->setText(path);
}

// ---------------------------------------------------------------------------
// Installing

void TInstallDBForm::btnDoneClick()
{
    btnDone->setEnabled(false);
    btnClose->setEnabled(false);
    const qd::ScopeExit restore([this] {
        btnClose->setEnabled(true);
        btnDone->setEnabled(true);
    });
    const bool installed =
        rbtnInternet->isChecked() ? InstallFromInternet(edURL->text()) : InstallFromFile(edFilename->text());
    if (!installed) return;
    prompt().information(QuilldexApplication::title(),
                         QStringLiteral("Die Datenbank '%1' wurde erfolgreich installiert.").arg(toQt(InstalledName)));
    accept();
}

bool TInstallDBForm::InstallFromFile(const QString& path)
{
    const std::string file = toFileSystemPath(path);
    InstalledName = run_.run([&file] { return qd::InstallDatabaseFile(file); });
    return true;
}

bool TInstallDBForm::InstallFromInternet(const QString& address)
{
    qd::TQDUpdate update("", qd::HttpSettingsFromOptions(qd::Optionen()));
    update.UpdateURL = fromQt(address);
    run_.attach(
        update, [this](qd::TUpdateMessage notice, const qd::UpdateArgs& args) { UpdateMessage(notice, args); },
        [this](int position, int maximum) { UpdateProgress(position, maximum); });

    // Whatever does not end in an installed database leaves the program
    // directory as it was: no directory with a lone header in it.
    const qd::TUpdateLeftovers tidy(update);

    qd::TDateTime date = 0;
    std::string digest;
    if (!run_.run([&] { return update.CheckForUpdates(date, digest) && update.DownloadHeader(digest); })) return false;
    const QString question = utf8("Es wurde die Datenbank '%1' vom %2 gefunden. Möchten Sie sie nun installieren?")
                                 .arg(toQt(update.DatabaseName()), toQt(qd::Optionen().Formats().formatDate(date)));
    if (!prompt().yesNo(QuilldexApplication::title(), question)) return false;
    const bool loadArticles = qd::Optionen().LoadArticlesDirectly();
    const int added = run_.run([&] { return update.ApplyUpdate(loadArticles); });
    // Only a database that is in place counts as installed; after a failed
    // article pass there is none to open.
    if (qd::fileExists(qd::ArticlesFile(update.DatabaseName()))) InstalledName = update.DatabaseName();
    return added > 0;
}

void TInstallDBForm::UpdateMessage(qd::TUpdateMessage notice, const qd::UpdateArgs& args)
{
    QLabel* status = statusPanels_[1];
    switch (notice) {
    case qd::umHeaderLoaded:
        status->setText(QStringLiteral("Neuen Header geladen (%1 Bytes)").arg(argText(args, 0)));
        break;
    case qd::umArticleLoaded: status->setText(QStringLiteral("Artikel geladen: %1").arg(argText(args, 0))); break;
    case qd::umTransmissionError:
        prompt().error(
            QuilldexApplication::title(),
            utf8("Es ist ein Übertragungsfehler (HTTP-Fehler) aufgetreten:\r\nFehlercode: %1").arg(argText(args, 0)));
        break;
    case qd::umUpdateFinished:
        status->setText(utf8("%1 neue Artikel hinzugefügt oder aktualisiert.").arg(argText(args, 0)));
        break;
    case qd::umHashInvalid:
        status->setText(utf8("Fehlerhafte Aktualisierung. Der Hash-Wert der neuen Header-Datei ist ungültig: %1")
                            .arg(argText(args, 0)));
        break;
    default: break;
    }
}

void TInstallDBForm::UpdateProgress(int position, int maximum)
{
    dialogs::setProgress(pbarUpdateStatus, position, maximum);
}

// ---------------------------------------------------------------------------
// Closing: not while an installation is under way.

bool TInstallDBForm::mayClose() const { return btnClose->isEnabled() && !run_.running(); }

void TInstallDBForm::reject()
{
    if (mayClose()) TToolDialog::reject();
}

void TInstallDBForm::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) event->ignore();
    else TToolDialog::closeEvent(event);
}

// The meta-object code stays with its class.
#include "moc_InstallDBForm.cpp"
