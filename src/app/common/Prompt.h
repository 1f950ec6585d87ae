// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box, question, input box and file dialog of the viewer goes
// through this interface, so that tests can answer them from a script.
#include <QString>
#include <memory>
#include <optional>

class IPrompt {
public:
    enum class Answer { Yes, No, YesToAll };

    virtual ~IPrompt() = default;
    // Error box with one "OK" button.
    virtual void error(const QString& caption, const QString& text) = 0;
    // Information box with one "OK" button.
    virtual void information(const QString& caption, const QString& text) = 0;
    // "Ja"/"Nein"; Escape counts as "Nein".
    virtual bool yesNo(const QString& caption, const QString& text) = 0;
    // "Ja"/"Nein"/"Alle Ja"; Escape counts as "Nein".
    virtual Answer yesNoAll(const QString& caption, const QString& text) = 0;
    // Input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& label,
                                            const QString& defaultText) = 0;
    // Open-file dialog; empty when cancelled. directory may name a file to
    // preselect. filter is Qt's form ("Text (*.txt);;Alle Dateien (*.*)") or
    // the pipe form "Text (*.txt)|*.txt|Alle Dateien (*.*)|*.*".
    virtual QString openFile(const QString& caption, const QString& directory, const QString& filter) = 0;
};

// The real boxes (QMessageBox, QInputDialog, QFileDialog) with German buttons.
class QtPrompt : public IPrompt {
public:
    void error(const QString& caption, const QString& text) override;
    void information(const QString& caption, const QString& text) override;
    bool yesNo(const QString& caption, const QString& text) override;
    Answer yesNoAll(const QString& caption, const QString& text) override;
    std::optional<QString> inputBox(const QString& caption, const QString& label, const QString& defaultText) override;
    QString openFile(const QString& caption, const QString& directory, const QString& filter) override;
};

// Converts a pipe-separated filter ("Desc|*.db|Alle Dateien (*.*)|*.*") to
// Qt's form; a filter without '|' is returned unchanged.
QString qtFileFilter(const QString& filter);

// The process-wide prompt; QtPrompt until someone installs another one.
IPrompt& prompt();
// Installs a prompt; nullptr restores the real one.
void setPrompt(std::unique_ptr<IPrompt> replacement);
