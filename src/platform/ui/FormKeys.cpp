#include "platform/ui/FormKeys.h"

#include <QShortcut>

#include "platform/ui/Dialogs.h"

QShortcut* FormKey(QWidget* form, const QKeySequence& key, std::function<void()> action)
{
    auto* shortcut = new QShortcut(key, form);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, form, [action = std::move(action)] { RunHandler(action); });
    return shortcut;
}
