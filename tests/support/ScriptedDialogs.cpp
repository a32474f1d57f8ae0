/*
 * Stands in for the user when code under test opens dialogs. A test queues its expectations in the
 * order the dialogs will come; each dialog shown goes through Take, which compares it with the
 * front of the queue and hands back the scripted answer. A mismatch is recorded as a test failure
 * and answered as a refusal, so the code under test carries on without blocking. Whatever is still
 * queued at destruction fails the test too.
 */
#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

std::string ScriptedQuoted(const QString& text)
{
    return '"' + text.toStdString() + '"';
}

const char* ScriptedSortName(ScriptedDialogs::Sort sort, std::optional<MessageKind> kind)
{
    switch (sort) {
    case ScriptedDialogs::Sort::Message:
        // Without a kind, as when the expectation accepts any, the plain "message" below is used.
        if (kind == MessageKind::Information)
            return "information message";
        if (kind == MessageKind::Warning)
            return "warning message";
        if (kind == MessageKind::Error)
            return "error message";
        return "message";
    case ScriptedDialogs::Sort::Confirm:
        return "confirmation";
    case ScriptedDialogs::Sort::Question:
        return "question";
    case ScriptedDialogs::Sort::Input:
        return "input box";
    case ScriptedDialogs::Sort::Modal:
        return "modal dialog";
    }
    return "dialog";
}

std::string ScriptedDescription(ScriptedDialogs::Sort sort, std::optional<MessageKind> kind, const QString& text)
{
    return ScriptedSortName(sort, kind) + (' ' + ScriptedQuoted(text));
}

} // namespace

ScriptedDialogs::ScriptedDialogs()
    : scope_(*this)
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    for (const Expectation& left : expected_)
        ADD_FAILURE() << "Expected " << ScriptedDescription(left.sort, left.kind, left.textPart) << " was never shown";
}

void ScriptedDialogs::ExpectMessage(const QString& textOrPart, std::optional<MessageKind> kind)
{
    expected_.push_back({.sort = Sort::Message, .textPart = textOrPart, .kind = kind});
}

void ScriptedDialogs::AnswerConfirm(bool yes, const QString& textOrPart)
{
    expected_.push_back({.sort = Sort::Confirm, .textPart = textOrPart, .answer = yes ? 1 : 0});
}

void ScriptedDialogs::AnswerQuestion(int button, const QString& textOrPart, std::function<void()> meanwhile)
{
    expected_.push_back({.sort = Sort::Question, .textPart = textOrPart, .answer = button, .meanwhile = std::move(meanwhile)});
}

void ScriptedDialogs::AnswerInput(std::optional<QString> value, const QString& promptOrPart)
{
    expected_.push_back({.sort = Sort::Input, .textPart = promptOrPart, .input = std::move(value)});
}

void ScriptedDialogs::HandleModal(std::function<int(QDialog&)> handler)
{
    expected_.push_back({.sort = Sort::Modal, .modal = std::move(handler)});
}

// Records every dialog, even an unexpected one, before matching it. Returns nothing after
// reporting a failure, and the callers turn that into their negative answer.
std::optional<ScriptedDialogs::Expectation> ScriptedDialogs::Take(const ShownDialog& dialog)
{
    shown_.append(dialog);
    const std::string shown = ScriptedDescription(dialog.sort, dialog.kind, dialog.text);
    if (expected_.empty()) {
        ADD_FAILURE() << "Unexpected " << shown;
        return std::nullopt;
    }
    // A copy, because the entry is popped before it is used and returned.
    const Expectation next = expected_.front();
    const std::string wanted = ScriptedDescription(next.sort, next.kind, next.textPart);
    // A dialog of another sort leaves the expectation queued for a later one; a wrong text or
    // kind, checked below, uses it up.
    if (next.sort != dialog.sort) {
        ADD_FAILURE() << "Unexpected " << shown << " while waiting for " << wanted;
        return std::nullopt;
    }
    expected_.pop_front();
    // An empty text part matches every text, and an expectation without a kind matches every kind.
    // HandleModal sets no text, so it takes whichever modal dialog comes next.
    if (!dialog.text.contains(next.textPart) || (next.kind && next.kind != dialog.kind)) {
        ADD_FAILURE() << "Shown " << shown << " instead of " << wanted;
        return std::nullopt;
    }
    return next;
}

void ScriptedDialogs::ShowMessage(MessageKind kind, const QString& text, const QString& caption)
{
    Take({Sort::Message, kind, caption, text});
}

bool ScriptedDialogs::Confirm(const QString& text, const QString& caption)
{
    const std::optional<Expectation> answer = Take({Sort::Confirm, std::nullopt, caption, text});
    // Only a scripted yes, stored as 1, confirms; a mismatch counts as no.
    return answer && answer->answer == 1;
}

int ScriptedDialogs::Question(const QString& text, const QStringList& buttons, const QString& caption)
{
    const std::optional<Expectation> answer = Take({Sort::Question, std::nullopt, caption, text});
    if (!answer)
        return -1;
    // Runs while the question still counts as open, before the caller gets its answer.
    if (answer->meanwhile)
        answer->meanwhile();
    // Buttons count from 0, so answer 2 to a question with two buttons is reported, though still
    // returned.
    if (answer->answer >= buttons.size())
        ADD_FAILURE() << "Answer " << answer->answer << " to " << ScriptedQuoted(text) << ", which has " << buttons.size() << " buttons";
    return answer->answer;
}

bool ScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    const std::optional<Expectation> answer = Take({Sort::Input, std::nullopt, caption, prompt});
    // A failed match and a scripted cancel (no value) look the same to the caller: false, with
    // `value` untouched.
    if (!answer || !answer->input)
        return false;
    value = *answer->input;
    return true;
}

int ScriptedDialogs::ExecModal(QDialog& dialog)
{
    // Modal dialogs are identified by their class name, which serves as the text.
    const std::optional<Expectation> answer = Take(
        {Sort::Modal, std::nullopt, dialog.windowTitle(), QString::fromLatin1(dialog.metaObject()->className())});
    if (!answer)
        return QDialog::Rejected;
    // Shown without exec(), so no nested event loop runs: the handler works on the visible dialog
    // and its return value becomes the result.
    dialog.show();
    const int result = answer->modal(dialog);
    dialog.hide();
    dialog.setResult(result);
    return result;
}
