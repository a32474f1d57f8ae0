#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;

enum class MessageKind { Information, Warning, Error };

// Every message box, confirmation, input box and modal dialog of the module
// goes through the current service, so that tests can answer them and read
// their texts. An empty caption stands for the application's name.
class DialogService {
public:
    virtual ~DialogService() = default;

    // OK button only.
    virtual void ShowMessage(MessageKind kind, const QString& text, const QString& caption = {}) = 0;
    // Yes / No: true on Yes.
    virtual bool Confirm(const QString& text, const QString& caption = {}) = 0;
    // The index of the chosen button, -1 when the box was closed otherwise.
    virtual int Question(const QString& text, const QStringList& buttons, const QString& caption = {}) = 0;
    // One line of text, starting from `value`; false (and `value` unchanged) on cancel.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Runs the dialog modally and returns its result.
    virtual int ExecModal(QDialog& dialog) = 0;
};

// The dialogs a person sees: Qt message boxes with Italian button texts.
class QtDialogService final : public DialogService {
public:
    void ShowMessage(MessageKind kind, const QString& text, const QString& caption = {}) override;
    bool Confirm(const QString& text, const QString& caption = {}) override;
    int Question(const QString& text, const QStringList& buttons, const QString& caption = {}) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    int ExecModal(QDialog& dialog) override;
};

// Where nobody can see a window (the offscreen platform: scripts, batch
// runs) messages go to the standard error and every question is answered
// "no" / cancelled, so that an unattended run never waits for a click.
class ConsoleDialogService final : public DialogService {
public:
    void ShowMessage(MessageKind kind, const QString& text, const QString& caption = {}) override;
    bool Confirm(const QString& text, const QString& caption = {}) override;
    int Question(const QString& text, const QStringList& buttons, const QString& caption = {}) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    int ExecModal(QDialog& dialog) override;
};

// A text for a terminal or a log: every line break (CR, the messages' own,
// or CR LF) becomes one LF. A terminal shows a bare CR by writing the next
// line over the last, and a mailed log shows the lines as one.
QString ACapoLF(const QString& text);

// The current service: the Qt one (the console one offscreen) unless a ScopedDialogService is alive.
DialogService& Dialogs();

// Makes `service` the current one for its own lifetime, then restores the
// previous one. Scopes nest; the service must outlive the scope.
class ScopedDialogService final {
public:
    explicit ScopedDialogService(DialogService& service);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    DialogService* previous_;
};

// Runs the body of an event handler (a button's click, a key). No exception
// may leave a Qt event handler: a failure is shown in an error box with its
// message and the handler ends there, so a dialog stays open and its user can
// try again. False when the body failed.
bool RunHandler(const std::function<void()>& body);
