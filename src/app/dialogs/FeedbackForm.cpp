// SPDX-License-Identifier: GPL-3.0-or-later
#include "FeedbackForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <optional>

#include "common/Application.h"
#include "common/Named.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"
#include "core/update/FormPost.h"
#include "widgets/DialogParts.h"

using dialogs::boldLabel;
using dialogs::buttonRow;
using dialogs::dataLabel;
using dialogs::utf8;

namespace {

// Characters as the remark is sent: a line break goes as CR LF.
int sentLength(const QString& text) { return static_cast<int>(text.size() + text.count(QLatin1Char('\n'))); }

} // namespace

// createControls runs first and FormCreate second. Both hand out addresses inside job_, which as a
// member is already constructed when this body starts.
TFeedbackForm::TFeedbackForm(QWidget* parent)
    : TToolDialog(parent, QStringLiteral("Feedback an den Herausgeber senden"), QSize(513, 399))
{
    setObjectName(QStringLiteral("FeedbackForm"));
    createControls();
    FormCreate();
}

// Qt keeps override cursors on a stack that belongs to the whole application, so the wait cursor
// pushed by setRunning(true) would outlast the form. If the form goes during a send, sendFinished
// can no longer pop it, so it is popped here.
TFeedbackForm::~TFeedbackForm()
{
    if (Running()) QApplication::restoreOverrideCursor();
}

void TFeedbackForm::createControls()
{
    Label1 = named(boldLabel(QStringLiteral("ID:")), "Label1");
    lblID = dataLabel("lblID");
    Label5 = named(boldLabel(QStringLiteral("Datum der letzten Aktualisierung:")), "Label5");
    lblDate = dataLabel("lblDate");
    Label7 = named(boldLabel(utf8("Überschrift:")), "Label7");
    lblCaption = dataLabel("lblCaption");
    Label8 = named(boldLabel(QStringLiteral("Beschreibung:")), "Label8");
    lblBeschreibung = dataLabel("lblBeschreibung");
    lblBeschreibung->setWordWrap(true);
    Label2 = named(boldLabel(QStringLiteral("Feedback:")), "Label2");
    memFeedback = named(new QPlainTextEdit(this), "memFeedback");
    btnSend = named(new QPushButton(QStringLiteral("Senden"), this), "btnSend");
    btnSend->setEnabled(false);
    btnCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "btnCancel");
    btnCancel->setEnabled(false);
    btnClose = named(new QPushButton(utf8("Schließen"), this), "btnClose");

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    int row = 0;
    for (auto [label, value] : {std::pair{Label1, lblID}, std::pair{Label5, lblDate}, std::pair{Label7, lblCaption},
                                std::pair{Label8, lblBeschreibung}}) {
        facts->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        facts->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
    facts->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(facts);
    layout->addSpacing(8);
    layout->addWidget(Label2);
    layout->addWidget(memFeedback, 1);
    layout->addLayout(buttonRow({btnSend, btnCancel, btnClose}));

    connect(memFeedback, &QPlainTextEdit::textChanged, this, guarded(this, &TFeedbackForm::memFeedbackChange));
    connect(btnSend, &QPushButton::clicked, this, guarded(this, &TFeedbackForm::btnSendClick));
    // Cancelling only asks the job to stop. The controls stay locked until the job reports
    // finished and sendFinished unlocks them.
    connect(btnCancel, &QPushButton::clicked, &job_, &TJob::Cancel);
    connect(&job_, &TJob::finished, this, guarded(this, &TFeedbackForm::sendFinished));
    connect(btnClose, &QPushButton::clicked, this, &TFeedbackForm::reject);
}

void TFeedbackForm::FormCreate()
{
    IdHTTP1 = std::make_unique<qd::THttpClient>(qd::FeedbackHttpSettings(qd::HttpSettingsFromOptions(qd::Optionen())));
    // The client watches the job's own flag, so a cancel on job_ reaches a request that is already
    // inside PostForm.
    IdHTTP1->SetCancel(&job_.CancelFlag());
}

void TFeedbackForm::Execute(const std::string& dbName, const qd::TNodeObj& article)
{
    setWindowTitle(QStringLiteral("Feedback an den Herausgeber der Datenbank \"%1\" senden").arg(toQt(dbName)));
    lblID->setText(QString::number(article.ID));
    lblCaption->setText(toQt(article.Caption));
    lblBeschreibung->setText(toQt(article.Description));
    lblDate->setText(toQt(qd::Optionen().Formats().formatDateTime(article.Date)));
    // btnSendClick reads articleDate_ and FeedbackDB while exec() below is still blocking, so both
    // must be set before it.
    articleDate_ = article.Date;
    FeedbackDB = dbName;
    exec();
}

