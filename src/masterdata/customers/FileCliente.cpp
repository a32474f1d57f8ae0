/*
 * Finds the base folder set up for the current user, then the customer's own folder inside it, and
 * shows a folder in the desktop's file manager. The path goes from the database into
 * FileCliente_CheckPercorsoBase, which also checks it on disk; a TFileCliente_Directory built on
 * such a base turns code and company name into a folder name and looks for it there. The functions
 * that can fail show their own message box, so a caller that gets false only has to stop.
 */
#include "masterdata/customers/FileCliente.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <climits>

#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/sys/RunAndWait.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// Adds the slash only when it is not there yet: "/srv/doc" and "/srv/doc/" both give "/srv/doc/".
QString ConSeparatore(const QString& cartella)
{
    return cartella.endsWith(u'/') ? cartella : cartella + u'/';
}

} // namespace

bool FileCliente_CheckPercorsoBase(TTabXForm& hub, QString& cartella)
{
    PrivateTransaction transazione(&hub.IBDatabase1);
    Query query(&hub.IBDatabase1, &*transazione);
    // The user's condition stands in the ON of the LEFT JOIN: a base path without a row for this
    // user still comes back, with PERCORSO_UTENTE null. In the WHERE it would drop that path. When
    // several base paths have the situation, the lowest ID wins.
    query.SetSQL(QStringList {"SELECT FIRST 1", "  A.ID,", "  A.PERCORSO AS PERCORSO_BASE,", "  B.PERCORSO AS PERCORSO_UTENTE",
        "FROM", "  PERCORSIBASE A", "  LEFT JOIN PERCORSIUTENTI B ON", "  A.ID=B.IDPERCORSO", "  AND", "  B.IDUTENTE=:UTENTE",
        "WHERE", "  EXISTS(", "    SELECT", "      *", "    FROM", "      PERCORSIBASESITUAZIONI C", "    WHERE",
        "      C.IDPERCORSO=A.ID", "      AND", "      C.NOMESITUAZIONE='FileCli'", "  )", "ORDER BY", "  A.ID"});
    query.ParamByName("UTENTE").SetInteger(hub.GetNumUser());
    query.Open();
    if (query.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun percorso base configurato con la situazione " + QM + "FileCli" + QM);
        return false;
    }
    const QString id = query.FieldByName("ID").AsString();
    const QString base = query.FieldByName("PERCORSO_BASE").AsString();
    const QString utente = query.FieldByName("PERCORSO_UTENTE").AsString();
    if (base.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna directory configurata per il percorso base ID " + id);
        return false;
    }
    // The user's part is relative to the base: "/srv/doc" and "u7" give "/srv/doc/u7".
    const QString percorso = utente.isEmpty() ? base : ConSeparatore(base) + utente;
    // A missing path and a path that is a plain file both end here; the folder is not created.
    if (!QFileInfo(percorso).isDir()) {
        Dialogs().ShowMessage(MessageKind::Warning, (utente.isEmpty() ? "Percorso base " : "Percorso personalizzato utente ")
                + QM + percorso + QM + " (ID " + id + ") non trovato");
        return false;
    }
    // Written only on success, so after false the caller's string is unchanged.
    cartella = percorso;
    return true;
}

TFileCliente_Directory::TFileCliente_Directory(const QString& base, const QString& codice, const QString& ragSoc)
    : base_(base)
    , codice_(codice)
    , ragSoc_(ragSoc)
{
}

QString TFileCliente_Directory::NomeCodice() const
{
    QString nome = codice_;
    // One character replaces one, so the length, and with it the filling, does not change: "A/1"
    // becomes "A_1" and then "A_1_______".
    for (QChar& carattere : nome)
        if (carattere < u' ' || carattere == QChar(0x7F) || QStringLiteral("/\\*?[]").contains(carattere))
            carattere = u'_';
    return RiempiADestra(nome, 10, u'_');
}

