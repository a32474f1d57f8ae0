// divirave-host: plays the ERP host's part. It keeps the user database in
// "user/user.fdb" beside itself, creates users with their parameters, loads
// libDivirAve.so from beside itself and calls one export by name, as the ERP
// does when a user starts a function.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <vector>

#include "HostCommands.h"
#include "ScriptedKeys.h"
#include "UserSchema.h"
#include "host/CallFrame.h"
#include "host/Exports.h"
#include "host/MenuForms.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/Folders.h"
#include "platform/sys/RuntimeFolder.h"
#include "platform/db/SqlScript.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "session/DatabaseLocation.h"
#include "session/DatabaseUtenti.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/AggiornamentoArchivio.h"

namespace {

int Usage()
{
    std::fputs(HostUsage().toLocal8Bit().constData(), stderr);
    return 2;
}

// A database as the user gave it: a server's name as it is, a file by its
// absolute path (the library may run from another folder).
QString DatabaseName(const QString& given)
{
    return NomeDatabaseSulServer(given) ? given : QFileInfo(given).absoluteFilePath();
}

QString UserDatabasePath()
{
    return QCoreApplication::applicationDirPath() + "/user/user.fdb";
}

// What the user database holds: the host's tables and the form scripts'.
QList<OggettoSchema> UserDatabaseObjects()
{
    QList<OggettoSchema> objects = OggettiScriptSchema(QString::fromUtf8(UserSchema));
    objects << TTabXForm::OggettoTabScript();
    return objects;
}

// The user database beside the program, made whole when missing; objects a
// first use killed half way left out (by an older version, which made them
// in place) are made here, so that the module's sessions (scheduled imports
// among them) never have to. Programs starting at once on a new folder take
// turns: one makes it, the others find it made.
void OpenUserDatabase(Database& db)
{
    // The turn makes the folder.
    const QString folder = QFileInfo(UserDatabasePath()).path();
    db.SetDatabaseName(UserDatabasePath());
    try {
        const QList<OggettoSchema> objects = UserDatabaseObjects();
        if (QFile::exists(db.DatabaseName())) {
            db.Open();
            if (std::all_of(objects.begin(), objects.end(), [&](const OggettoSchema& object) { return OggettoPresente(db, object); }))
                return;
        }
        TurnoDatabaseUtenti turn(folder);
        if (db.Connected() || QFile::exists(db.DatabaseName())) {
            db.Open();
        } else {
            db.SetParams({"PAGE_SIZE 4096"});
            db.CreateDatabase([&] { CreaOggettiMancanti(db, objects); });
        }
        CreaOggettiMancanti(db, objects);
    } catch (const std::exception& error) {
        throw DbError(DatabaseUtentiNonUtilizzabile(db.DatabaseName(), error), 0, {});
    }
}

void SetParameter(Query& q, int user, const QString& company, const QString& name, const QString& value)
{
    q.SetSQL("DELETE FROM ROZUZODUVA WHERE UTENTE = :U AND INTESTAZIONE = :C AND PARAMETRO = :P");
    q.ParamByName("U").SetInteger(user);
    q.ParamByName("C").SetString(company);
    q.ParamByName("P").SetString(name);
    q.ExecQuery();
    q.SetSQL("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO)\n"
             "SELECT :U, :C, :P, :V, COALESCE(MAX(PROGRESSIVO), 0) + 1 FROM ROZUZODUVA WHERE UTENTE = :U");
    q.ParamByName("U").SetInteger(user);
    q.ParamByName("C").SetString(company);
    q.ParamByName("P").SetString(name);
    q.ParamByName("V").SetString(value);
    q.ExecQuery();
}

int AddUser(QStringList args)
{
    QString listino;
    const qsizetype option = args.indexOf("--listino");
    if (option >= 0) {
        if (option + 1 >= args.size())
            return Usage();
        listino = DatabaseName(args[option + 1]);
        args.remove(option, 2);
    }
    if (args.size() < 3)
        return Usage();
    const int user = args[0].toInt();
    const QString name = args[1];
    const QString archivio = DatabaseName(args[2]);
    // No folder given, or an empty one: the program's own.
    const QString bin = args.value(3).isEmpty() ? QCoreApplication::applicationDirPath() : args[3];
    const QString company = args.size() > 4 ? args[4] : QStringLiteral("DITTA");
    const QString password = args.size() > 5 ? args[5] : QString();
    Database db;
    OpenUserDatabase(db);
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("UPDATE OR INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (:CODICE, :NOME, :PWD, :DITTA) MATCHING (CODICE)");
    q.ParamByName("CODICE").SetInteger(user);
    q.ParamByName("NOME").SetString(name);
    q.ParamByName("PWD").SetString(password);
    q.ParamByName("DITTA").SetString(company);
    q.ExecQuery();
    SetParameter(q, user, company, "Archivio", archivio);
    SetParameter(q, user, company, "Directory bin", bin);
    if (!listino.isEmpty())
        SetParameter(q, user, company, "Directory listino", listino);
    tr.Commit();
    std::printf("user %d (%s) of %s: Archivio=%s\n", user, qPrintable(name), qPrintable(company), qPrintable(archivio));
    if (!listino.isEmpty())
        std::printf("Directory listino=%s\n", qPrintable(listino));
    return 0;
}

int DatabaseAlreadyThere(const QString& name)
{
    std::fprintf(stderr, "divirave-host: %s already exists: makedb makes new databases only (upgradedb brings one made by an"
                         " older version up to date)\n", qPrintable(name));
    return 1;
}

int MakeDatabase(const QStringList& args)
{
    if (args.size() < 1)
        return Usage();
    const QString name = DatabaseName(args[0]);
    if (!NomeDatabaseSulServer(name)) {
        if (QFileInfo::exists(name))
            return DatabaseAlreadyThere(name);
        // A new company's file in a folder of its own, as the examples make it.
        const QString folder = QFileInfo(name).path();
        if (const QString reason = MakeFolders(folder); !reason.isEmpty()) {
            std::fprintf(stderr, "divirave-host: cannot make the folder %s of %s: %s\n", qPrintable(folder),
                qPrintable(name), qPrintable(reason));
            return 1;
        }
    }
    Database db;
    db.SetDatabaseName(name);
    // A server checks who creates a database; the embedded engine takes any.
    db.SetParams({"PAGE_SIZE 4096", "user_name=SYSDBA", "password=" + PasswordAmministratore()});
    // The scripts run before a file takes its name: a makedb killed half way
    // leaves no database there. (A server's database is made where it stays.)
    // Once whole under its name the database is made: nothing is asked of it
    // after that.
    const bool placed = db.CreateDatabase(
        [&] {
            for (const QString& script : args.mid(1)) {
                if (QFileInfo(script).isDir())
                    RunSqlScriptFolder(db, script);
                else
                    RunSqlScriptFile(db, script);
            }
        },
        false);
    return placed ? 0 : DatabaseAlreadyThere(name);
}

int UpgradeDatabase(const QStringList& args)
{
    if (args.size() != 1)
        return Usage();
    Database db;
    db.SetDatabaseName(DatabaseName(args[0]));
    db.SetParams({"user_name=SYSDBA", "password=" + PasswordAmministratore()});
    db.Open();
    const EsitoAggiornamento done = AggiornaArchivio(db);
    if (!done.mancantiErp.isEmpty()) {
        std::fprintf(stderr, "divirave-host: %s: %s\n", qPrintable(db.DatabaseName()), qPrintable(ArchivioIncompleto(db, done.mancantiErp)));
        return 1;
    }
    const QStringList missing = OggettiArchivioMancanti(db);
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "divirave-host: still missing: %s\n", qPrintable(missing.join(", ")));
        return 1;
    }
    if (!done.creati.isEmpty())
        std::printf("created: %s\n", qPrintable(done.creati.join(", ")));
    if (!done.indiciDaCreare.isEmpty()) {
        // What was left comes after what was made, on a terminal too.
        std::fflush(stdout);
        std::fprintf(stderr, "divirave-host: %s\n", qPrintable(IndiciDaCreare(done)));
        return 3;
    }
    if (done.creati.isEmpty())
        std::printf("database up to date\n");
    return 0;
}