void TFeedbackForm::memFeedbackChange()
{
    QString text = memFeedback->toPlainText();
    // Example: with 4090 characters present, pasting 10 letters gives an excess of 4, and the last
    // 4 letters before the cursor go. Signals are blocked meanwhile, because the removal would
    // otherwise enter this method again through textChanged.
    if (int excess = sentLength(text) - kMaxFeedbackLength; excess > 0) {
        // What went beyond the limit is taken out again where it was typed
        // or pasted; the rest of the remark stays as it was.
        const QSignalBlocker quiet(memFeedback);
        QTextCursor cursor = memFeedback->textCursor();
        const int end = cursor.position();
        // Walks back from the cursor until enough is covered; a line break frees two characters.
        // Example: with an excess of 3 and "ab" plus a line break before the cursor, the break
        // leaves 1 and the "b" leaves 0, so two positions are removed.
        int start = end;
        while (excess > 0 && start > 0) excess -= text.at(--start) == QLatin1Char('\n') ? 2 : 1;
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Still positive when fewer characters stand before the cursor than have to go, for
        // example with the cursor at position 0. The excess is counted anew each round, since one
        // deletion may free one character or two.
        while (excess > 0) { // a text set all at once: cut at its end
            cursor.movePosition(QTextCursor::End);
            cursor.deletePreviousChar();
            text = memFeedback->toPlainText();
            excess = sentLength(text) - kMaxFeedbackLength;
        }
        // The cursor is a copy: its edits are already in the document, but the visible caret moves
        // to the place of the cut only here.
        memFeedback->setTextCursor(cursor);
    }
    // The editor is asked again because the local text may date from before the cut.
    btnSend->setEnabled(!Running() && !memFeedback->toPlainText().isEmpty());
}

std::string TFeedbackForm::remark() const
{
    QString text = memFeedback->toPlainText();
    // toPlainText gives line breaks as a bare LF, so none is doubled here, and the result has the
    // length that sentLength counted.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return fromQt(text);
}

void TFeedbackForm::btnSendClick()
{
    if (Running()) return;
    const qd::TQDHeaderPart header(qd::ArticlesFile(FeedbackDB), false);
    // Tested before the job starts and anything is locked, so the exception leaves the remark and
    // the buttons as they were.
    if (!header.CheckDatabase(FeedbackDB) || header.Info.UpdateURL.empty())
        throw qd::QDFeedbackException(
            qd::ansi("Der Herausgeber der Datenbank unterstützt das Versenden von Feedbacks nicht."));
    // The date goes as the article's own value: the label's text, read back,
    // would lose the century under a two-digit year format.
    std::vector<std::string> fields = qd::FeedbackFormFields(fromQt(lblID->text()), remark(), articleDate_);
    // Results of an earlier try must go: a failure_ left over from it would make sendFinished
    // report a later success as failed.
    answer_.clear();
    failure_.reset();
    // The work may still run after this method has returned and the local header is gone, so the
    // address and the fields are held by the lambda itself. answer_ and failure_ are filled by the
    // work and read in sendFinished.
    job_.Start([this, url = header.Info.UpdateURL, fields = std::move(fields)](TJob::Context&) {
        qd::PostForm(IdHTTP1.get(), url, fields, answer_, [this](const std::string& message) { failure_ = message; });
    });
    // Comes after Start, so that an exception from Start leaves the form unlocked and the cursor
    // unchanged.
    setRunning(true);
}

// While the remark is sent it cannot be changed nor sent a second time.
void TFeedbackForm::setRunning(bool running)
{
    memFeedback->setReadOnly(running);
    btnCancel->setEnabled(running);
    btnClose->setEnabled(!running);
    btnSend->setEnabled(!running && !memFeedback->toPlainText().isEmpty());
    // Each push needs exactly one pop. btnSendClick and sendFinished form the pair; an extra
    // setRunning(false) would take away a cursor set elsewhere.
    if (running) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void TFeedbackForm::sendFinished()
{
    // Unlocking comes first because every path below may return or throw, and the wait cursor
    // should be gone before a message box appears.
    setRunning(false);
    // A requested cancel outranks both an error and an answer, so an exception caused by breaking
    // off the request is not shown.
    if (job_.CancelRequested()) return; // the remark stays for another try
    job_.RethrowError();
    // After a failed request whatever arrived before the failure is no
    // answer, even if it reads "OK".
    if (failure_) prompt().information(QuilldexApplication::title(), toQt(*failure_));
    // Only the exact accepted answer counts. After a failed request the reader sees its specific
    // message first and then this general one.
    if (failure_ || answer_ != qd::kFeedbackAccepted)
        throw qd::QDFeedbackException(
            qd::ansi("Das Feedback konnte nicht gesendet werden. Versuchen Sie es später nochmal."));
    // Without a word the reader cannot tell a sent remark from a lost one.
    prompt().information(QuilldexApplication::title(), QString::fromUtf8("Ihr Feedback wurde übermittelt."));
    accept();
}

// ---------------------------------------------------------------------------
// Closing: not while the remark is being sent; Escape then cancels the send.

bool TFeedbackForm::mayClose() const { return !Running(); }

void TFeedbackForm::reject()
{
    // QDialog turns Escape into reject(), so this override catches the key as well as "Schließen".
    // During a send the dialog stays open and only the job is told to stop.
    if (mayClose()) TToolDialog::reject();
    else job_.Cancel();
}

void TFeedbackForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. Unlike reject(), this does not cancel the send.
    if (!mayClose()) event->ignore();
    else TToolDialog::closeEvent(event);
}

// The meta-object code stays with its class.
#include "moc_FeedbackForm.cpp"