QString TFileCliente_Directory::NomeRagSoc() const
{
    // "Alfa & C. S.r.l." becomes "Alfa C S r l": the blank, the "&" and the next blank add a
    // single blank, because the name already ends with one. A blank left at either end goes with
    // the final trim.
    QString nome;
    for (const QChar carattere : ragSoc_) {
        if (IsLettera(carattere) || IsCifra(carattere))
            nome += carattere;
        else if (!nome.endsWith(u' '))
            nome += u' ';
    }
    return nome.trimmed();
}

QString TFileCliente_Directory::NomeDirectory() const
{
    // The code comes first because TrovaOCreaDirectory recognises a customer's folder by how its
    // name starts.
    return NomeCodice() + NomeRagSoc();
}

// Works on the names alone, without looking at the disk. The folder that TrovaOCreaDirectory
// returns can differ, when one made under another company name exists.
QString TFileCliente_Directory::PercorsoDirectory() const
{
    const QString nome = NomeDirectory();
    return nome.isEmpty() ? base_ : ConSeparatore(base_) + nome;
}

bool TFileCliente_Directory::TrovaOCreaDirectory(QString& cartella) const
{
    const QDir base(base_);
    QString nome = NomeDirectory();
    // The code's own prefix, compared as text: a folder of customer 42 is
    // never taken for customer 420.
    const QString prefisso = NomeCodice();
    // Sorted by name, so with several matches the first one is taken each time. Hidden folders are
    // listed too, since a code that starts with a dot makes a hidden folder.
    for (const QString& esistente : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        if (esistente.startsWith(prefisso)) {
            nome = esistente;
            break;
        }
    // Set before the checks below, so the value counts only when the result is true.
    cartella = base.filePath(nome);
    if (!QFileInfo(cartella).isDir() && !base.mkdir(nome)) {
        Dialogs().ShowMessage(MessageKind::Error, "Fallita creazione directory " + QM + cartella + QM);
        return false;
    }
    // A folder that is a link to somewhere else is not the customer's.
    const QString radice = QFileInfo(base_).canonicalFilePath();
    // Both sides are compared with their links resolved, so a base that is itself reached through
    // a link still matches. With base "/srv/doc", a link to "/mnt/x/y" has parent "/mnt/x" and is
    // refused. This has to follow the creation: the canonical path of a folder that does not exist
    // is empty.
    if (QFileInfo(QFileInfo(cartella).canonicalFilePath()).absolutePath() != radice) {
        Dialogs().ShowMessage(MessageKind::Error, "La directory " + QM + cartella + QM + " è esterna al percorso base");
        return false;
    }
    return true;
}

void ApriEsplora(const QString& cartella)
{
    const QString programma = QStandardPaths::findExecutable("xdg-open");
    if (programma.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Error,
            "Impossibile aprire la directory " + QM + cartella + QM + ": nessun gestore di file disponibile (xdg-open)");
        return;
    }
    // The folder goes as one argument, absolute so that it never reads as
    // an option; the form waits, as long as it takes, for the program.
    RunOptions opzioni;
    // The highest value an int holds, in milliseconds: about 24 days.
    opzioni.TimeLimitMs = INT_MAX;
    const RunResult esito = RunAndWait(programma, {QFileInfo(cartella).absoluteFilePath()}, opzioni);
    // The exit code means something only for a program that started, so this case is told apart
    // first.
    if (!esito.Started)
        Dialogs().ShowMessage(MessageKind::Error, "Operazione fallita (error code di sistema: " + esito.StartError + ")");
    else if (esito.ExitCode != 0)
        Dialogs().ShowMessage(MessageKind::Error, "Operazione fallita (error code di sistema: " + QString::number(esito.ExitCode)
                + ")" + (esito.ErrorOutput.isEmpty() ? QString() : "\r\n" + QString::fromLocal8Bit(esito.ErrorOutput).trimmed()));
}
