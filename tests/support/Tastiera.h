#pragma once

#include <Qt>

class QWidget;

// A key typed as a user types it: the field's window is on screen and active, the
// field has the focus, and the press and the release go to the field (the
// keys a form gives itself must work from there). Fails the test when the
// window cannot be activated.
void PremiDa(QWidget* campo, int tasto, Qt::KeyboardModifiers modificatori = Qt::NoModifier);
