// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "common/Application.h"
#include "common/ColorScheme.h"
#include "common/ImageList.h"
#include "common/InstalledDatabases.h"
#include "common/Named.h"
#include "common/OpenLink.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

QCheckBox* checkBox(const char* name, const char* caption) { return named(new QCheckBox(u(caption)), name); }

// A spin field that takes any number typed and clamps it to its limits when
// it is entered (typed 365 with a maximum of 99 gives 99, not the 36 a
// refused keystroke would leave).
class ClampingSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Invalid) return state;
        bool number = false;
        input.toLongLong(&number);
        return number ? QValidator::Intermediate : QValidator::Invalid;
    }
    void fixup(QString& input) const override
    {
        bool number = false;
        const qlonglong typed = input.toLongLong(&number);
        if (number) input = QString::number(std::clamp<qlonglong>(typed, minimum(), maximum()));
        else QSpinBox::fixup(input);
    }
};

// A spin field that keeps its value within its limits: a value from the
// settings is clamped before it is shown, a number beyond a limit becomes
// the limit, and a text that is no number (an emptied field) becomes the
// minimum when the field loses the focus.
QSpinBox* spinEdit(const char* name, int minimum, int maximum)
{
    auto* spin = named(new ClampingSpinBox, name);
    spin->setRange(minimum, maximum);
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spin->setAccelerated(true);
    return spin;
}

// A spin field inside a sentence: the text before it, the field, and the
// text after it taking the rest of the row.
QHBoxLayout* spinRow(const char* beforeName, const char* before, QSpinBox* spin, const char* afterName,
                     const char* after)
{
    auto* row = new QHBoxLayout;
    row->addWidget(named(new QLabel(u(before)), beforeName));
    row->addWidget(spin);
    row->addWidget(named(new QLabel(u(after)), afterName), 1);
    return row;
}

// Takes a finished layout: setLayout makes the box the parent of the widgets in it, nested rows
// included, so controls created without a parent get their owner here.
QGroupBox* groupBox(const char* name, const char* caption, QLayout* contents)
{
    auto* box = named(new QGroupBox(u(caption)), name);
    box->setLayout(contents);
    return box;
}

QWidget* tabPage(const char* name, std::initializer_list<QWidget*> groups)
{
    auto* page = named(new QWidget, name);
    auto* layout = new QVBoxLayout(page);
    for (QWidget* group : groups) layout->addWidget(group);
    // The stretch takes the spare height, so the groups stay together at the top of the page.
    layout->addStretch(1);
    return page;
}

// Caption and pattern alternate, separated by bars. sbtnCSSClick reads this text as Latin-1, which
// is right only while it stays plain ASCII; an umlaut here would need u() instead.
const char* const kCSSFilter = "Cascading Style Sheet (*.css)|*.css|Alle Dateien (*.*)|*.*";
const char* const kResetQuestion =
    "Möchten Sie wirklich die Einstellungen verwerfen und die Standardeinstellungen laden?";

} // namespace

TOptionsForm::TOptionsForm(QWidget* owner) : TToolDialog(owner, QStringLiteral("Optionen"), QSize(401, 287))
{
    setObjectName(QStringLiteral("OptionsForm"));
    pcOptions = named(new QTabWidget, "pcOptions");
    pcOptions->addTab(createGeneralTab(), QStringLiteral("Allgemein"));
    pcOptions->addTab(createArticleTab(), QStringLiteral("Artikel"));
    pcOptions->addTab(createDatabaseTab(), QStringLiteral("Datenbanken"));
    pcOptions->addTab(createInternetTab(), QStringLiteral("Internet-Aktualisierungen"));
    pcOptions->setCurrentIndex(0);

    btnOK = named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnOK->setDefault(true);
    btnReset = named(new QPushButton(QStringLiteral("Standardeinstellungen laden")), "btnReset");
    btnReset->setAutoDefault(false);
    btnClose = named(new QPushButton(u("Schließen")), "btnClose");
    btnClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addStretch(1);
    buttons->addWidget(btnReset);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcOptions, 1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReset, &QPushButton::clicked, this, guarded(this, &TOptionsForm::btnResetClick));
    // The enabling rules follow every change of a box, also from LoadControls.
    connect(cbUseCSS, &QCheckBox::toggled, this, guarded(this, &TOptionsForm::ValidCSS));
    connect(cbUseCSSinDBDir, &QCheckBox::toggled, this, guarded(this, &TOptionsForm::ValidCSS));
    connect(cbUseProxy, &QCheckBox::toggled, this, guarded(this, &TOptionsForm::cbUseProxyClick));
    connect(cbLastDB, &QCheckBox::toggled, this, guarded(this, &TOptionsForm::cbLastDBClick));
    connect(sbtnCSS, &QToolButton::clicked, this, guarded(this, &TOptionsForm::sbtnCSSClick));
    connect(sbtnCSSEdit, &QToolButton::clicked, this, guarded(this, &TOptionsForm::sbtnCSSEditClick));
    cbUseProxyClick();
    cbLastDBClick();
    ValidCSS();
}

