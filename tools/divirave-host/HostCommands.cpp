/*
 * Describes the host's commands as data and derives two things from that one table: the lookup of
 * a command by name and the usage text. The table is built once and never changed, so the lookup
 * can hand out a pointer into it instead of a copy. The usage text walks the same table in its
 * order, adds the library's form menu under the "form" entry and closes with general notes on
 * databases, output and exit statuses. An entry added to the table therefore reaches both the
 * lookup and the usage text with no other change here.
 */
#include "HostCommands.h"

#include <algorithm>

#include "host/Exports.h"
#include "host/MenuForms.h"

// The list is a function-local static: the first call builds it, whichever function makes it, and
// later calls return a reference to the same object. References and pointers to its entries thus
// stay valid while the program runs.
const QList<HostCommand>& HostCommands()
{
    // The order of entries carries meaning, because some descriptions lean on their neighbours:
    // "Each of these three" in ShowZerodoDidFormX covers the two entries before it, and "the same
    // for" in RiacquisisciOrderE refers to AcquisisciOrderE. The description of "form" must end
    // with "The forms:", since HostUsage prints the form names right after it. A description line
    // that starts with a space keeps its own indentation in the usage text, as the REIMPORTA, MANO
    // and STESSO lines do.
    static const QList<HostCommand> commands = {
        {"adduser", "<user> <name> <archivio> [<directory bin>] [<company>] [<password>] [--listino <archivio listino>]",
            "creates or updates a user with its \"Archivio\", \"Directory bin\" (empty: this program's folder) and\n"
            "\"Directory listino\" parameters, in the user database user/user.fdb beside this program\n"},
        {"makedb", "<database> <script.sql|folder>...",
            "creates a database and runs the scripts (a folder: its *.sql files in name order); the folder of a new\n"
            "file is made when missing. Exit status 0 made, 1 already there (nothing made) or failed\n"},
        {"upgradedb", "<database>",
            "gives a company database made by an older version the objects the imports need\n"
            "(the record of imported web orders, the named-lock tables, the indexes of the customer lookups and\n"
            "of the numbering);\n"
            "run it again after a failure. A company lacking objects the module uses that only the ERP makes is\n"
            "left as it is, those named. Exit status 0 done, 1 failed or refused (the imports refuse), 3 the imports\n"
            "work but some indexes could not be made now (a customer, document or registration in editing, an\n"
            "import running): run it again later\n"},
        {"query", "<database> <select>", "prints the rows of a select, one per line, columns separated by \" | \"\n"},
        {"form", "<form> <user> [<table>]",
            "opens a form of the module on the user's company, as the ERP's menus do, and waits until it is closed:\n"
            "\"form <form> closed\", exit status 0; \"form <form> not opened\", exit status 1, when it could not be\n"
            "(no display, or the reason on the standard error). Under QT_QPA_PLATFORM=offscreen nobody can answer it:\n"
            "it is built on the company, named on the standard error and closed as its Cancel would (\"closed\").\n"
            "With DIVIRAVE_HOST_KEYS=\"Alt+X Return ...\" it waits offscreen too and the keys are typed into it;\n"
            "\"divirave-host: tasti premuti: <window title>\" on the standard error follows the last. The forms:\n"},
        {"ShowImpoInternetFormX", "<user> <window id>", "opens the web settings window\n"},
        {"ShowClientiWebFormX", "<user> <window id>", "opens the web customers window\n"},
        {"ShowZerodoDidFormX", "<user> <window id>",
            "opens the POI export settings window. Each of these three registers its window id in the window table,\n"
            "prints \"returned 0\" and waits until its window is closed; offscreen (and without DIVIRAVE_HOST_KEYS)\n"
            "the window is built, named on the standard error and closed as its Cancel would; without a display\n"
            "it says it needs one. Exit status 0\n"},
        {"ImportOrdiniWebE", "<user>", "imports the web orders from the shop of the user's web settings\n"},
        {"ImportCorrispettiviWebE", "<user>", "imports the web daily takings\n"},
        {"ImportOrdiniWebESingolo", "<user> <order key> <start dd/mm/yyyy hh:nn:ss> [REIMPORTA|MANO|STESSO]",
            "imports one order, by its web number and its date in the shop (a repeated call imports nothing:\n"
            "the order is already imported, exit status 0)\n"
            "      REIMPORTA: the order is a new one re-using a web number already imported; import it all the same\n"
            "      MANO: the operator entered the order by hand (OpenCart, PrestaShop: an order waiting for the\n"
            "      operator): it is not imported, and is moved in the shop to the final state; other shops refuse it\n"
            "      STESSO: the order is the one imported before under another date, which the shop has changed since:\n"
            "      that date is recorded on the imported order (OpenCart, PrestaShop: moved to the final state), nothing\n"
            "      is imported; refused for a number not imported, or imported under more than one other date\n"},
        {"AcquisisciOrderE", "<user> <document line>",
            "opens the list of the ORDER portal's sessions; the one chosen becomes a customer order of the line\n"},
        {"RiacquisisciOrderE", "<user> <session id> <document line>",
            "the same for an acquired session: its order's rows are made again. Both print \"returned <ID>\", the\n"
            "customer order's (ORDC) ID, or \"returned 0\" when nothing was acquired: exit status 0 when the order\n"
            "was acquired or the window closed without acquiring, 1 when refused or failed (the company could not\n"
            "be opened, no display: the reason on the standard error)\n"},
        {"ScaricaImpegnaOrdiniFFW", "",
            "does nothing but set the module's number and date formats (the FFW web service's orders are received\n"
            "in the portal order list, \"Ordini FFW\"); says so and prints \"returned 0\". Exit status 0\n"},
    };
    return commands;
}

