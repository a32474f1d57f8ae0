/*
 * Opens the user database of a session, tells who the user is and connects the session to its
 * company databases. The constructor wires connections, transactions and the shared query
 * together, opens the user database and sees to its TABSCRIPT table; in mode 3 it stops after the
 * wiring. SetUserPerNum then fixes the current user, reading name and company from the UTENTI
 * table in mode 0 and from INI files in mode 1. ConnettiDatabase1 to 5 look their path up among
 * the session values, which must be loaded by then. Look-ups that share QueryDizivev must close it
 * before another starts.
 */
#include "session/TabXForm.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/sys/IniFile.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/DatabaseLocation.h"
#include "session/DatabaseUtenti.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

const char* const TabScriptDefinition[] = {
    "CREATE TABLE TABSCRIPT(",
    "PROGETTO VARCHAR(15) NOT NULL,",
    "SCRIPTFORM VARCHAR(15) NOT NULL,",
    "CONTESTO SMALLINT NOT NULL,",
    "UTENTE VARCHAR(15) NOT NULL,",
    "DESCRIZIONESITUAZIONE BLOB,",
    "SCRIPT BLOB,",
    "MODIFICATODAUTENTE SMALLINT,",
    "DATAULTIMAMODIFICA DATE,",
    "STATUS SMALLINT,",
    "CONSTRAINT ZUVUDO_CHIAVEPRIMARIA PRIMARY KEY (PROGETTO,SCRIPTFORM,CONTESTO,UTENTE));",
};

// Compares two passwords in time that does not depend on where they differ.
bool HubSamePassword(const QString& a, const QString& b)
{
    // Hashing first gives two arrays of 32 bytes whatever the lengths of the passwords, so one
    // counter can index both. The loop has no early exit: differing bits pile up in `diff`, which
    // stays 0 when all 32 pairs of bytes agree.
    const QByteArray x = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray y = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    unsigned char diff = 0;
    for (int i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

} // namespace

TTabXForm::TTabXForm(int mode)
    : mode_(mode)
{
    // In Firebird, concurrency means a snapshot: reads see the data as committed when the
    // transaction began. With nowait, a row locked by another transaction raises an error at once
    // instead of holding the program up.
    IBTransaction1.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    IBTransaction1.SetDefaultDatabase(&IBDatabase1);
    IBDatabase1.SetDefaultTransaction(&IBTransaction1);
    IBTransaction2.SetDefaultDatabase(&IBDatabase2);
    IBTransaction3.SetDefaultDatabase(&IBDatabase3);
    IBTransaction4.SetDefaultDatabase(&IBDatabase4);
    IBTransaction5.SetDefaultDatabase(&IBDatabase5);
    TransazioneUser.SetDefaultDatabase(&IBDatabaseUser);
    QueryDizivev.SetDatabase(&IBDatabaseUser);
    QueryDizivev.SetTransaction(&TransazioneUser);
    if (mode_ == 3)
        return;

    const QString folder = ProgramFolder();
    green_ = folder + "Grafica/Verde.bmp";
    red_ = folder + "Grafica/Rosso.bmp";
    // The host makes the user database with its first user (adduser): one
    // made here would hold no user, and the session could not start. One
    // another program is making (adduser's first use, in the folder it
    // made) is opened once whole.
    const QString userDatabase = folder + "user/user.fdb";
    // Declared out here so that a turn taken for the missing file is still held when the table is
    // checked further down; it lives until the constructor ends. A session that finds both the
    // file and the table takes no turn.
    std::optional<TurnoDatabaseUtenti> turno;
    if (!QFile::exists(userDatabase)) {
        try {
            if (QFileInfo(folder + "user").isDir())
                turno.emplace(folder + "user");
        } catch (const DbError& errore) {
            Dialogs().ShowMessage(MessageKind::Error, errore.Message());
            throw ESessioneNonAvviabile(errore.what());
        }
        // Asked a second time because the file may have been completed while this program waited
        // for its turn.
        if (!QFile::exists(userDatabase)) {
            const QString testo = DatabaseUtentiAssente(userDatabase);
            Dialogs().ShowMessage(MessageKind::Error, testo);
            throw ESessioneNonAvviabile(testo.toStdString());
        }
    }
    bool aperto = false;
    try {
        aperto = ApriDatabase(IBDatabaseUser, folder + "user/", "user.fdb", {}, {});
    } catch (const DbError& errore) {
        Dialogs().ShowMessage(MessageKind::Error, DatabaseUtentiNonUtilizzabile(userDatabase, errore));
    }
    // Without its users and parameters no step of the session can run: each
    // would only fail again on the closed connection, in words that hide why.
    if (!aperto) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore inizializzazione database utenti");
        throw ESessioneNonAvviabile("Errore inizializzazione database utenti");
    }
    QueryDizivev.SetSQL("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS\nWHERE RDB$RELATION_NAME='TABSCRIPT'");
    QueryDizivev.Open();
    const bool present = !QueryDizivev.Eof();
    QueryDizivev.Close();
    if (!present) {
        try {
            // Programs starting at once on a new folder all find it missing:
            // one makes it, the others find it made when their turn comes.
            if (!turno)
                turno.emplace(folder + "user");
            // Looked up again under the turn, as the first look was made without one. A failure
            // here is shown but not thrown: the session starts without TABSCRIPT, unlike the
            // failures above, which end the constructor.
            if (!OggettoPresente(IBDatabaseUser, OggettoTabScript()))
                CreaTabScript(IBDatabaseUser, TransazioneUser);
        } catch (const DbError&) {
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno di CREATE: impossibile creare la tabella TABSCRIPT");
        }
    }
}

