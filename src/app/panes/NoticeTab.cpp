/*
 * Shows the user's note on one article and lets it be edited and saved. ShowNotice loads the text
 * and records the database and id it belongs to; the edit button then unlocks the memo, a change
 * of text enables saving, and saving writes the note and locks the memo again. Each of these steps
 * compares the recorded article with the current one in the shared ViewerState, which this code
 * only reads. That state changes elsewhere, so CurrentArticleChanged has to be called after a
 * change to bring buttons and memo in line.
 */
#include "panes/NoticeTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ImageList.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "common/ViewerState.h"
#include "core/db/store/ArticleNotice.h"

namespace {

// Notes keep CR LF line breaks; the memo works with LF.
QString noteToQt(const std::string& note)
{
    QString text = toQt(note);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string noteFromQt(const QString& text)
{
    QString withBreaks = text;
    // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn them into
    // CR CR LF.
    withBreaks.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return fromQt(withBreaks.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

} // namespace

NoticeTab::NoticeTab(const ViewerState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("tsArticleNotice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = named(new QWidget(this), "Panel1");
    Panel1->setFixedHeight(41);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 4, 8, 4);
    auto* label = named(new QLabel(QStringLiteral("Eigene Anmerkungen zu diesem Artikel"), Panel1), "Label1");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    btnNoticeEdit = named(new QPushButton(QStringLiteral("Editieren"), Panel1), "btnNoticeEdit");
    btnNoticeSave = named(new QPushButton(QStringLiteral("Speichern"), Panel1), "btnNoticeSave");
    btnNoticeSave->setEnabled(false);
    panelLayout->addWidget(label, 1);
    panelLayout->addWidget(btnNoticeEdit);
    panelLayout->addWidget(btnNoticeSave);
    layout->addWidget(Panel1);
    memNotice = named(new QPlainTextEdit(this), "memNotice");
    layout->addWidget(memNotice, 1);
    // Puts the memo into its read-only state before any note is loaded.
    SetNoticeEditing(false);
    connect(btnNoticeEdit, &QPushButton::clicked, this, &NoticeTab::btnNoticeEditClick);
    connect(btnNoticeSave, &QPushButton::clicked, this, &NoticeTab::btnNoticeSaveClick);
    connect(memNotice, &QPlainTextEdit::textChanged, this, &NoticeTab::memNoticeChange);
}

void NoticeTab::ShowNotice(const std::string& dbName, int32_t id)
{
    // Read before anything is changed: if this throws, the memo still shows the previous note and
    // the recorded article still matches it.
    const std::string note = qd::TQDArticleNotice(dbName).GetNotice(id); // the file is closed again at once
    noticeDB_ = dbName;
    noticeArticleID_ = id;
    // Setting the text fires textChanged, and memNoticeChange may enable the save button. That is
    // why the button is disabled after this and not before.
    memNotice->setPlainText(noteToQt(note));
    SetNoticeEditing(false);
    btnNoticeEdit->setEnabled(NoticeBelongsToCurrentArticle());
    btnNoticeSave->setEnabled(false);
    SetTabImage(this, note.empty() ? ImageIndex::NoteEmpty : ImageIndex::NoteFilled);
}

void NoticeTab::CurrentArticleChanged()
{
    btnNoticeEdit->setEnabled(NoticeBelongsToCurrentArticle());
    btnNoticeSave->setEnabled(false);
    // Leaving the article whose note is being edited ends the editing: the
    // memo keeps showing that note, but it can no longer go anywhere.
    if (noticeEditing_ && !NoticeBelongsToCurrentArticle()) SetNoticeEditing(false);
}

bool NoticeTab::NoticeBelongsToCurrentArticle() const
{
    // The id alone is not enough, as two databases can use the same one. With no article current,
    // the initial id of 0 does not count as a match.
    return state_.CurrentArticleID() > 0 && noticeArticleID_ == state_.CurrentArticleID() &&
           noticeDB_ == state_.CurrentDB();
}

void NoticeTab::SetNoticeEditing(bool editing)
{
    noticeEditing_ = editing;
    memNotice->setReadOnly(!editing);
    QPalette palette = memNotice->palette();
    // Both colours come from the tab's palette, as the memo's own Base colour is overwritten here
    // and could not be restored from itself.
    palette.setColor(QPalette::Base, editing ? QWidget::palette().color(QPalette::Base)
                                             : QWidget::palette().color(QPalette::Button));
    memNotice->setPalette(palette);
}

void NoticeTab::btnNoticeEditClick()
{
    // Saving stays disabled until the text really changes.
    btnNoticeEdit->setEnabled(false);
    SetNoticeEditing(true);
    memNotice->setFocus();
}

void NoticeTab::memNoticeChange()
{
    // Runs for every change of the text, whether typed or set by ShowNotice.
    btnNoticeSave->setEnabled(state_.CurrentArticleID() != 0 && NoticeBelongsToCurrentArticle());
}

void NoticeTab::btnNoticeSaveClick()
{
    // Only the note of the article it was shown for is ever stored.
    if (!NoticeBelongsToCurrentArticle()) return;
    {
        // The inner block destroys the store object before the controls change. If saving throws,
        // the lines below are skipped, so the memo stays editable with its text.
        qd::TQDArticleNotice notices(noticeDB_);
        notices.SaveNotice(noticeArticleID_, noteFromQt(memNotice->toPlainText()));
    }
    btnNoticeEdit->setEnabled(true);
    btnNoticeSave->setEnabled(false);
    SetNoticeEditing(false);
    // A note saved with no text gets the image for an empty one, as in ShowNotice.
    SetTabImage(this, memNotice->toPlainText().isEmpty() ? ImageIndex::NoteEmpty : ImageIndex::NoteFilled);
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_NoticeTab.cpp"
