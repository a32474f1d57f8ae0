#pragma once

// The forms of the registers, the journal, the due dates and the query tool,
// opened on a user's company as the ERP's menus open them: each on a session
// of its own (the user's parameters, the company database of "Archivio"),
// modal until the user closes it. The library exports none of them; the host
// program reaches them through its "form" command.

#include <QString>
#include <QStringList>

struct FormMenu {
    const char* nome;        // as the host's command takes it
    const char* descrizione; // what the menu item opens
};

// Every form, in the order of the ERP's menus.
const QList<FormMenu>& FormsMenu();

// Opens the form `nome` for `user` and returns once it is closed: 1 when it
// was shown, 0 when it could not be (the user has been told why; without a
// display it says so on the standard error). `argomento`: the table the query
// tool starts on (CLIENTI when empty).
int ApriFormMenu(const QString& nome, int user, const QString& argomento);
