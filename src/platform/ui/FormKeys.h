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