OggettoSchema TTabXForm::OggettoTabScript()
{
    QStringList ddl;
    for (const char* line : TabScriptDefinition)
        ddl << QString::fromLatin1(line);
    // Turns the closing "UTENTE));" into "UTENTE))", since the semicolon ends a statement in a
    // script and is no part of the statement itself. The last line of the definition must
    // therefore go on ending in exactly one semicolon.
    ddl.last().chop(1);
    return {OggettoSchema::Tipo::Tabella, QStringLiteral("TABSCRIPT"), ddl};
}

void TTabXForm::CreaTabScript(Database& database, Transaction& transaction)
{
    RiparaNumeriTabelle(database);
    // A snapshot older than the repair could not number a new table.
    transaction.Restart();
    Query create(&database, &transaction);
    create.SetSQL(OggettoTabScript().ddl);
    create.ExecQuery();
    transaction.Commit();
}

// Members are destroyed in reverse order of declaration, so QueryDizivev goes before
// TransazioneUser and each transaction before its database. Keep that order in the class when
// adding a connection.
TTabXForm::~TTabXForm() = default;

// ---------------------------------------------------------------- identity

void TTabXForm::SetUserPerNum(int number)
{
    // Number and name must be set before the company is read, since FileIniUtente builds its path
    // from both: user 7 named OPER has "7 OPER.INI". In mode 3 the company keeps its earlier
    // value.
    userNumber_ = number;
    userName_ = GetNomeUserPerNum(number);
    userPassword_ = GetPasswordUserPerNome(userName_);
    if (mode_ == 1)
        company_ = IniFile(FileIniUtente()).ReadString(QStringLiteral("STATUS MACCHINA"), QStringLiteral("UltimaDitta"));
    else if (mode_ == 0)
        company_ = GetDittaUserPerNome(GetNomeUserPerNum(number));
}

QString TTabXForm::FileIniUtente() const
{
    return ProgramFolder() + QStringLiteral("NOMIDIT/USERCFG/%1 %2.INI").arg(userNumber_).arg(userName_);
}

void TTabXForm::SetUserPerNome(const QString& name)
{
    SetUserPerNum(GetNumUserPerNome(name));
}