int PrintQuery(const QStringList& args)
{
    if (args.size() < 2)
        return Usage();
    Database db;
    db.SetDatabaseName(DatabaseName(args[0]));
    // A server checks the login; the embedded engine takes any.
    db.SetParams({"user_name=SYSDBA", "password=" + PasswordAmministratore()});
    db.Open();
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetParamCheck(false);
    q.SetSQL(args[1]);
    ApplyModuleFormats();
    QTextStream out(stdout);
    for (q.Open(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << q.Fields(i).AsString();
        out << row.join(" | ") << '\n';
    }
    return 0;
}

// A form the ERP's menus open, in this process: the library exports none.
int OpenForm(const QStringList& args)
{
    if (args.size() < 2)
        return Usage();
    const auto& forms = FormsMenu();
    const bool known = std::any_of(forms.begin(), forms.end(), [&](const FormMenu& form) { return args[0] == form.nome; });
    if (!known)
        return Usage();
    const bool shown = ApriFormMenu(args[0], args[1].toInt(), args.value(2)) == 1;
    std::printf("form %s %s\n", qPrintable(args[0]), shown ? "closed" : "not opened");
    return shown ? 0 : 1;
}

// The host lists every window it opens in its window table.
void RegisterWindow(int windowId)
{
    Database db;
    OpenUserDatabase(db);
    Transaction tr(&db);
    Query q(&db, &tr);
    q.SetSQL("UPDATE OR INSERT INTO VIVEZAZUDODU (IDFINESTRA, HANDLEFINESTRA) VALUES (:ID, NULL) MATCHING (IDFINESTRA)");
    q.ParamByName("ID").SetInteger(windowId);
    q.ExecQuery();
    tr.Commit();
}

// Whether a window of the module is still there for someone to close.
bool WindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) { return window->isVisible(); });
}

