/*
 * Shows messages and questions through one replaceable service, as Qt windows or as lines on the
 * standard error. Dialogs() picks the service at each call: the one set by a living scope, else
 * the console or Qt one by platform. RunHandler reports a failed event handler through that same
 * choice, so a replaced service receives the error texts too.
 */
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <exception>

namespace {

// Null means no scope is alive and Dialogs() chooses by platform. The pointer is not owned.
DialogService* dialogsCurrent = nullptr;

QString DialogsCaption(const QString& caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

QMessageBox::Icon DialogsIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// A question whose Escape and close button answer none of its buttons:
// closing it is no answer, and no button is taken for one.
class DialogsDomanda final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // QMessageBox would look for an escape button here; reject() closes the box with no
        // clicked button, which Question turns into -1.
        if (event->matches(QKeySequence::Cancel))
            reject();
        else
            QMessageBox::keyPressEvent(event);
    }
    // Skips QMessageBox's own handler, which reports a lone button as the one clicked, or ignores
    // the close when it finds no escape button.
    void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }
};

} // namespace

void QtDialogService::ShowMessage(MessageKind kind, const QString& text, const QString& caption)
{
    QMessageBox box(DialogsIcon(kind), DialogsCaption(caption), text, QMessageBox::Ok, QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

bool QtDialogService::Confirm(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, DialogsCaption(caption), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sì"));
    box.button(QMessageBox::No)->setText(QStringLiteral("No"));
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box or pressing Escape therefore counts as No, while Enter takes the default
    // Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogService::Question(const QString& text, const QStringList& buttons, const QString& caption)
{
    DialogsDomanda box(QMessageBox::Question, DialogsCaption(caption), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Kept in the caller's order, since the box may lay its buttons out differently by platform.
    // Comparing pointers also tells apart two buttons with the same text.
    QList<QAbstractButton*> added;
    for (const QString& button : buttons)
        added.append(box.addButton(button, QMessageBox::AcceptRole));
    box.exec();
    // clickedButton() is null after a close without an answer, and indexOf then gives -1.
    return added.indexOf(box.clickedButton());
}

bool QtDialogService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(DialogsCaption(caption));
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annulla"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only after acceptance, so a cancel leaves the caller's text as it was. An accepted
    // empty text still returns true.
    value = dialog.textValue();
    return true;
}

int QtDialogService::ExecModal(QDialog& dialog)
{
    return dialog.exec();
}

namespace {

void DialogsPrint(const char* what, const QString& text)
{
    std::fprintf(stderr, "[%s] %s\n", what, qPrintable(ACapoLF(text)));
}

} // namespace

QString ACapoLF(const QString& text)
{
    // CR LF must go first: "a\r\nb" becomes "a\nb", whereas replacing the bare CR first would
    // leave two line breaks. The work is done on a copy because replace changes its string in
    // place.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

void ConsoleDialogService::ShowMessage(MessageKind kind, const QString& text, const QString&)
{
    DialogsPrint(kind == MessageKind::Error ? "Errore" : kind == MessageKind::Warning ? "Attenzione" : "Messaggio", text);
}

bool ConsoleDialogService::Confirm(const QString& text, const QString&)
{
    DialogsPrint("Domanda (risposta: No)", text);
    return false;
}

int ConsoleDialogService::Question(const QString& text, const QStringList&, const QString&)
{
    DialogsPrint("Domanda (nessuna risposta)", text);
    return -1;
}

bool ConsoleDialogService::InputQuery(const QString&, const QString& prompt, QString&)
{
    DialogsPrint("Richiesta (annullata)", prompt);
    return false;
}

int ConsoleDialogService::ExecModal(QDialog& dialog)
{
    // The dialog is never run, so only its title is printed and the caller sees a cancel.
    DialogsPrint("Finestra (annullata)", dialog.windowTitle());
    return QDialog::Rejected;
}

DialogService& Dialogs()
{
    static QtDialogService qtDialogs;
    static ConsoleDialogService consoleDialogs;
    // A scoped service wins even on the offscreen platform, so the platform is asked only when
    // none is set.
    if (dialogsCurrent)
        return *dialogsCurrent;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return consoleDialogs;
    return qtDialogs;
}

ScopedDialogService::ScopedDialogService(DialogService& service)
    : previous_(dialogsCurrent)
{
    dialogsCurrent = &service;
}

ScopedDialogService::~ScopedDialogService()
{
    dialogsCurrent = previous_;
}

bool RunHandler(const std::function<void()>& body)
{
    // Stays empty for an exception not derived from std::exception, or one with an empty message;
    // the generic text is shown then.
    QString failure;
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
    }
    // Showing the error can throw as well; that second failure is dropped so that nothing leaves
    // the handler.
    try {
        Dialogs().ShowMessage(MessageKind::Error, failure.isEmpty() ? QStringLiteral("Errore interno") : failure);
    } catch (...) {
    }
    return false;
}
