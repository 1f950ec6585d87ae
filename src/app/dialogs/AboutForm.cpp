// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AboutForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "common/Application.h"
#include "common/ImageList.h"
#include "common/OpenLink.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/Exceptions.h"
#include "core/Version.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "widgets/DialogParts.h"
#include "widgets/LinkLabel.h"

using dialogs::bevel;
using dialogs::boldLabel;
using dialogs::buttonRow;
using dialogs::programHead;
using dialogs::programIcon;

// Set by the build: who makes the program (configurable, see src/app/CMakeLists.txt).
#ifndef QUILLDEX_MAINTAINER
#define QUILLDEX_MAINTAINER ""
#endif
#ifndef QUILLDEX_MAINTAINER_MAIL
#define QUILLDEX_MAINTAINER_MAIL ""
#endif
#ifndef QUILLDEX_HOMEPAGE
#define QUILLDEX_HOMEPAGE ""
#endif
#ifndef QUILLDEX_TEAM_MAIL
#define QUILLDEX_TEAM_MAIL ""
#endif
#ifndef QUILLDEX_BUGS_MAIL
#define QUILLDEX_BUGS_MAIL ""
#endif

namespace {

// Both pointers refer to string literals, so entries can be copied freely and nothing is released.
// The bytes are read as UTF-8 when the labels and tooltips are built.
struct Credit {
    const char* name;
    const char* mail; // empty: no mail button
};

// The people and projects the program owes itself to. Only the project's
// own addresses are offered for mail: the others are reached through their
// projects, not through this program.
const Credit kCredits[] = {
    {QUILLDEX_MAINTAINER, QUILLDEX_MAINTAINER_MAIL},
    {"Das Quilldex-Team (Debian-Paket)", QUILLDEX_TEAM_MAIL},
    {"Fehlerberichte und Vorschläge", QUILLDEX_BUGS_MAIL},
    {"Das Qt-Projekt", ""},
    {"zlib, curl und OpenSSL", ""},
};

// Holds a character outside ASCII, so it has to reach the label through fromUtf8; fromLatin1 would
// garble it.
const char* const kLicence = "GNU General Public License, Version 3 oder später (GPL-3.0-or-later)";

// The object name is read as Latin-1, the text arrives already decoded. The label has no parent
// yet: the layout it is added to hands it to the page, which then deletes it.
QLabel* textLabel(const char* name, const QString& text, bool wrap = false)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    // Without this QLabel guesses the format, and a text with tags in it, such as a value set by
    // the build, could be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// Whether the file has a directory entry that is no directory: a file that
// is there but cannot be read is an error, not a missing change log.
bool entryExists(const std::string& fileName)
{
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // present; the failed read is then reported instead of the tab being hidden.
    struct stat st {};
    return ::lstat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The project's own change log is UTF-8; a file in the ANSI code page
// (Windows-1252) is read as such.
QString decodeText(const std::string& bytes)
{
    // Stateless makes a sequence cut off at the end of the file an error at once, rather than
    // input held back for a next call that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One invalid sequence discards the whole UTF-8 result, so the two encodings are never mixed.
    // A lone byte 0xE4 before an ordinary letter, for instance, is invalid UTF-8 and sends all
    // bytes to toQt.
    if (utf8.hasError()) text = toQt(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // Only the pair is replaced; a carriage return standing alone stays in the text.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// The three page builders run first because they set the member pointers; FormCreate comes last
// because it writes through them and looks up the change log's page among the tabs already added.
TAboutForm::TAboutForm(QWidget* owner) : TToolDialog(owner, QStringLiteral("Info"), QSize(425, 361))
{
    setObjectName(QStringLiteral("AboutForm"));
    pcAbout = new QTabWidget;
    pcAbout->setObjectName(QStringLiteral("pcAbout"));
    tsInfo = createInfoTab();
    tsDanksagungen = createCreditsTab();
    tsVersionsgeschichte = createChangeLogTab();
    pcAbout->addTab(tsInfo, QStringLiteral("Info"));
    pcAbout->addTab(tsDanksagungen, QStringLiteral("Danksagungen"));
    pcAbout->addTab(tsVersionsgeschichte, QStringLiteral("Versionsgeschichte"));
    pcAbout->setCurrentIndex(0);

    btnClose = new QPushButton(QString::fromUtf8("Schließen"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // Passing the dialog makes this its top layout, which also gives the dialog ownership of the
    // tab widget and the button.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcAbout, 1);
    layout->addLayout(buttonRow({btnClose}));
    FormCreate();
}

// Builds the page with the version labels and the picture still empty; FormCreate fills them, so
// lblVersion, lblVersionDetails and Image1 must be set when this returns.
QWidget* TAboutForm::createInfoTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInfo"));
    QFrame* head = programHead("Image1", &Image1);

    lblVersion = textLabel("lblVersion", QString());
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* program = new QGridLayout;
    program->addWidget(boldLabel(QStringLiteral("Programmname:")), 0, 0);
    program->addWidget(textLabel("lblProgramName", QStringLiteral("Quilldex")), 0, 1);
    program->addWidget(boldLabel(QStringLiteral("Programmversion:")), 1, 0);
    program->addWidget(lblVersion, 1, 1);
    program->addWidget(textLabel("lblProgrammerCaption", QStringLiteral("Programmierung und Verantwortlicher:")), 2, 0);
    program->addWidget(textLabel("lblProgrammer", QString::fromUtf8(QUILLDEX_MAINTAINER)), 2, 1);
    // The package's version and the commit, for reports of faults.
    auto* details = new QGridLayout;
    lblVersionDetails = textLabel("lblVersionDetails", QString());
    lblVersionDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(textLabel("lblVersionDetailsCaption", QStringLiteral("Stand:")), 0, 0);
    details->addWidget(lblVersionDetails, 0, 1);
    // The licence text beside it may wrap over several lines; the caption stays level with the
    // first.
    details->addWidget(textLabel("lblLicenceCaption", QStringLiteral("Lizenz:")), 1, 0, Qt::AlignTop);
    details->addWidget(textLabel("lblLicence", QString::fromUtf8(kLicence), true), 1, 1);
    details->setColumnStretch(1, 1);
    // The nested grid spans both columns of row 3, so its short captions are not stretched to the
    // width of the long caption in row 2.
    program->addLayout(details, 3, 0, 1, 2);
    program->setColumnStretch(1, 1);

    lblMail = new TLinkLabel;
    lblMail->setObjectName(QStringLiteral("lblMail"));
    lblMail->setText(QString::fromUtf8(QUILLDEX_MAINTAINER_MAIL));
    // The address is shown as a link but has no click action of its own.
    lblHomepage = new TLinkLabel;
    lblHomepage->setObjectName(QStringLiteral("lblHomepage"));
    lblHomepage->setText(QString::fromUtf8(QUILLDEX_HOMEPAGE));
    // More than a hint: HomepageClick opens the tooltip, not the label's text, so the two must be
    // kept the same.
    lblHomepage->setToolTip(QString::fromUtf8(QUILLDEX_HOMEPAGE));
    connect(lblHomepage, &TLinkLabel::clicked, this, guarded([this] { HomepageClick(lblHomepage); }));
    auto* contactRows = new QGridLayout;
    contactRows->addWidget(textLabel("lblMailCaption", QStringLiteral("E-Mail:")), 0, 0);
    // The alignment keeps the link at its own width instead of filling the stretched column.
    contactRows->addWidget(lblMail, 0, 1, Qt::AlignLeft);
    contactRows->addWidget(textLabel("lblHomepageCaption", QStringLiteral("Homepage:")), 1, 0);
    contactRows->addWidget(lblHomepage, 1, 1, Qt::AlignLeft);
    contactRows->setColumnStretch(1, 1);
    auto* contact = new QVBoxLayout;
    contact->addLayout(contactRows);
    contact->addWidget(textLabel(
        "lblFAQ", QStringLiteral("Ein FAQ zu diesem Programm finden Sie unter der o.g. Homepageadresse."), true));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(head);
    layout->addWidget(bevel(program));
    layout->addWidget(bevel(contact));
    layout->addStretch(1);
    return page;
}

QWidget* TAboutForm::createCreditsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsDanksagungen"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(textLabel("lblThanks",
                                QString::fromUtf8("Ohne die Unterstützung der folgenden Personen wäre die Realisierung "
                                                  "dieses Projekts nicht möglich gewesen. Ein herzliches Dankeschön an "
                                                  "dieser Stelle."),
                                true));
    auto* boxes = new QGridLayout;
    int index = 0;
    // The index counts entries without a mail button too, so a label and its button carry the same
    // number: the third entry gives lblCredit2 and sbtnMail2.
    for (const Credit& credit : kCredits) {
        auto* row = new QHBoxLayout;
        QLabel* name = boldLabel(QString::fromUtf8(credit.name));
        name->setObjectName(QStringLiteral("lblCredit%1").arg(index));
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        row->addWidget(name, 1);
        // Looks at the first character, so an entry without an address needs an empty string; a
        // null pointer would be dereferenced here.
        if (*credit.mail) {
            auto* mail = new QToolButton;
            mail->setObjectName(QStringLiteral("sbtnMail%1").arg(index));
            mail->setAutoRaise(true);
            mail->setIcon(ImageList1(ImageIndex::Feedback));
            // MailClick takes the address from here, which lets one handler serve all the buttons.
            mail->setToolTip(QString::fromUtf8(credit.mail));
            // The button pointer is captured by value because the local variable is gone by the
            // time of the click.
            connect(mail, &QToolButton::clicked, this, guarded([this, mail] { MailClick(mail); }));
            row->addWidget(mail, 0, Qt::AlignTop);
        }
        // Fills two columns row by row: index 3 goes to row 1, column 1, and index 4 to row 2,
        // column 0.
        boxes->addWidget(bevel(row), index / 2, index % 2);
        ++index;
    }
    boxes->setColumnStretch(0, 1);
    boxes->setColumnStretch(1, 1);
    layout->addLayout(boxes);
    layout->addWidget(textLabel(
        "lblThanksAll",
        QStringLiteral("Gedankt sei an dieser Stelle auch allen Personen, die mit vielen Vorschlägen die Entwicklung "
                       "unterstützt haben."),
        true));
    layout->addStretch(1);
    return page;
}

// Only prepares an empty view; LoadChangeLog later fills it or hides the whole tab.
QWidget* TAboutForm::createChangeLogTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsVersionsgeschichte"));
    memChangeLog = new QPlainTextEdit;
    memChangeLog->setObjectName(QStringLiteral("memChangeLog"));
    memChangeLog->setReadOnly(true);
    memChangeLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memChangeLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memChangeLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memChangeLog);
    return page;
}

