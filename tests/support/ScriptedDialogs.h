#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "platform/ui/Dialogs.h"

// A dialog service for tests: answers the module's dialogs from a script and
// records every dialog shown. It installs itself for its lifetime.
//
//     ScriptedDialogs dialogs;
//     dialogs.AnswerConfirm(true, "Procedo");
//     dialogs.ExpectMessage("Operazione terminata");
//
// Expectations are consumed in order. A dialog that nothing expects, or that
// does not match the next expectation, fails the running test naming its text
// and is answered as cancelled (No, -1, no input, QDialog::Rejected). A
// mismatch of the same sort of dialog (wrong text or kind) uses up the
// expectation; one of another sort leaves it for the dialogs that follow.
// Expectations left when the object is destroyed fail the test too.
class ScriptedDialogs final : public DialogService {
public:
    enum class Sort { Message, Confirm, Question, Input, Modal };

    struct ShownDialog {
        Sort sort;
        std::optional<MessageKind> kind; // of messages
        QString caption;                 // a modal dialog's window title
        QString text;                    // the prompt of an input box, a modal dialog's class name
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // A text part, when given, must occur in the dialog's text (the prompt of
    // an input box).
    void ExpectMessage(const QString& textOrPart, std::optional<MessageKind> kind = std::nullopt);
    void AnswerConfirm(bool yes, const QString& textOrPart = {});
    // `meanwhile` runs while the question is open, before it is answered:
    // what another user does as the user reads it.
    void AnswerQuestion(int button, const QString& textOrPart = {}, std::function<void()> meanwhile = {});
    void AnswerInput(std::optional<QString> value, const QString& promptOrPart = {}); // nullopt cancels
    // The handler drives the real dialog, shown offscreen during the call (for
    // example fills its fields found by objectName), and returns its result.
    void HandleModal(std::function<int(QDialog&)> handler);

    // Every dialog shown, in order, expected or not.
    const QList<ShownDialog>& Shown() const { return shown_; }

    void ShowMessage(MessageKind kind, const QString& text, const QString& caption = {}) override;
    bool Confirm(const QString& text, const QString& caption = {}) override;
    int Question(const QString& text, const QStringList& buttons, const QString& caption = {}) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    int ExecModal(QDialog& dialog) override;

private:
    struct Expectation {
        Sort sort;
        QString textPart{};
        std::optional<MessageKind> kind{};
        int answer = 0; // Confirm (1 = Yes), Question
        std::optional<QString> input{};
        std::function<int(QDialog&)> modal{};
        std::function<void()> meanwhile{};
    };

    // Records the dialog and takes the next expectation when it matches.
    std::optional<Expectation> Take(const ShownDialog& dialog);

    std::deque<Expectation> expected_;
    QList<ShownDialog> shown_;
    ScopedDialogService scope_;
};
