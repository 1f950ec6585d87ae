// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/InfoForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/OpenLink.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/settings/Options.h"
#include "widgets/DialogParts.h"
#include "widgets/LinkLabel.h"

using dialogs::bevel;
using dialogs::boldLabel;
using dialogs::buttonRow;
using dialogs::dataLabel;
using dialogs::programHead;
using dialogs::programIcon;

namespace {

// The label has no parent yet; it gets one when the layout that holds it is installed on a widget.
// The same goes for captionLabel.
TLinkLabel* linkLabel(const char* name)
{
    auto* label = new TLinkLabel;
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* captionLabel(const char* name, const char* text)
{
    // The text is decoded as UTF-8 because captions may hold umlauts; the object names are plain
    // ASCII, for which Latin-1 is enough.
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TInfoForm::TInfoForm(QWidget* owner) : TToolDialog(owner, QStringLiteral("Datenbank-Informationen"), QSize(434, 375))
{
    setObjectName(QStringLiteral("InfoForm"));
    // programHead returns the image label through its second argument, while the title label is
    // looked up by object name. findChild gives null when no child has that name, so the string
    // here must match the one used there.
    QFrame* head = programHead("Image1", &Image1);
    lblTitle = head->findChild<QLabel*>(QStringLiteral("lblTitle"));

    lblDBName = dataLabel("lblDBName");
    lblDBBeschreibung = dataLabel("lblDBBeschreibung");
    lblDBBeschreibung->setWordWrap(true);
    lblDBBeschreibung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines even while it is empty.
    lblDBBeschreibung->setMinimumHeight(2 * lblDBBeschreibung->fontMetrics().lineSpacing());
    auto* database = new QGridLayout;
    database->addWidget(boldLabel(QStringLiteral("Datenbank:")), 0, 0);
    database->addWidget(lblDBName, 0, 1);
    // The description can wrap over several lines; aligned to the top, its caption stays beside
    // the first one.
    database->addWidget(boldLabel(QStringLiteral("Beschreibung:")), 1, 0, Qt::AlignTop);
    database->addWidget(lblDBBeschreibung, 1, 1);
    database->setColumnStretch(1, 1);

    lblHerausgeber = dataLabel("lblHerausgeber");
    lblMail = linkLabel("lblMail");
    lblHomepage = linkLabel("lblHomepage");
    // Unlike the other captions this one is kept in a member, because ShowOnlineLine hides it
    // together with its link.
    lblOnline = captionLabel("lblOnline", "Online-Version:");
    lblOnlineVersion = linkLabel("lblOnlineVersion");
    auto* remark =
        captionLabel("lblRemark", "Der Herausgeber der Datenbank muss nicht automatisch der Autor der Artikel sein.");
    remark->setWordWrap(true);
    auto* publisherRows = new QGridLayout;
    publisherRows->addWidget(captionLabel("lblName", "Name:"), 0, 0);
    publisherRows->addWidget(lblHerausgeber, 0, 1);
    publisherRows->addWidget(captionLabel("lblMailCaption", "E-Mail:"), 1, 0);
    // Left alignment keeps a link as wide as its text instead of filling the cell, so the empty
    // space to its right is not part of the label.
    publisherRows->addWidget(lblMail, 1, 1, Qt::AlignLeft);
    publisherRows->addWidget(captionLabel("lblHomepageCaption", "Homepage:"), 2, 0);
    publisherRows->addWidget(lblHomepage, 2, 1, Qt::AlignLeft);
    publisherRows->addWidget(lblOnline, 3, 0);
    publisherRows->addWidget(lblOnlineVersion, 3, 1, Qt::AlignLeft);
    publisherRows->setColumnStretch(1, 1);
    auto* publisher = new QVBoxLayout;
    publisher->addWidget(boldLabel(QString::fromUtf8("Informationen über den Herausgeber der Datenbank")));
    publisher->addLayout(publisherRows);
    publisher->addWidget(remark);

    lblDate = dataLabel("lblDate");
    lblCountArticles = dataLabel("lblCountArticles");
    auto* statisticRows = new QGridLayout;
    statisticRows->addWidget(captionLabel("lblDateCaption", "Stand der Datenbank:"), 0, 0);
    statisticRows->addWidget(lblDate, 0, 1);
    statisticRows->addWidget(captionLabel("lblCountCaption", "Artikel in der Datenbank:"), 1, 0);
    statisticRows->addWidget(lblCountArticles, 1, 1);
    statisticRows->setColumnStretch(1, 1);
    auto* statistic = new QVBoxLayout;
    statistic->addWidget(boldLabel(QStringLiteral("Statistik")));
    statistic->addLayout(statisticRows);

    Button1 = new QPushButton(QString::fromUtf8("Schließen"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(head);
    layout->addWidget(bevel(database));
    layout->addWidget(bevel(publisher));
    layout->addWidget(bevel(statistic));
    layout->addStretch(1);
    layout->addLayout(buttonRow({Button1}));

    connect(lblMail, &TLinkLabel::clicked, this, guarded(this, &TInfoForm::lblMailClick));
    // Both web links share one handler. The lambdas tell it which label was clicked, since the
    // signal alone would not.
    connect(lblHomepage, &TLinkLabel::clicked, this, guarded([this] { lblHomepageClick(lblHomepage); }));
    connect(lblOnlineVersion, &TLinkLabel::clicked, this, guarded([this] { lblHomepageClick(lblOnlineVersion); }));
    connect(Button1, &QPushButton::clicked, this, guarded(this, &TInfoForm::Button1Click));
    // The row stays hidden until Fill finds an online address, and so also when Fill returns
    // early.
    ShowOnlineLine(false);
}

int TInfoForm::Execute(const std::string& dbName)
{
    Fill(dbName);
    Image1->setPixmap(programIcon().pixmap(QSize(41, 41)));
    return exec();
}

void TInfoForm::Fill(const std::string& dbName)
{
    if (dbName.empty()) return;
    // The header is local, and info below refers into it. Everything is copied into the labels
    // before it goes out of scope, so nothing of the database stays open while the dialog is
    // shown.
    qd::TQDHeaderPart header(qd::ArticlesFile(dbName), false);
    // Checked before the first label is set: either all fields are filled or none is.
    if (!header.CheckDatabase(dbName)) return;
    const qd::TDatenbankInfo& info = header.Info;
    // Labels show their text as it is: no character is taken for a
    // keyboard shortcut or for markup, so "Hinz & Kunz" needs no escaping.
    lblDBName->setText(toQt(info.DBName));
    // Only the description has a substitute text. An empty publisher, mail address or homepage
    // simply leaves its field blank beside the caption.
    lblDBBeschreibung->setText(info.Beschreibung.empty() ? QStringLiteral("(keine Beschreibung verfügbar)")
                                                         : toQt(info.Beschreibung));
    lblHerausgeber->setText(toQt(info.Herausgeber));
    lblMail->setText(toQt(info.Mail));
    lblHomepage->setText(toQt(info.Homepage));
    lblOnlineVersion->setText(toQt(info.OnlineURL));
    // Example: without an online address both the caption "Online-Version:" and the link
    // disappear, rather than a caption with nothing next to it.
    ShowOnlineLine(!info.OnlineURL.empty());
    lblCountArticles->setText(QString::number(header.Statistik.ArticleCount));
    // The date follows the format chosen in the options, so the same database may show it
    // differently after a change there.
    lblDate->setText(toQt(qd::Optionen().Formats().formatDate(header.Statistik.Stand)));
}

void TInfoForm::ShowOnlineLine(bool visible)
{
    // Caption and link must switch together. A grid layout leaves out hidden widgets, so the row
    // takes up no height.
    lblOnline->setVisible(visible);
    lblOnlineVersion->setVisible(visible);
}

// The label's text doubles as the address, and so it does for the homepage links. Anything added
// to that text for display would end up in the address that is opened.
void TInfoForm::lblMailClick() { OpenMailTo(lblMail->text()); }

void TInfoForm::lblHomepageClick(TLinkLabel* sender) { OpenAddress(sender->text()); }

// Takes the same way as the window's close button, by way of the close event.
void TInfoForm::Button1Click() { close(); }

// The meta-object code stays with its class.
#include "moc_InfoForm.cpp"
