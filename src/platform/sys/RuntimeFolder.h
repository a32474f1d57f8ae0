#pragma once

// A program started without XDG_RUNTIME_DIR (by a scheduler, by root outside
// a login session) is given the folder Qt would fall back to, made private to
// its user when missing, before the application object exists: Qt then has
// nothing to warn about on every run. A folder that is there but not private
// to the user is left unnamed, so that Qt's own warning about it still comes.
void ProvideRuntimeFolder();
