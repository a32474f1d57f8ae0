/*
 * Gives a form keys that work from whichever of its controls has the focus. FormKey relies on a
 * window-wide QShortcut, while FormCharacterKey installs an application-wide event filter that
 * compares the key itself. Both end in RunHandler, and both helper objects are children of the
 * form, so they go away with it.
 */
#include "platform/ui/FormKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

#include "platform/ui/Dialogs.h"

namespace {

class CharacterKeyFilter final : public QObject {
public:
    CharacterKeyFilter(QWidget* form, Qt::Key key, Qt::KeyboardModifiers modifiers, std::function<void()> action)
        : QObject(form)
        , form_(form)
        , key_(key)
        , modifiers_(modifiers)
        , action_(std::move(action))
    {
        // The filter sees the events of the whole application, hence the window check in
        // eventFilter.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        // The press reaches the window first, then the control with the
        // focus: the control's turn is the one taken.
        auto* control = qobject_cast<QWidget*>(receiver);
        if (!control || control->window() != form_)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad and Shift are masked out of the event: Shift and "+" matches with no modifiers
        // asked, Ctrl and "+" does not. Neither masked flag may therefore be passed in modifiers_.
        if (key->key() != key_ || (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != modifiers_)
            return false;
        // Claimed before any shortcut: the press itself then comes here.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the override makes Qt deliver an ordinary key press instead of firing a
            // shortcut; the action waits for that press, so it runs once.
            event->accept();
            return true;
        }
        // A held key repeats: the repeats are consumed without running the action again.
        if (!key->isAutoRepeat())
            RunHandler(action_);
        return true;
    }

private:
    QWidget* form_;
    Qt::Key key_;
    Qt::KeyboardModifiers modifiers_;
    std::function<void()> action_;
};

} // namespace

QShortcut* FormKey(QWidget* form, const QKeySequence& key, std::function<void()> action)
{
    auto* shortcut = new QShortcut(key, form);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    // With the form as context, the connection ends when the form is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, form, [action = std::move(action)] { RunHandler(action); });
    return shortcut;
}

void FormCharacterKey(QWidget* form, Qt::Key key, Qt::KeyboardModifiers modifiers, std::function<void()> action)
{
    new CharacterKeyFilter(form, key, modifiers, std::move(action));
}
