// Access flags of delivery notes and the retroactive change of a goods-in
// row, each on a transaction of its own.

#include "documents/core/DataModuleDocF.h"

#include <QDate>
#include <exception>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/SegnalazSvegliaForm.h"
#include "session/Utilita.h"

#include <QLabel>

namespace {

// The flag names come from the callers: only a plain integer column that
// ACCESSIDDT has may stand in a statement (its name is upper case, as the
// catalogue keeps it).
bool ColonnaAccessiDDT(Database& database, Transaction& transazione, const QString& campo, QString& colonna)
{
    // The name is brought to upper case before it is checked and looked up, because the catalogue
    // comparison below is case sensitive. A name that IdentificatoreValido rejects with a DbError
    // is answered with false, so each caller decides what an unusable column means for it.
    try {
        colonna = IdentificatoreValido(campo.trimmed().toUpper());
    } catch (const DbError&) {
        return false;
    }
    // The two key columns exist in the table but are not flags. Letting them through would allow a
    // write to change the row's identity, and the INSERT of SetCampoAccessiDDT would list the same
    // column twice.
    if (colonna == "ID" || colonna == "IDDDT")
        return false;
    Query query(&database, &transazione);
    // The system tables pad identifiers with blanks, hence the TRIM on the field name. The count
    // is 1 when the column exists and 0 when it does not, so a name that is well formed but
    // unknown is refused here.
    query.SetSQL(QStringList{"SELECT COUNT(*) FROM RDB$RELATION_FIELDS",
        "WHERE RDB$RELATION_NAME='ACCESSIDDT' AND TRIM(RDB$FIELD_NAME)=:CAMPO"});
    query.ParamByName("CAMPO").SetString(colonna);
    query.Open();
    return query.Fields(0).AsInteger() > 0;
}

// Being noreturn, it lets the callers go on after a failed check without an else or a return: the
// code below a call to it can rely on the check having passed.
[[noreturn]] void FallisceCarico(const QString& messaggio)
{
    throw DbError(messaggio, 0, {});
}

} // namespace

// Reads one flag of a delivery note. The answer -1 covers an unknown column, a note without a row,
// a null flag and any standard exception, so a caller cannot tell these cases apart and must not
// store -1 as a flag value of its own.
int TDataModuleDocF::GetCampoAccessiDDT(int idDDT, const QString& campo)
{
    try {
        Transaction transazione(&hub_->IBDatabase1);
        QString colonna;
        if (!ColonnaAccessiDDT(hub_->IBDatabase1, transazione, campo, colonna))
            return -1;
        Query query(&hub_->IBDatabase1, &transazione);
        // A column name cannot be passed as a parameter, so it is joined into the text. This is
        // why the check against the catalogue must come first, and why the normalised `colonna` is
        // used here and not the caller's `campo`.
        query.SetSQL(QStringList{"SELECT " + colonna, "FROM ACCESSIDDT", "WHERE IDDDT=:IDDDT"});
        query.ParamByName("IDDDT").SetInteger(idDDT);
        query.Open();
        if (query.Eof() || query.Fields(0).IsNull())
            return -1;
        return query.Fields(0).AsInteger();
    } catch (const std::exception&) {
        return -1;
    }
}

// Writes one flag, creating the note's row if there is none yet. Unlike the reading method it
// reports a failure to the user itself, so callers that get false need not show a message of their
// own.
bool TDataModuleDocF::SetCampoAccessiDDT(int idDDT, const QString& campo, int valore)
{
    try {
        Transaction transazione(&hub_->IBDatabase1);
        QString colonna;
        if (!ColonnaAccessiDDT(hub_->IBDatabase1, transazione, campo, colonna))
            throw DbError("Colonna " + campo + " inesistente nella tabella ACCESSIDDT", 0, {});
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL(QStringList{"SELECT COUNT(*) AS TOT", "FROM ACCESSIDDT", "WHERE IDDDT=:IDDDT"});
        query.ParamByName("IDDDT").SetInteger(idDDT);
        query.Open();
        // The count chooses the statement: 0 leads to an INSERT with a new ID from the generator,
        // 1 or more to an UPDATE of the rows with that IDDDT. On an INSERT just this flag is given
        // a value, so the other flags take whatever default the table has.
        const bool nuova = query.FieldByName("TOT").AsInteger() == 0;
        query.Close();
        if (nuova)
            query.SetSQL(QStringList{"INSERT INTO ACCESSIDDT(", "ID,", "IDDDT,", colonna, ")", "VALUES(",
                "GEN_ID(IDACCESSIDDTCOUNTER,1),", ":IDDDT,", ":VALORE", ")"});
        else
            query.SetSQL(QStringList{"UPDATE ACCESSIDDT SET", colonna + "=:VALORE", "WHERE IDDDT=:IDDDT"});
        // Both statements use the same two parameter names, so one binding serves either of them.
        // A rename in one text must be made in the other as well.
        query.ParamByName("IDDDT").SetInteger(idDDT);
        query.ParamByName("VALORE").SetInteger(valore);
        query.ExecQuery();
        transazione.Commit();
        return true;
    } catch (const std::exception& errore) {
        // An unknown column also ends here, through the DbError thrown above, so a misspelt flag
        // name shows up as an error dialog and not as a silent false.
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante l'aggiornamento degli accessi DDT\r" + QString::fromUtf8(errore.what()));
        return false;
    }
}