const HostCommand* FindHostCommand(const QString& name)
{
    const QList<HostCommand>& commands = HostCommands();
    // The comparison is exact and case-sensitive, so "Query" does not find "query". If two entries
    // had the same name, the first would win and the second could never be reached.
    const auto found = std::find_if(commands.begin(), commands.end(), [&](const HostCommand& c) { return name == c.name; });
    // The end iterator must not be dereferenced, hence the test before the iterator is turned into
    // a plain pointer. The pointer refers to the static list's own entry, so the caller must not
    // delete it.
    return found == commands.end() ? nullptr : &*found;
}

QString HostUsage()
{
    QString text = "usage: divirave-host <command> <arguments>\n";
    for (const HostCommand& command : HostCommands()) {
        // A command without arguments would leave a blank at the end of its line: "
        // ScaricaImpegnaOrdiniFFW \n" becomes "  ScaricaImpegnaOrdiniFFW\n".
        text += QString("  %1 %2\n").arg(command.name, command.arguments).replace(" \n", "\n");
        // The "\n" that ends each description would give an empty last part, which SkipEmptyParts
        // drops; a blank line inside a description would vanish the same way. Lines are indented
        // by six spaces unless they already start with one.
        for (const QString& line : QString(command.description).split('\n', Qt::SkipEmptyParts))
            text += (line.startsWith(' ') ? "" : "      ") + line + "\n";
        // Both names are const char pointers, so a bare == would compare addresses; the
        // QLatin1String wrappers make it compare the characters.
        if (QLatin1String(command.name) == QLatin1String("form")) {
            // The negative width pads the name on the right to 18 characters, so the descriptions
            // line up: a name of 10 gets 8 blanks. A longer name is not cut, it only pushes its
            // description to the right.
            for (const FormMenu& form : FormsMenu())
                text += QString("        %1 %2\n").arg(form.nome, -18).arg(form.descrizione);
        }
    }
    // The arg call applies to this closing literal alone, before it is appended, so a percent sign
    // in the text gathered so far is left as it is. The exit statuses are plain words here, tied
    // to no constant: a change to what the host returns has to be made in this text too.
    text += QString(
        "A database is a file, or a server's as host:path or host/port:path.\n"
        "An export prints \"<export> returned <value>\", what it returned to the ERP; an import prints\n"
        "\"<export> exit status <status>\" instead (its own result, the length of its result text, is 0 both when\n"
        "nothing was there and when it could not run), then, when it imported anything, \"result text: <text>\":\n"
        "the IDs of the first and the last document header it wrote (ORDC for orders, CORRISP for daily\n"
        "takings) separated by \";\" (the own shop's line split adds those of its other lines), as the ERP\n"
        "receives it in a buffer of %1 bytes. The exit status of an import:\n"
        "  0 everything found was imported, or nothing was there to import\n"
        "  1 refused or failed (the reason on the standard error and in LOGERRORI)\n"
        "  3 some orders (or their states in the shop) left to the next run, each in LOGERRORI\n"
        "  killed by the signal: stopped by SIGTERM, SIGINT or SIGHUP after the last whole order (with a display,\n"
        "      a signal that comes while the import shows a window closes it, and the status is what the run did)\n"
        "Exit status 2: a command or arguments this text does not list. See divirave-host(1).\n")
                .arg(DIVIRAVE_RESULT_BUFFER_SIZE);
    return text;
}
