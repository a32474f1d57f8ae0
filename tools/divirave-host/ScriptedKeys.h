#pragma once

// A test hook for runs where nobody sits in front of the windows (the
// offscreen platform): with DIVIRAVE_HOST_KEYS set, the forms of the "form"
// command and of the form exports open and wait as they do on a display, and once the first window
// shows the host types the keys the variable names (separated by spaces,
// written as QKeySequence writes them: "Alt+X Return") into the control that
// has the focus in the modal window that waits (else the active one), each
// after the previous one's work is done or a modal window it opened waits for
// an answer. Then it writes "divirave-host: tasti premuti: " and the title of
// the window the keys led to on the standard error, so that a script knows
// the forms stand there. Unset, nothing changes.
void StartScriptedKeys();
