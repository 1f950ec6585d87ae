// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A prompt that answers from queues and records every call, for tests.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "common/Prompt.h"

// Every call is logged before its answer is taken, so calls also shows questions that found their
// queue empty. Each kind of question has its own queue: a test fills these before running the
// code, and the order between different kinds is not checked.
class ScriptedPrompt : public IPrompt {
public:
    enum class Kind { Error, Information, YesNo, YesNoAll, InputBox, OpenFile };
    struct Call {
        Kind kind;
        QString caption;
        QString text;
    };

    // Answers, used in order; an empty queue answers No / cancel.
    std::deque<bool> yesNoAnswers;
    std::deque<Answer> yesNoAllAnswers;
    // A nullopt in the queue is a scripted cancel: it is used up and leaves unanswered alone,
    // unlike an empty queue.
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QString> openFileAnswers;

    // text holds the label for InputBox and the starting directory for OpenFile.
    std::vector<Call> calls;
    // The filter of each open-file dialog, in order.
    QStringList openFileFilters;
    // Questions asked with no scripted answer left.
    int unanswered = 0;

    void error(const QString& caption, const QString& text) override { calls.push_back({Kind::Error, caption, text}); }
    void information(const QString& caption, const QString& text) override
    {
        calls.push_back({Kind::Information, caption, text});
    }
    bool yesNo(const QString& caption, const QString& text) override
    {
        calls.push_back({Kind::YesNo, caption, text});
        return take(yesNoAnswers, false);
    }
    Answer yesNoAll(const QString& caption, const QString& text) override
    {
        calls.push_back({Kind::YesNoAll, caption, text});
        return take(yesNoAllAnswers, Answer::No);
    }
    std::optional<QString> inputBox(const QString& caption, const QString& label, const QString&) override
    {
        calls.push_back({Kind::InputBox, caption, label});
        if (inputAnswers.empty()) {
            ++unanswered;
            return std::nullopt;
        }
        // Both values are read before pop_front() destroys the element. With {"a", nullopt}
        // queued, the first call returns "a", the second cancels with unanswered still 0, and a
        // third cancels and makes it 1.
        const bool cancelled = !inputAnswers.front().has_value();
        const QString text = inputAnswers.front().value_or(QString());
        inputAnswers.pop_front();
        if (cancelled) return std::nullopt;
        return text;
    }
    QString openFile(const QString& caption, const QString& directory, const QString& filter) override
    {
        calls.push_back({Kind::OpenFile, caption, directory});
        openFileFilters << filter;
        return take(openFileAnswers, QString());
    }

    // The texts of the calls of one kind, in order.
    QStringList texts(Kind kind) const
    {
        QStringList out;
        for (const Call& call : calls)
            if (call.kind == kind) out << call.text;
        return out;
    }

private:
    template <class T>
    T take(std::deque<T>& queue, T fallback)
    {
        if (queue.empty()) {
            ++unanswered;
            return fallback;
        }
        // Moved out first, since pop_front() destroys the element. With {true} queued, the first
        // yesNo() gives true, the second false with unanswered at 1.
        T answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }
};

// Installs a ScriptedPrompt for the lifetime of the scope.
class ScopedScriptedPrompt {
public:
    ScopedScriptedPrompt()
    {
        auto owned = std::make_unique<ScriptedPrompt>();
        // The plain pointer is taken before the move, which leaves owned empty.
        prompt_ = owned.get();
        setPrompt(std::move(owned));
    }
    // An earlier prompt is not put back, so two of these scopes must not overlap.
    ~ScopedScriptedPrompt() { setPrompt(nullptr); }
    ScopedScriptedPrompt(const ScopedScriptedPrompt&) = delete;
    ScopedScriptedPrompt& operator=(const ScopedScriptedPrompt&) = delete;

    ScriptedPrompt* operator->() const { return prompt_; }
    ScriptedPrompt& operator*() const { return *prompt_; }

private:
    // Not owned: it is good only while the prompt handed to setPrompt() stays installed.
    ScriptedPrompt* prompt_;
};
