/*
 * Looks up, for a user, the program and the content path configured in PERCORSIPROGRAMMI, and
 * checks them against the disk. LeggiInfoApertura does the query and the checks; the other lookups
 * call it with the stored user and use one part of its result. They therefore raise the same
 * errors, and touch the disk and the database at each call, as nothing is cached.
 */
#include "session/PercorsiProgrammi.h"

#include <QProcess>
#include <stdexcept>

#include "platform/db/Query.h"
#include "session/Directory.h"
#include "session/File.h"
#include "session/RUDIVEvediro.h"

TPercorsiProgrammi::TPercorsiProgrammi(Database* database, int utente)
    : database_(database)
    , utente_(utente)
{
}

QString TPercorsiProgrammi::NomeProgramma(int programma)
{
    switch (programma) {
    case Excel: return QStringLiteral("EXCEL");
    case Word: return QStringLiteral("WORD");
    case Notepad: return QStringLiteral("NOTEPAD");
    case NotepadPlus: return QStringLiteral("NOTEPADPLUS");
    default: return {};
    }
}

void TPercorsiProgrammi::LeggiInfoApertura(
    int programma, const QString& nomeContenuto, int utente, TPerProgr_InfoApertura& info)
{
    // Clears what the caller passed in, so that a lookup that finds no row leaves no older paths
    // behind.
    info = {};
    const QString nome = NomeProgramma(programma);
    // Names the row in each error text. The last two values go in through one arg() call, so a
    // "%1" inside the content name is not taken for a placeholder.
    const QString riga = QStringLiteral("PERCORSIPROGRAMMI per UTENTE: \"%1\" PROGRAMMMA: \"%2\" CONTENUTO: \"%3\"")
                             .arg(utente).arg(nome, nomeContenuto);
    {
        // The block ends the database work before the disk is looked at.
        std::unique_ptr<Transaction> transazione = NuovaTransazione(*database_, 0);
        Query query(database_, transazione.get());
        const QStringList select = {"SELECT", "  IDUTENTE,", "  PERCORSOPROGRAMMA,", "  PERCORSOCONTENUTO", "FROM",
            "  PERCORSIPROGRAMMI", "WHERE"};
        // Starts with "AND" because each half of the UNION puts its own IDUTENTE condition in
        // front. For user 7 the descending order gives 7, then -1, and only the first row is read.
        const QStringList filter = {"  AND", "  PROGRAMMA=:PROGRAMMA", "  AND", "  NOMECONTENUTO=:NOMECONTENUTO"};
        // The user's own row comes before the one for every user.
        query.SQL() << select << "  IDUTENTE=:UTENTE" << filter << "UNION" << select << "  IDUTENTE=-1" << filter
                    << "ORDER BY 1 DESC";
        query.ParamByName("UTENTE").SetInteger(utente);
        query.ParamByName("PROGRAMMA").SetString(nome);
        query.ParamByName("NOMECONTENUTO").SetString(nomeContenuto);
        query.Open();
        if (query.Eof())
            throw std::runtime_error((QStringLiteral("Si prega di specificare i percorsi su ") + riga).toStdString());
        info.PercorsoProgramma = query.FieldByName("PERCORSOPROGRAMMA").AsString();
        info.PercorsoContenuto = query.FieldByName("PERCORSOCONTENUTO").AsString();
        query.Close();
        transazione->Commit();
    }

    // An empty program path passes: ProgrammaImpostato reports it as false. A path that is given
    // must exist.
    if (!info.PercorsoProgramma.isEmpty() && !TFile::Exists(info.PercorsoProgramma))
        throw std::runtime_error((QStringLiteral("Informazioni errate su ") + riga + QStringLiteral("\r(Programma \"")
            + info.PercorsoProgramma + QStringLiteral("\" non trovato)")).toStdString());
    if (info.PercorsoContenuto.isEmpty())
        throw std::runtime_error((QStringLiteral("Informazioni incomplete su ") + riga).toStdString());
    // The folder with its closing "/", empty when the path names none.
    const QString cartella = info.PercorsoContenuto.left(info.PercorsoContenuto.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the folder is checked, not the content itself: "C:/dati/listino.xls" is tested as
    // "C:/dati/".
    if (!TDirectory::Exists(cartella))
        throw std::runtime_error((QStringLiteral("Informazioni errate su ") + riga
            + QStringLiteral("\r(Percorso contenuto \"") + cartella + QStringLiteral("\" non trovato)")).toStdString());
}

void TPercorsiProgrammi::PercorsoContenuto(int programma, const QString& nomeContenuto, QString& percorso)
{
    TPerProgr_InfoApertura info;
    LeggiInfoApertura(programma, nomeContenuto, utente_, info);
    percorso = info.PercorsoContenuto;
}

void TPercorsiProgrammi::ApriProgramma(int programma, const QString& nomeContenuto)
{
    TPerProgr_InfoApertura info;
    LeggiInfoApertura(programma, nomeContenuto, utente_, info);
    // No shell: the content path stays one argument whatever it holds.
    QProcess::startDetached(info.PercorsoProgramma, {info.PercorsoContenuto});
}

// False means a valid row without a program; a missing row or a wrong path raises instead.
bool TPercorsiProgrammi::ProgrammaImpostato(int programma, const QString& nomeContenuto)
{
    TPerProgr_InfoApertura info;
    LeggiInfoApertura(programma, nomeContenuto, utente_, info);
    return !info.PercorsoProgramma.isEmpty();
}
