#include "ScriptedKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "platform/ui/Dialogs.h"

namespace {

constexpr char ScriptedKeysVariable[] = "DIVIRAVE_HOST_KEYS";

struct KeysState {
    QStringList keys;
    int next = 0;
    bool shown = false;
    // Keys whose work has not returned yet: a key that opens a modal window
    // returns only when the window closes.
    int typing = 0;
    // The windows there were when the last key was typed: a modal one that is
    // not among them was opened by the keys and waits for the next one.
    QList<QPointer<QWidget>> before;
};

// The window the keys go to: the modal one that waits, else the active one.
QWidget* KeysWindow()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : QApplication::activeWindow();
}

bool NewModalWindowWaits(const KeysState& state)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return false;
    for (const QPointer<QWidget>& window : state.before)
        if (window == modal)
            return false;
    return true;
}

// A button's key shortcut presses it and clicks it on its release, a moment
// later: until then the key's work has not begun.
bool AButtonIsDown()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isDown())
                return true;
    return false;
}

void TypeKey(const QKeySequence& key)
{
    QWidget* window = KeysWindow();
    if (!window)
        return;
    QWidget* target = window->focusWidget();
    QTest::keySequence(target ? target : window, key);
}

} // namespace

void StartScriptedKeys()
{
    if (!qEnvironmentVariableIsSet(ScriptedKeysVariable))
        return;
    // The dialogs of a display: offscreen the console service would answer
    // every window at once, and there would be nothing to type into.
    static QtDialogService windows;
    static ScopedDialogService scope(windows);
    auto state = std::make_shared<KeysState>();
    state->keys = qEnvironmentVariable(ScriptedKeysVariable).split(' ', Qt::SkipEmptyParts);
    auto* turns = new QTimer(qApp);
    turns->setInterval(20);
    QObject::connect(turns, &QTimer::timeout, turns, [turns, state] {
        state->shown = state->shown || KeysWindow();
        if (!state->shown || AButtonIsDown() || (state->typing > 0 && !NewModalWindowWaits(*state)))
            return;
        if (state->next == state->keys.size()) {
            QWidget* window = KeysWindow();
            std::fprintf(stderr, "divirave-host: tasti premuti: %s\n", window ? qPrintable(window->windowTitle()) : "");
            std::fflush(stderr);
            turns->deleteLater();
            return;
        }
        if (!KeysWindow())
            return;
        const QKeySequence key = QKeySequence::fromString(state->keys[state->next++]);
        state->before.clear();
        for (QWidget* window : QApplication::topLevelWidgets())
            state->before << window;
        ++state->typing;
        // From a timer of its own: a key that opens a modal window keeps its
        // turn until the window closes, and the turns must go on meanwhile.
        QTimer::singleShot(0, qApp, [state, key] {
            TypeKey(key);
            --state->typing;
        });
    });
    turns->start();
}