QWidget* TOptionsForm::createGeneralTab()
{
    cbFavs = checkBox("cbFavs", "Favoriten nach Datenbank sortieren");
    cbHighlightNewArticles = checkBox("cbHighlightNewArticles", "Neue Artikel hervorheben");
    sedMaxHistory = spinEdit("sedMaxHistory", 0, 30);
    auto* history =
        spinRow("lblMaxHistory1", "Maximal", sedMaxHistory, "lblMaxHistory2", "Einträge im History-Menü anzeigen");
    auto* program = new QVBoxLayout;
    program->addWidget(cbFavs);
    program->addWidget(cbHighlightNewArticles);
    program->addLayout(history);

    cbSchnelleinstieg = checkBox("cbSchnelleinstieg", "Schnelleinstieg beim Starten zeigen");
    cbRatioLeftRight =
        checkBox("cbRatioLeftRight", "Größenverhältnis zwischen Baumstruktur und Artikelanzeige speichern");
    auto* start = new QVBoxLayout;
    start->addWidget(cbSchnelleinstieg);
    start->addWidget(cbRatioLeftRight);

    return tabPage("tsAllgemein", {groupBox("gbProgramm", "Progammeinstellungen", program),
                                   groupBox("gbStart", "Starteinstellungen", start)});
}

QWidget* TOptionsForm::createArticleTab()
{
    cbUseCSS = checkBox("cbUseCSS", "Verwende Cascading-Style-Sheets");
    cbUseCSSinDBDir = checkBox("cbUseCSSinDBDir", "Verwende 'Style.css' im Datenbank-Verzeichnis");
    auto* indented = new QHBoxLayout;
    indented->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8);
    indented->addWidget(cbUseCSSinDBDir, 1);
    edCSS = named(new QLineEdit, "edCSS");
    sbtnCSS = named(new QToolButton, "sbtnCSS");
    sbtnCSS->setText(QStringLiteral("..."));
    sbtnCSS->setToolTip(u("CSS-Datei auswählen"));
    sbtnCSSEdit = named(new QToolButton, "sbtnCSSEdit");
    sbtnCSSEdit->setIcon(ImageList1(ImageIndex::Editorial));
    sbtnCSSEdit->setToolTip(QStringLiteral("CSS-Datei editieren"));
    auto* sheet = new QHBoxLayout;
    sheet->addWidget(named(new QLabel(QStringLiteral("Style-Sheet:")), "lblCSS"));
    sheet->addWidget(edCSS, 1);
    sheet->addWidget(sbtnCSS);
    sheet->addWidget(sbtnCSSEdit);
    auto* design = new QVBoxLayout;
    design->addWidget(cbUseCSS);
    design->addLayout(indented);
    design->addLayout(sheet);

    cbJumpToArticle = checkBox("cbJumpToArticle", "Direkt zur Reiter \"Artikel\" springen");
    cbNewWindow = checkBox("cbNewWindow", "Link zur \"Online-Version\" im neuen Fenster öffnen");
    cbDarkMode = checkBox("cbDarkMode", "Dunkle Darstellung");
    cbExterneInhalte = checkBox("cbExterneInhalte", "Externe Inhalte in Artikeln laden");
    cbExterneInhalte->setToolTip(u("Bilder und Style-Sheets von anderen Servern laden; Skripte bleiben aus"));
    auto* display = new QVBoxLayout;
    display->addWidget(cbJumpToArticle);
    display->addWidget(cbNewWindow);
    display->addWidget(cbDarkMode);
    display->addWidget(cbExterneInhalte);

    return tabPage("tsArtikel", {groupBox("gbDesign", "Design", design), groupBox("gbAnzeige", "Anzeige", display)});
}