QString TTabXForm::GetNomeUserPerNum(int number)
{
    if (mode_ == 1) {
        // The sections are "<number> <name>": the number must be the user's
        // whole number, or user 1 would take the name of user 11.
        QString name;
        QStringList sections;
        CaricaSezioniUtentiIni(sections);
        for (const QString& section : sections) {
            const qsizetype blank = section.indexOf(u' ');
            // For user 1, the section "11 OPER" has its first blank at 2, so "11" is compared with
            // "1" and fails. A section without a blank, or beginning with one, is passed over. The
            // text after the first blank is kept whole, so a name may contain blanks; if two
            // sections carry the number, the last one counts.
            if (blank > 0 && section.left(blank) == QString::number(number))
                name = section.mid(blank + 1);
        }
        return name;
    }
    if (mode_ != 0)
        return {};
    QueryDizivev.SetSQL("SELECT NOMEUTENTE FROM UTENTI\nWHERE (CODICE=:CODICE)");
    QueryDizivev.ParamByName("CODICE").SetInteger(number);
    QueryDizivev.Open();
    const QString name = QueryDizivev.FieldByName("NOMEUTENTE").AsString();
    QueryDizivev.Close();
    return name;
}

int TTabXForm::GetNumUserPerNome(const QString& name)
{
    if (mode_ != 0 || name.isEmpty())
        return 0;
    QueryDizivev.SetSQL("SELECT CODICE FROM UTENTI\nWHERE (NOMEUTENTE=:NOME)");
    QueryDizivev.ParamByName("NOME").SetString(name);
    QueryDizivev.Open();
    const int number = QueryDizivev.FieldByName("CODICE").AsInteger();
    QueryDizivev.Close();
    return number;
}

QString TTabXForm::GetPasswordUserPerNome(const QString& name)
{
    if (mode_ != 0)
        return {};
    QueryDizivev.SetSQL("SELECT PWDUTENTE FROM UTENTI\nWHERE (NOMEUTENTE=:NOME)");
    QueryDizivev.ParamByName("NOME").SetString(name);
    QueryDizivev.Open();
    const QString password = QueryDizivev.FieldByName("PWDUTENTE").AsString();
    QueryDizivev.Close();
    return password;
}

QString TTabXForm::GetDittaUserPerNome(const QString& name)
{
    if (mode_ != 0)
        return {};
    // Begins a new transaction so that a company changed by another program is seen; an older
    // snapshot could still show the former one.
    TransazioneUser.Restart();
    QueryDizivev.SetSQL("SELECT DITTA FROM UTENTI\nWHERE (NOMEUTENTE=:NOME)");
    QueryDizivev.ParamByName("NOME").SetString(name);
    QueryDizivev.Open();
    const QString company = QueryDizivev.FieldByName("DITTA").AsString();
    QueryDizivev.Close();
    return company;
}

void TTabXForm::CaricaUser(QStringList& names)
{
    // Names are added to the list, which is not cleared first. Mode 1 gives whole section names,
    // such as "7 OPER", while mode 0 gives the bare names in order of code.
    if (mode_ == 1) {
        QStringList sections;
        CaricaSezioniUtentiIni(sections);
        names << sections;
    }
    if (mode_ != 0)
        return;
    QueryDizivev.SetSQL("SELECT NOMEUTENTE FROM UTENTI\nORDER BY CODICE");
    for (QueryDizivev.Open(); !QueryDizivev.Eof(); QueryDizivev.Next())
        names << QueryDizivev.FieldByName("NOMEUTENTE").AsString();
    QueryDizivev.Close();
}

bool TTabXForm::VerificaPasswordUser(const QString& name, const QString& password)
{
    if (mode_ != 0)
        return true;
    QueryDizivev.SetSQL("SELECT PWDUTENTE FROM UTENTI\nWHERE (NOMEUTENTE=:NOME)");
    QueryDizivev.ParamByName("NOME").SetString(name);
    QueryDizivev.Open();
    const bool found = !QueryDizivev.Eof();
    const QString stored = QueryDizivev.FieldByName("PWDUTENTE").AsString();
    QueryDizivev.Close();
    if (!found)
        return false;
    return stored.isEmpty() || HubSamePassword(stored, password);
}

