// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tab "Anmerkungen" (tsArticleNotice): the user's own note on the
// article shown in memNotice, with its edit (btnNoticeEdit) and save
// (btnNoticeSave) cycle. A note is only ever saved under the article it was
// shown for, and only while that article is the current one.
#include <QWidget>
#include <cstdint>
#include <string>

class QPlainTextEdit;
class QPushButton;
class ViewerState;

class NoticeTab : public QWidget {
    Q_OBJECT
public:
    NoticeTab(const ViewerState& state, QWidget* parent);

    // Shows the note of the article id of the database dbName, read only.
    void ShowNotice(const std::string& dbName, int32_t id);
    // The current article changed: editing is offered only for the note of
    // the current article, and ends when that article is left.
    void CurrentArticleChanged();

private slots:
    void btnNoticeEditClick();
    void btnNoticeSaveClick();
    void memNoticeChange();

private:
    void SetNoticeEditing(bool editing);
    bool NoticeBelongsToCurrentArticle() const;

    const ViewerState& state_;
    QWidget* Panel1;
    QPushButton* btnNoticeEdit;
    QPushButton* btnNoticeSave;
    QPlainTextEdit* memNotice;

    // The article whose note memNotice shows.
    std::string noticeDB_;
    int32_t noticeArticleID_ = 0;
    bool noticeEditing_ = false;
};