QWidget* TOptionsForm::createDatabaseTab()
{
    auto* question =
        named(new QLabel(u("Welche Datenbank soll beim Start des Quilldexs angezeigt werden?")), "lblStartDB");
    question->setWordWrap(true);
    cbLastDB = checkBox("cbLastDB", "Die zuletzt verwendete Datenbank laden");
    cbDBs = named(new QComboBox, "cbDBs");
    cbDBs->setEditable(false);
    cbDBs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbDBs->setMinimumContentsLength(20);
    cbSucheWaehrendEingabe = checkBox("cbSucheWaehrendEingabe", "Suche während der Eingabe");
    auto* databases = new QVBoxLayout;
    databases->addWidget(question);
    databases->addWidget(cbLastDB);
    databases->addWidget(cbDBs);
    databases->addWidget(cbSucheWaehrendEingabe);
    return tabPage("tsDatenbanken", {groupBox("gbDatenbanken", "Datenbanken", databases)});
}

QWidget* TOptionsForm::createInternetTab()
{
    cbUseProxy = checkBox("cbUseProxy", "Benutze Proxy");
    edProxyServer = named(new QLineEdit, "edProxyServer");
    sedPort = spinEdit("sedPort", 1, 65535);
    auto* server = new QHBoxLayout;
    server->addWidget(named(new QLabel(QStringLiteral("Proxy-Server:")), "lblProxyServer"));
    server->addWidget(edProxyServer, 1);
    server->addWidget(named(new QLabel(QStringLiteral("Port:")), "lblPort"));
    server->addWidget(sedPort);
    auto* proxy = new QVBoxLayout;
    proxy->addWidget(cbUseProxy);
    proxy->addLayout(server);

    cbLoadArticlesDirectly = checkBox("cbLoadArticlesDirectly", "Neue Artikel sofort laden");
    sedFrequenz = spinEdit("sedFrequenz", 0, 100);
    auto* frequency =
        spinRow("lblFrequenz1", "Automatisch alle ", sedFrequenz, "lblFrequenz2", "Tage nach Updates suchen (0=nie)");
    auto* update = new QVBoxLayout;
    update->addWidget(cbLoadArticlesDirectly);
    update->addLayout(frequency);

    return tabPage("tsInternet",
                   {groupBox("gbProxy", "Proxy-Einstellungen", proxy), groupBox("gbUpdate", "Update", update)});
}

int TOptionsForm::Execute()
{
    LoadControls();
    const int result = exec();
    // The modal loop has ended and the dialog is hidden by now, so an exception from saving
    // reaches the caller in place of a result.
    if (result == QDialog::Accepted) StoreControls();
    return result;
}

void TOptionsForm::LoadControls()
{
    const qd::TQDOptionen& options = qd::Optionen();
    cbSchnelleinstieg->setChecked(options.ShowSchnelleinstieg());
    cbFavs->setChecked(options.SortFavs());
    cbRatioLeftRight->setChecked(options.RatioLeftRight());
    cbHighlightNewArticles->setChecked(options.HighlightNewArticles());
    sedMaxHistory->setValue(options.MaxHistoryCount()); // clamped to the field's limits
    cbUseCSS->setChecked(options.UseCSS());
    edCSS->setText(toQt(options.CSSFilename()));
    cbUseCSSinDBDir->setChecked(options.UseCSS() && options.UseCSSInDBDir());
    ValidCSS();
    cbJumpToArticle->setChecked(options.JumpToArticle());
    cbNewWindow->setChecked(options.OpenNewWindow());
    cbDarkMode->setChecked(options.DunkleDarstellung().value_or(desktopPrefersDark()));
    cbExterneInhalte->setChecked(options.ExterneInhalteLaden());
    cbUseProxy->setChecked(options.UseProxy());
    edProxyServer->setText(toQt(options.ProxyServer()));
    sedPort->setValue(options.ProxyPort());
    cbLoadArticlesDirectly->setChecked(options.LoadArticlesDirectly());
    sedFrequenz->setValue(options.UpdateFrequenz());
    cbDBs->clear();
    for (const std::string& name : InstalledDatabases()) cbDBs->addItem(toQt(name), QByteArray::fromStdString(name));
    cbDBs->addItem(QString(), QByteArray());
    cbDBs->setCurrentIndex(-1);
    for (int i = 0; i < cbDBs->count(); ++i) {
        if (qd::ansiSameText(cbDBs->itemData(i).toByteArray().toStdString(), options.StartDB())) {
            cbDBs->setCurrentIndex(i);
            break;
        }
    }
    cbLastDB->setChecked(options.LoadLastDB());
    cbSucheWaehrendEingabe->setChecked(options.SucheWaehrendEingabe());
    cbUseProxyClick();
    cbLastDBClick();
}