// Shows the notice once: the flag is put back to 0 after the dialog closes, and the next call
// finds nothing to show. The result is false just when that reset fails; a flag that is 0, missing
// or unreadable (-1) counts as nothing to report and gives true.
bool TDataModuleDocF::VerificaSegnalazioniDDT(int idDDT)
{
    if (GetCampoAccessiDDT(idDDT, "NUOVEINTEGRAZIONIPRONTE") != 1)
        return true;
    TSegnalazSvegliaForm avviso;
    avviso.LabelAvviso->setText("Integrazioni pronte");
    Dialogs().ExecModal(avviso);
    return SetCampoAccessiDDT(idDDT, "NUOVEINTEGRAZIONIPRONTE", 0);
}

// Rewrites price and quantity of a goods-in row already recorded, carries them to the linked
// warehouse movement, and then has the article's progressives recalculated. Success is the return
// value true; a failed check or update leaves through the DbError thrown by FallisceCarico, so no
// path returns false.
bool TDataModuleDocF::ModificaCaricoRetroattiva(const QString& idDDT, const QString& riga, const QString& codice,
    const QString& estensione, double quantita, double prezzo, int tipoModifica)
{
    // The keys arrive as text and must both be whole numbers. Text that is not is reported with
    // the same message as a row that does not exist, since neither can point to one.
    qint64 documento = 0, numeroRiga = 0;
    const bool ok = ChiaveIntera(idDDT, documento) && ChiaveIntera(riga, numeroRiga);
    const QString nonTrovata = "Riga n° " + riga + " del DDT di carico " + idDDT + " non trovata";
    if (!ok)
        FallisceCarico(nonTrovata);

    PrivateTransaction privata(&hub_->IBDatabase1);
    Transaction& transazione = *privata;
    Query query(&hub_->IBDatabase1, &transazione);
    query.SetSQL(QStringList{"SELECT", "   CODICEARTICOLO,", "   ESTENSIONECODICE,", "   RIFMOVMAG,", "   PREZZOUNITARIO,",
        "   QUANTITAINCIFRE,", "   NOTE", "FROM", "   RIGHEDDTCAR", "WHERE", "   (CODICEDOCUMENTO=:DOCUMENTO)", "   AND(NRIGA=:RIGA)"});
    query.ParamByName("DOCUMENTO").SetInt64(documento);
    query.ParamByName("RIGA").SetInt64(numeroRiga);
    query.Open();
    if (query.Eof())
        FallisceCarico(nonTrovata);
    const QString codiceRiga = query.FieldByName("CODICEARTICOLO").AsString();
    const QString estensioneRiga = query.FieldByName("ESTENSIONECODICE").AsString();
    // The caller states which article it believes is on the row. If the row now holds another code
    // or extension the change stops before any write, because the new price and the recalculation
    // below would concern the wrong article.
    if (codiceRiga != codice || estensioneRiga != estensione)
        FallisceCarico("La riga n° " + riga + " del DDT di carico " + idDDT + " fa riferimento all'articolo \""
            + (codiceRiga + " " + estensioneRiga).trimmed() + "\" anziché \"" + (codice + " " + estensione).trimmed() + "\"");
    // A row may have no warehouse movement. The null test is kept apart from the number, so that
    // the later steps depend on whether a link exists and not on the value read for it.
    const bool conMovimento = !query.FieldByName("RIFMOVMAG").IsNull();
    const qint64 movimento = query.FieldByName("RIFMOVMAG").AsInt64();
    QString note = query.FieldByName("NOTE").AsString();
    // The old price and quantity are taken as text now, because the query is reused for the UPDATE
    // and the note must record what the row held before it.
    const QString prezzoPrima = FloatToStr(query.FieldByName("PREZZOUNITARIO").AsFloat());
    const QString quantitaPrima = FloatToStr(query.FieldByName("QUANTITAINCIFRE").AsFloat());
    query.Close();

    // Just the kinds 0 and 1 leave a trace in the notes. With another value of tipoModifica the
    // prices are changed all the same and the note is written back as it was.
    if (tipoModifica == 0 || tipoModifica == 1) {
        if (!note.isEmpty())
            note += '\r';
        // The tag holds the kind, the user number, the day, and the former price and quantity. For
        // kind 0, user 7, old price 12 and old quantity 10 it reads <CAMBIO_PREZZO_LIGHT
        // 7;dd/MM/yyyy;12;10>, with the current day in place of the pattern. Earlier tags stay in
        // front, divided by a carriage return.
        note += QString("<") + (tipoModifica == 0 ? "CAMBIO_PREZZO_LIGHT" : "CAMBIO_PREZZO_CRITICO") + " "
            + QString::number(hub_->GetNumUser()) + ";" + QDate::currentDate().toString("dd/MM/yyyy") + ";" + prezzoPrima + ";"
            + quantitaPrima + ">";
    }
    // The amount is computed with three zero discounts, and the UPDATE below sets the three
    // discount columns to 0 too. The two must stay in step, or the stored amount would no longer
    // follow from the price, quantity and discounts of the row.
    const double importo = Arrotonda(ImportoRigaDDTCar(prezzo, quantita, 0, 0, 0), mag_->DecimaliImportiTot);

    const QString rigaDelDDT = "riga n° " + riga + " del DDT di carico " + idDDT;
    try {
        query.SetSQL(QStringList{"UPDATE RIGHEDDTCAR SET", "PREZZOUNITARIO=:PREZZO,", "QUANTITAINCIFRE=:QUANTITA,",
            "IMPORTO=:IMPORTO,", "NOTE=:NOTE,", "SCONTO=0,", "SCONTO2=0,", "SCONTO3=0", "WHERE", "   (CODICEDOCUMENTO=:DOCUMENTO)",
            "   AND(NRIGA=:RIGA)"});
        query.ParamByName("PREZZO").SetFloat(prezzo);
        query.ParamByName("QUANTITA").SetFloat(quantita);
        query.ParamByName("IMPORTO").SetFloat(importo);
        query.ParamByName("NOTE").SetString(note);
        query.ParamByName("DOCUMENTO").SetInt64(documento);
        query.ParamByName("RIGA").SetInt64(numeroRiga);
        query.ExecQuery();
    } catch (const DbError&) {
        FallisceCarico("Errore interno durante l'aggiornamento della " + rigaDelDDT);
    }
    // Stays empty when the row has no movement or the movement is not found, and this is what
    // skips the recalculation at the end.
    QString magazzino;
    if (conMovimento) {
        // The progressives to recalculate are those of the movement's own warehouse.
        query.SetSQL(QStringList{"SELECT MAGAZZINO FROM MOVMAG", "WHERE", "   ID=:ID"});
        query.ParamByName("ID").SetInt64(movimento);
        query.Open();
        if (!query.Eof())
            magazzino = query.FieldByName("MAGAZZINO").AsString();
        query.Close();
        try {
            query.SetSQL(QStringList{"UPDATE MOVMAG SET", "QUANTITA=:QUANTITA,", "PREZZO=:PREZZO", "WHERE", "   ID=:ID"});
            query.ParamByName("QUANTITA").SetFloat(quantita);
            query.ParamByName("PREZZO").SetFloat(prezzo);
            query.ParamByName("ID").SetInt64(movimento);
            query.ExecQuery();
        } catch (const DbError&) {
            FallisceCarico("Errore interno durante l'aggiornamento del movimento di magazzino collegato alla " + rigaDelDDT);
        }
    }
    // Row and movement are committed together, so one is not stored without the other. The
    // recalculation comes after and is not handed this transaction: if it fails, the caller gets
    // an exception while the new price and quantity are already stored.
    transazione.Commit();

    if (!magazzino.isEmpty()) {
        QString errore;
        // The whole opening up to today: the changed movement may be of any day of it.
        if (!mag_->RicalcoloProgMag(magazzino, AperturaMagazzino(magazzino), QString(),
                QDate::currentDate().toString("dd/MM/yyyy"), codice, estensione, errore))
            FallisceCarico(errore);
    }
    return true;
}