// How the last import and the last acquisition ended, as the module tells it.
int32_t esitoImportazione = ImportazioneFallita;
int32_t esitoAcquisizione = AcquisizioneFallita;

} // namespace

extern "C" __attribute__((visibility("default"))) void DivirAveEsitoImportazione(int32_t esito)
{
    esitoImportazione = esito;
}

extern "C" __attribute__((visibility("default"))) void DivirAveEsitoAcquisizione(int32_t esito)
{
    esitoAcquisizione = esito;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // The process of its own in which this program, or the module, makes a
    // database file: nothing but the engine's work, no application object.
    if (std::strcmp(argv[1], ComandoCreaFileDatabase) == 0) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const QString error = Database::CreateFileHere(arguments);
        if (error.isEmpty())
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    if (!FindHostCommand(name))
        return Usage();
    Database::SetCreationProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), {ComandoCreaFileDatabase});
    // Without a display (a scheduler on a server) the host runs on the
    // offscreen platform, as the library does: the imports work, the forms
    // say they need a display.
    const bool headless = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    char* offscreenArgv[] = {argv[0], platformOption, offscreen, nullptr};
    int offscreenArgc = 3;
    ProvideRuntimeFolder();
    QApplication app(headless ? offscreenArgc : argc, headless ? offscreenArgv : argv);
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    auto number = [&](int i) { return i < args.size() ? args[i].toInt() : 0; };

    try {
        if (name == "adduser")
            return AddUser(args);
        if (name == "makedb")
            return MakeDatabase(args);
        if (name == "upgradedb")
            return UpgradeDatabase(args);
        if (name == "query")
            return PrintQuery(args);
        if (name == "form") {
            StartScriptedKeys();
            return OpenForm(args);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "divirave-host: %s\n", qPrintable(ACapoLF(QString::fromUtf8(error.what()))));
        return 1;
    }

    const QString library = QCoreApplication::applicationDirPath() + "/libDivirAve.so";
    void* module = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "divirave-host: %s\n", dlerror());
        return 1;
    }
    void* entry = dlsym(module, argv[1]);
    if (!entry) {
        std::fprintf(stderr, "divirave-host: no export %s\n", argv[1]);
        return 2;
    }

    std::vector<char> buffer(DIVIRAVE_RESULT_BUFFER_SIZE, 0);
    int32_t result = 0;
    bool form = false;
    bool import = false;
    bool acquisition = false;
    const QByteArray line = args.value(args.size() - 1).toUtf8();
    if (name == "ScaricaImpegnaOrdiniFFW") {
        result = reinterpret_cast<decltype(&ScaricaImpegnaOrdiniFFW)>(entry)(number(0));
        std::fprintf(stderr, "divirave-host: ScaricaImpegnaOrdiniFFW does nothing but set the module's number and date"
                             " formats: the FFW orders are received in the portal order list (\"Ordini FFW\")\n");
    } else if (name == "ImportOrdiniWebE" || name == "ImportCorrispettiviWebE") {
        import = true;
        result = reinterpret_cast<decltype(&ImportOrdiniWebE)>(entry)(number(0), buffer.data());
    } else if (name == "ImportOrdiniWebESingolo") {
        import = true;
        char* choice = NewHostText(args.value(3));
        char* key = NewHostText(args.value(1));
        char* start = NewHostText(args.value(2));
        result = reinterpret_cast<decltype(&ImportOrdiniWebESingolo)>(entry)(number(0), buffer.data(), choice, key, start);
        ReleaseHostText(choice);
        ReleaseHostText(key);
        ReleaseHostText(start);
    } else if (name == "AcquisisciOrderE") {
        acquisition = true;
        result = reinterpret_cast<decltype(&AcquisisciOrderE)>(entry)(number(0), line.constData());
    } else if (name == "RiacquisisciOrderE") {
        acquisition = true;
        result = reinterpret_cast<decltype(&RiacquisisciOrderE)>(entry)(number(0), number(1), line.constData());
    } else {
        try {
            RegisterWindow(number(1));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "divirave-host: window table: %s\n", error.what());
        }
        // Typed into offscreen as into the forms of "form".
        StartScriptedKeys();
        result = reinterpret_cast<decltype(&ShowImpoInternetFormX)>(entry)(number(0), number(1));
        form = true;
    }

    // An import's own result is the length of its result text, 0 whether it
    // imported nothing or could not run: the host tells how it ended.
    if (import)
        std::printf("%s exit status %d\n", argv[1], int(esitoImportazione));
    else
        std::printf("%s returned %d\n", argv[1], result);
    if (buffer[0])
        std::printf("result text: %s\n", buffer.data());
    std::fflush(stdout);
    if (form && WindowShown())
        return app.exec();
    if (import)
        return esitoImportazione;
    // The value of a cancel is the value of a failure: the module tells which.
    return acquisition && esitoAcquisizione == AcquisizioneFallita ? 1 : 0;
}
