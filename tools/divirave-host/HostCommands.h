#pragma once

// The commands divirave-host accepts: the one list its usage text, its
// dispatch and its manual page's check are made from.

#include <QString>
#include <QList>

struct HostCommand {
    const char* name;
    const char* arguments;   // what follows the name on the command line
    const char* description; // lines of the usage text, each ended by "\n"
};

// Every command, in the order the usage text lists them: the host's own,
// then the library's exports.
const QList<HostCommand>& HostCommands();

// The command of that name, or null: the host refuses any other.
const HostCommand* FindHostCommand(const QString& name);

// The usage text: every command with its arguments and what it does, the
// forms of "form", the exit statuses and what the host prints.
QString HostUsage();
