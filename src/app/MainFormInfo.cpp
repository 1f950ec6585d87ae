// The information tab (references, authors, change history) and the notes
// tab with its edit and save cycle.
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "ImageList.h"
#include "MainForm.h"
#include "QtText.h"
#include "core/db/ArticleNotice.h"
#include "core/db/ArticlePart.h"
#include "core/settings/Options.h"

namespace {

// Notes keep CR LF line breaks; the memo works with LF.
QString noteToQt(const std::string& note)
{
    QString text = toQt(note);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Text that already holds CR LF is first brought down to LF, otherwise its CR would be doubled:
// "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
std::string noteFromQt(const QString& text)
{
    QString withBreaks = text;
    withBreaks.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return fromQt(withBreaks.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

// The list passed as parent appends the item and owns it; the returned pointer serves only to
// attach further data.
QTreeWidgetItem* addRow(QTreeWidget* list, const QStringList& texts)
{
    return new QTreeWidgetItem(list, texts);
}

} // namespace

void TMainForm::FillInfoLists(const qd::TQDArticlePart& reader, const std::string& dbName)
{
    const qd::LocaleFormats& formats = qd::Optionen().Formats();
    lvAutoren->clear();
    for (const qd::TAutorInfoEntry& author : reader.Autoren)
        addRow(lvAutoren, {toQt(author.Name), toQt(author.Mail), toQt(author.Homepage)});
    lvVerlauf->clear();
    for (const qd::TVerlaufEntry& change : reader.Verlauf)
        addRow(lvVerlauf, {toQt(formats.formatDate(change.Date)), toQt(change.Kommentar)});
    lvVerweise->clear();
    const QByteArray db = QByteArray::fromStdString(dbName);
    for (const qd::TVerweisEntry& reference : reader.Verweise) {
        QTreeWidgetItem* item =
            addRow(lvVerweise, {QString::number(reference.ID), toQt(reference.Title), toQt(reference.Description)});
        // The row shows only the ID of the referenced article, so the database it belongs to
        // travels with it, hidden in column 0.
        item->setData(0, Qt::UserRole, db);
    }
    const bool any = lvAutoren->topLevelItemCount() + lvVerlauf->topLevelItemCount() +
                         lvVerweise->topLevelItemCount() > 0;
    SetTabImage(pcRight, tsInfos, any ? ImageIndex::InfosFilled : ImageIndex::InfosEmpty);
}

void TMainForm::ShowNotice(const std::string& dbName, int32_t id)
{
    const std::string note = qd::TQDArticleNotice(dbName).GetNotice(id); // the file is closed again at once
    noticeDB_ = dbName;
    noticeArticleID_ = id;
    memNotice->setPlainText(noteToQt(note));
    SetNoticeEditing(false);
    btnNoticeEdit->setEnabled(NoticeBelongsToCurrentArticle());
    // Setting the text makes the memo emit its change signal. If memNoticeChange runs on it, Save
    // is enabled for a note nobody has edited, so the button is switched off after the text is in
    // place.
    btnNoticeSave->setEnabled(false);
    SetTabImage(pcRight, tsArticleNotice, note.empty() ? ImageIndex::NoteEmpty : ImageIndex::NoteFilled);
}

// The ID alone does not identify a note: with the note of article 12 of one database in the memo
// and article 12 of another one current, this is false. It is also false while no article is
// current (ID 0).
bool TMainForm::NoticeBelongsToCurrentArticle() const
{
    return CurrentArticleID > 0 && noticeArticleID_ == CurrentArticleID && noticeDB_ == CurrentDB;
}

void TMainForm::SetNoticeEditing(bool editing)
{
    noticeEditing_ = editing;
    memNotice->setReadOnly(!editing);
    QPalette palette = memNotice->palette();
    // Both colours come from the window's palette, because the memo's own Base is overwritten here
    // and would no longer give the normal background.
    palette.setColor(QPalette::Base, editing ? QWidget::palette().color(QPalette::Base)
                                             : QWidget::palette().color(QPalette::Button));
    memNotice->setPalette(palette);
}

void TMainForm::btnNoticeEditClick()
{
    // Edit stays off until the note is saved or ShowNotice loads one again.
    btnNoticeEdit->setEnabled(false);
    SetNoticeEditing(true);
    memNotice->setFocus();
}

void TMainForm::memNoticeChange()
{
    btnNoticeSave->setEnabled(CurrentArticleID != 0 && NoticeBelongsToCurrentArticle());
}

void TMainForm::btnNoticeSaveClick()
{
    // Only the note of the article it was shown for is ever stored.
    if (!NoticeBelongsToCurrentArticle()) return;
    {
        // If opening or saving throws, the steps below are skipped: the memo stays editable with
        // its text and Save stays enabled for another try.
        qd::TQDArticleNotice notices(noticeDB_);
        notices.SaveNotice(noticeArticleID_, noteFromQt(memNotice->toPlainText()));
    }
    btnNoticeEdit->setEnabled(true);
    btnNoticeSave->setEnabled(false);
    SetNoticeEditing(false);
    // A note saved with all its text deleted turns the tab's image back to the empty one.
    SetTabImage(pcRight, tsArticleNotice,
                memNotice->toPlainText().isEmpty() ? ImageIndex::NoteEmpty : ImageIndex::NoteFilled);
}
