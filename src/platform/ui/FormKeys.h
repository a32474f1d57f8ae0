#pragma once

#include <QKeySequence>
#include <functional>

class QShortcut;
class QWidget;

// A key of a form that works whichever of the form's controls has the focus,
// a text field included: text fields keep to themselves the key releases
// they do not use, so a form reacting on key release never sees them.
// The action runs as an event handler (RunHandler). A control that has a use
// of its own for the same key claims it by accepting the ShortcutOverride
// event, as the list grid does for its menu keys.
QShortcut* FormKey(QWidget* form, const QKeySequence& key, std::function<void()> action);

// A key of a form that types a character ("+"), taken as the character
// whichever keyboard typed it: from the numeric keypad or the main keyboard,
// with or without the Shift the keyboard layout needs for it; `modifiers`
// are the other keys held (Alt). Shortcut matching tells the keypad's key
// from the main one, and misses the keypad's under some platforms, so the
// form watches the key presses of all its controls before they do. The key
// is consumed: no control of the form types it or acts on it.
void FormCharacterKey(QWidget* form, Qt::Key key, Qt::KeyboardModifiers modifiers, std::function<void()> action);