// Both parts are trimmed, and blanks alone count as missing. "1.2" with " abc " gives "1.2 (abc)",
// "1.2" with " " gives "1.2"; without a version the description is dropped as well.
QString TAboutForm::VersionText(const QString& version, const QString& description)
{
    if (version.trimmed().isEmpty()) return QStringLiteral("(nicht verfügbar)");
    if (description.trimmed().isEmpty()) return version.trimmed();
    return version.trimmed() + QStringLiteral(" (") + description.trimmed() + QLatin1Char(')');
}

void TAboutForm::FormCreate()
{
    lblVersion->setText(VersionText(QString::fromStdString(qd::ProgramFileVersion()), QString()));
    lblVersionDetails->setText(VersionText(QString::fromUtf8(qd::ProgramVersionNumber()),
                                           QString::fromUtf8(qd::ProgramCheckoutDescription())));
    Image1->setPixmap(programIcon().pixmap(QSize(41, 41)));
    LoadChangeLog();
}

// Three outcomes: no entry hides the tab, a failed read shows an error and leaves the view empty,
// and a successful read fills it, even if the file is empty.
void TAboutForm::LoadChangeLog()
{
    const std::string fileName = qd::ChangelogFile();
    if (!entryExists(fileName)) {
        // Hidden rather than removed, so the page stays in the tab widget and the other tabs keep
        // their indexes.
        pcAbout->setTabVisible(pcAbout->indexOf(tsVersionsgeschichte), false);
        return;
    }
    // Cleared so that a value left by an earlier call is not reported as the reason; if the read
    // fails without setting it, EIO stands in.
    errno = 0;
    const auto bytes = qd::readWholeFile(fileName);
    if (!bytes) {
        // The dialog opens all the same, with the tab as far as it was filled.
        const int reason = errno != 0 ? errno : EIO;
        // Shown here instead of thrown: this runs inside the constructor, and an exception leaving
        // it would mean no dialog at all.
        showException(qd::EFOpenError(fileName, std::strerror(reason)));
        return;
    }
    memChangeLog->setPlainText(decodeText(*bytes));
}

void TAboutForm::MailClick(QObject* sender)
{
    // The cast gives null for a null sender and for an object that is no widget, hence the check
    // before the tooltip is read.
    auto* control = qobject_cast<QWidget*>(sender);
    qd::qdAssert(control != nullptr, "Falscher Sender", "AboutForm");
    OpenMailTo(control->toolTip());
}

// Works like MailClick, with the link label as sender. Whatever the check or the opening throws
// ends in the guarded slot connected in createInfoTab.
void TAboutForm::HomepageClick(QObject* sender)
{
    auto* control = qobject_cast<QWidget*>(sender);
    qd::qdAssert(control != nullptr, "Falscher Sender", "AboutForm");
    OpenAddress(control->toolTip());
}

// The meta-object code stays with its class.
#include "moc_AboutForm.cpp"