QString TTabXForm::DecodificaNomeUser(int number)
{
    // A query of its own leaves a cursor open on QueryDizivev untouched, so this can be called
    // while that one is being read. The mode is not tested: the name comes from UTENTI.
    Query query(&IBDatabaseUser, &TransazioneUser);
    query.SetSQL("SELECT NOMEUTENTE\nFROM UTENTI\nWHERE CODICE=:CODICE");
    query.ParamByName("CODICE").SetInteger(number);
    query.Open();
    return query.FieldByName("NOMEUTENTE").AsString();
}

int TTabXForm::ProfiloSicurezzaUtente()
{
    TransazioneUser.Restart();
    QueryDizivev.SetSQL("SELECT PROFILOSICUREZZA\nFROM UTENTI\nWHERE CODICE=:CODICE");
    QueryDizivev.ParamByName("CODICE").SetInteger(userNumber_);
    QueryDizivev.Open();
    const int profile = QueryDizivev.FieldByName("PROFILOSICUREZZA").AsInteger();
    QueryDizivev.Close();
    return profile;
}

// ---------------------------------------------------------------- connections

void TTabXForm::ConnettiDatabase(Database& database, const QString& path, const QString& name)
{
    // A session without the parameter must not create a stray database in
    // whatever folder is current; the operator learns which value is missing.
    const int cut = int(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'))) + 1;
    // With "C:/dati/archivio.fdb" the last separator is at 7 and `cut` is 8, giving the folder
    // "C:/dati/" and the file "archivio.fdb". Without a separator lastIndexOf gives -1, `cut` is 0
    // and the whole path is the file name.
    bool aperto = false;
    try {
        if (path.trimmed().isEmpty())
            Dialogs().ShowMessage(MessageKind::Error,
                QString("Nessun archivio da aprire: \"%1\" dell'utente %2 non è impostato (divirave-host adduser)")
                    .arg(name.isEmpty() ? QStringLiteral("Archivio") : name)
                    .arg(userNumber_));
        else
            aperto = ApriDatabase(database, path.left(cut), path.mid(cut), {}, {});
    } catch (const DbError& errore) {
        Dialogs().ShowMessage(MessageKind::Error, errore.Message());
    }
    // An empty path, an error and a plain refusal all end here, the first two after a message of
    // their own. Nothing is thrown or returned, so the caller goes on without this database having
    // been opened.
    if (!aperto)
        Dialogs().ShowMessage(MessageKind::Error, "Errore apertura archivio");
}

// This one takes the path itself, the others the name of a session value whose text is the path.
// It shares IBDatabase1 with ConnettiDatabase1, so a session uses one or the other.
void TTabXForm::ConnettiDatabase0(const QString& path) { ConnettiDatabase(IBDatabase1, path, {}); }
void TTabXForm::ConnettiDatabase1(const QString& name) { ConnettiDatabase(IBDatabase1, GetV(name), name); }
void TTabXForm::ConnettiDatabase2(const QString& name) { ConnettiDatabase(IBDatabase2, GetV(name), name); }
void TTabXForm::ConnettiDatabase3(const QString& name) { ConnettiDatabase(IBDatabase3, GetV(name), name); }
void TTabXForm::ConnettiDatabase4(const QString& name) { ConnettiDatabase(IBDatabase4, GetV(name), name); }
void TTabXForm::ConnettiDatabase5(const QString& name) { ConnettiDatabase(IBDatabase5, GetV(name), name); }

bool TTabXForm::ScritturaHandleDiApertura(int windowId, qint64 handle)
{
    try {
        TransazioneUser.Restart();
        QueryDizivev.SetSQL("UPDATE VIVEZAZUDODU SET HANDLEFINESTRA=:HANDLE\nWHERE IDFINESTRA=:IDFINESTRA");
        // The handle is 64 bits wide and is stored as its decimal text. A result of true means
        // that the statement ran and was committed, not that a row had this window's number.
        QueryDizivev.ParamByName("HANDLE").SetString(QString::number(handle));
        QueryDizivev.ParamByName("IDFINESTRA").SetInteger(windowId);
        QueryDizivev.ExecQuery();
        TransazioneUser.CommitRetaining();
        return true;
    } catch (const std::exception& error) {
        qWarning("Window registration failed: %s", error.what());
        return false;
    }
}