void TOptionsForm::StoreControls()
{
    // A value still being typed counts as entered.
    for (QSpinBox* spin : {sedMaxHistory, sedPort, sedFrequenz}) spin->interpretText();
    qd::TQDOptionen& options = qd::Optionen();
    options.SetShowSchnelleinstieg(cbSchnelleinstieg->isChecked());
    options.SetSortFavs(cbFavs->isChecked());
    options.SetRatioLeftRight(cbRatioLeftRight->isChecked());
    options.SetHighlightNewArticles(cbHighlightNewArticles->isChecked());
    options.SetMaxHistoryCount(sedMaxHistory->value());
    options.SetUseCSS(cbUseCSS->isChecked());
    options.SetCSSFilename(fromQt(edCSS->text())); // also when the field is disabled
    options.SetUseCSSInDBDir(cbUseCSSinDBDir->isChecked());
    options.SetJumpToArticle(cbJumpToArticle->isChecked());
    options.SetOpenNewWindow(cbNewWindow->isChecked());
    // Until the reader chooses, the desktop's colour scheme counts.
    if (options.DunkleDarstellung() || cbDarkMode->isChecked() != desktopPrefersDark())
        options.SetDunkleDarstellung(cbDarkMode->isChecked());
    options.SetExterneInhalteLaden(cbExterneInhalte->isChecked());
    options.SetUseProxy(cbUseProxy->isChecked());
    options.SetProxyServer(fromQt(edProxyServer->text()));
    options.SetProxyPort(sedPort->value());
    options.SetLoadArticlesDirectly(cbLoadArticlesDirectly->isChecked());
    // The selection counts also while the list is disabled: the main window
    // replaces it with the open database when it closes.
    const int selected = cbDBs->currentIndex();
    options.SetStartDB(selected < 0 ? std::string() : cbDBs->itemData(selected).toByteArray().toStdString());
    options.SetLoadLastDB(cbLastDB->isChecked());
    options.SetSucheWaehrendEingabe(cbSucheWaehrendEingabe->isChecked());
    options.SetUpdateFrequenz(sedFrequenz->value());
    if (!options.Save()) throw qd::QDOptionsException(qd::optionsNotSavedMessage());
}

// With UseCSS ticked and the database directory box unticked, the path field and its file button
// are enabled; ticking the second box disables them. Without the first box the second is disabled
// as well, though it keeps its tick.
void TOptionsForm::ValidCSS()
{
    cbUseCSSinDBDir->setEnabled(cbUseCSS->isChecked());
    const bool ownSheet = cbUseCSS->isChecked() && !cbUseCSSinDBDir->isChecked();
    edCSS->setEnabled(ownSheet);
    sbtnCSS->setEnabled(ownSheet);
    sbtnCSSEdit->setEnabled(ownSheet && !edCSS->text().isEmpty());
}

void TOptionsForm::cbUseProxyClick()
{
    edProxyServer->setEnabled(cbUseProxy->isChecked());
    sedPort->setEnabled(cbUseProxy->isChecked());
}

void TOptionsForm::cbLastDBClick() { cbDBs->setEnabled(!cbLastDB->isChecked()); }

void TOptionsForm::sbtnCSSClick()
{
    const QString chosen = prompt().openFile(u("Öffne CSS-Datei"), edCSS->text(), QString::fromLatin1(kCSSFilter));
    if (!chosen.isEmpty()) edCSS->setText(chosen);
}

void TOptionsForm::sbtnCSSEditClick()
{
    // The desktop's application for style sheets; whether it starts is not
    // reported.
    const QString fileName = edCSS->text().trimmed();
    if (!fileName.isEmpty()) OpenLocalFile(fileName);
}

// Changes the settings in effect at once and not on OK, so a Close afterwards does not bring the
// old values back.
void TOptionsForm::btnResetClick()
{
    if (!prompt().yesNo(QuilldexApplication::title(), u(kResetQuestion))) return;
    // A read-only settings file is kept like one that cannot be deleted: the
    // user protected it, and Load then reads the old values back.
    if (!qd::OptionsFileReadOnly()) std::remove(qd::OptionsFile().c_str());
    // Has to follow the removal: with the file still in place, Load would take the old values from
    // it again.
    qd::Optionen().Load();
    LoadControls();
}

// The meta-object code stays with its class.
#include "moc_OptionsForm.cpp"
