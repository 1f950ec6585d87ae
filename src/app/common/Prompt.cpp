/*
 * Holds the single prompt of the process and implements the real one with modal Qt dialogs.
 * Callers reach it through prompt(), which creates a QtPrompt at first use unless setPrompt() has
 * put another in its place. The dialogs take the active window as parent and block until the user
 * answers. Message boxes share the plain-text setting, and file filters are converted to Qt's form
 * just before the file dialog opens.
 */
#include "common/Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::unique_ptr<IPrompt>& current()
{
    static std::unique_ptr<IPrompt> instance = std::make_unique<QtPrompt>();
    return instance;
}

// Texts of the boxes often carry what a database or a server said: they
// are shown as written, never as markup.
void plainBox(QMessageBox& box) { box.setTextFormat(Qt::PlainText); }

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // The box starts without standard buttons, so that its only button is the one added below,
    // with a fixed caption.
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    plainBox(box);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

IPrompt& prompt()
{
    return *current();
}

// Takes ownership and destroys the prompt held before, so a reference obtained earlier from
// prompt() must not be used afterwards.
void setPrompt(std::unique_ptr<IPrompt> replacement)
{
    current() = replacement ? std::move(replacement) : std::make_unique<QtPrompt>();
}

void QtPrompt::error(const QString& caption, const QString& text)
{
    showBox(QMessageBox::Critical, caption, text);
}

void QtPrompt::information(const QString& caption, const QString& text)
{
    showBox(QMessageBox::Information, caption, text);
}

bool QtPrompt::yesNo(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    plainBox(box);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Escape and closing the box report the escape button as clicked, so they come out as false.
    return box.clickedButton() == yes;
}

IPrompt::Answer QtPrompt::yesNoAll(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    plainBox(box);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    QPushButton* all = box.addButton(QStringLiteral("Alle Ja"), QMessageBox::YesRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes) return Answer::Yes;
    if (box.clickedButton() == all) return Answer::YesToAll;
    // Reached for "Nein" and, through the escape button, for Escape.
    return Answer::No;
}

std::optional<QString> QtPrompt::inputBox(const QString& caption, const QString& label, const QString& defaultText)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    // Only cancelling gives nullopt; accepting an empty field returns an empty string.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

QString QtPrompt::openFile(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, directory, qtFileFilter(filter));
}

// Takes the parts in pairs of description and patterns. "Text (*.txt)|*.txt|Bilder|*.png;*.jpg"
// becomes "Text (*.txt);;Bilder (*.png *.jpg)": the first has its parentheses already, the second
// gets them from its patterns.
QString qtFileFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses of the text.
        if (!description.contains(QLatin1Char('('))) description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters << description;
    }
    // With an odd number of parts, the last has no partner and is kept as a filter of its own; the
    // empty part after a closing '|' is dropped.
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty()) filters << parts.last().trimmed();
    return filters.join(QStringLiteral(";;"));
}
