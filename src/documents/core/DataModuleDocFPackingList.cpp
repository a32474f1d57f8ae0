// The packing list of a document: its packages ("colli") with their label
// codes and the articles each one holds.

#include "documents/core/DataModuleDocF.h"

#include <exception>
#include <optional>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// The packages of one document that count: those not cancelled.
const QStringList colliDelDocumento{"WHERE (IDDOC=:IDDOC)", "AND(LINEADOC=:LINEA)", "AND(COALESCE(ANNULLATO,0)=0)"};

// Turns a key given as text into a number through ChiaveIntera. An empty result marks text that is
// no integer, so a caller can tell it from a key of 0 and give its own answer: an exception,
// false, 0 or an empty text.
std::optional<qint64> ChiavePkList(const QString& testo)
{
    qint64 valore = 0;
    const bool ok = ChiaveIntera(testo, valore);
    return ok ? std::optional<qint64>(valore) : std::nullopt;
}

// The packing list's private transactions never wait on another session's locks.
const QStringList pkListParametri = {"isc_tpb_concurrency", "isc_tpb_nowait"};

// Binds the two parameters that colliDelDocumento names. It has to follow SetSQL, since the
// parameters belong to the current statement, and be repeated when the same Query takes another
// one.
void LegaDocumento(Query& query, qint64 idDoc, const QString& linea)
{
    query.ParamByName("IDDOC").SetInt64(idDoc);
    query.ParamByName("LINEA").SetString(linea);
}

} // namespace

// Builds the label code from a package ID: the configured prefix, then the ID filled with zeros on
// the left up to the configured width. With prefix "C" and width 6, ID 1234 becomes "C001234".
QString TDataModuleDocF::FormattaCodiceCollo(const QString& id)
{
    bool ok = false;
    // An empty or non-numeric setting leaves ok false, and the width falls back to 6.
    int larghezza = hub_->ValoreTabX("NCarRiempCollo", false).trimmed().toInt(&ok);
    if (!ok)
        larghezza = 6;
    QString campo = id.rightJustified(larghezza, ' ', true);
    campo.replace(' ', '0');
    return hub_->ValoreTabX("PrefissoCollo", false) + campo;
}

// Adds one package to a document and gives its ID back in nuovoID. The order matters: check the
// keys, lock the numbering of this line and document, read the highest progressive, draw the ID,
// insert, commit. A std::exception raised on the way ends in the error box and in false, so the
// caller has only the result to test.
bool TDataModuleDocF::AggiungiEtichettaPkList2(const QString& idDoc, const QString& linea, const QString& dataDoc,
    const QString& numeroDoc, const QString& seriale2Cartone, const QString& tipoCartone, int totColli, int copieEtichetta,
    QString& nuovoID)
{
    try {
        const auto documento = ChiavePkList(idDoc);
        if (!documento)
            throw DbError("Documento " + idDoc + " non valido", 0, {});
        std::optional<qint64> tipo;
        // A blank carton type is accepted and stored as NULL. One that is given must be an
        // integer, or the package is refused before the lock is taken.
        if (!tipoCartone.trimmed().isEmpty() && !(tipo = ChiavePkList(tipoCartone)))
            throw DbError("Tipo cartone " + tipoCartone + " non valido", 0, {});
        PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
        Transaction& transazione = *privata;
        // Its snapshot is taken after the lock, at the first read. Held until the insert is committed: the next adder of this
        // document reads the maximum with this package in it.
        BloccaNumerazione(transazione, "PKLISTCOLLI", linea + "_" + QString::number(*documento));
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL(QStringList{"SELECT", "  MAX(PROGINCOLLIDOC)", "FROM", "  PKLISTCOLLI"} + colliDelDocumento);
        LegaDocumento(query, *documento, linea);
        query.Open();
        // MAX over no rows is NULL, so the first package gets 1. Cancelled packages are outside
        // the maximum: with 1, 2 and a cancelled 3, the next is 3 again. Gaps are not filled: with
        // 1 and 3, the next is 4.
        const qint64 progressivo = query.Fields(0).IsNull() ? 1 : query.Fields(0).AsInt64() + 1;
        query.Close();
        // Drawn before the insert because both the ID column and the label code are made from it.
        // The caller's variable is filled here, so it can hold a value even when the method then
        // returns false.
        nuovoID = hub_->ValoreGeneratore("IDPKLISTCOLLICOUNTER");
        query.SetSQL(QStringList{"INSERT INTO PKLISTCOLLI(", "ID,", "CODICE,", "LINEADOC,", "IDDOC,", "DATADOC,", "NUMERODOC,",
            "TOTCOLLIDOC,", "PROGINCOLLIDOC,", "COPIEETICHETTA,", "SERIALE2CARTONE,", "TIPOCARTONE", ")", "VALUES(",
            ":ID, :CODICE, :LINEA, :IDDOC, :DATADOC, :NUMERODOC, :TOTCOLLI, :PROG, :COPIE, :SERIALE2, :TIPO)"});
        query.ParamByName("ID").SetInt64(nuovoID.toLongLong());
        query.ParamByName("CODICE").SetString(FormattaCodiceCollo(nuovoID));
        LegaDocumento(query, *documento, linea);
        query.ParamByName("DATADOC").SetDate(StrToDate(dataDoc));
        query.ParamByName("NUMERODOC").SetString(numeroDoc);
        query.ParamByName("TOTCOLLI").SetInteger(totColli);
        query.ParamByName("PROG").SetInt64(progressivo);
        // Zero copies, an empty serial and a missing carton type are written as NULL, not as 0 or
        // an empty text.
        query.ParamByName("COPIE").SetValue(copieEtichetta == 0 ? QVariant() : QVariant(copieEtichetta));
        query.ParamByName("SERIALE2").SetValue(seriale2Cartone.isEmpty() ? QVariant() : QVariant(seriale2Cartone));
        query.ParamByName("TIPO").SetValue(tipo ? QVariant(*tipo) : QVariant());
        query.ExecQuery();
        transazione.Commit();
        return true;
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante l'aggiunta di un nuovo collo\r" + QString::fromUtf8(errore.what()));
        return false;
    }
}

// The same insertion for callers without carton data: the two empty texts end up as NULL in
// SERIALE2CARTONE and TIPOCARTONE.
bool TDataModuleDocF::AggiungiEtichettaPkList(const QString& idDoc, const QString& linea, const QString& dataDoc,
    const QString& numeroDoc, int totColli, int copieEtichetta, QString& nuovoID)
{
    return AggiungiEtichettaPkList2(idDoc, linea, dataDoc, numeroDoc, QString(), QString(), totColli, copieEtichetta, nuovoID);
}

// Deletes a package and its contents in one transaction, so neither goes without the other. An ID
// that matches no rows still gives true, as deleting nothing is no error.
bool TDataModuleDocF::EliminaEtichettaPkList(const QString& id)
{
    const auto collo = ChiavePkList(id);
    PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
    // Declared outside the try so that the handler can still save the statement that failed.
    Query query(&hub_->IBDatabase1, &*privata);
    try {
        // Thrown inside the try so that an invalid ID reaches the same error box as a database
        // failure.
        if (!collo)
            throw DbError("Collo non valido", 0, {});
        // The articles go first: once the package row is gone, they would refer to a package that
        // does not exist.
        query.SetSQL(QStringList{"DELETE FROM PKLISTARTICOLI", "WHERE IDCOLLO=:ID"});
        query.ParamByName("ID").SetInt64(*collo);
        query.ExecQuery();
        query.SetSQL(QStringList{"DELETE FROM PKLISTCOLLI", "WHERE ID=:ID"});
        query.ParamByName("ID").SetInt64(*collo);
        query.ExecQuery();
        (*privata).Commit();
        return true;
    } catch (const std::exception&) {
        SalvaSqlErrato("Errore.sql", query);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'eliminazione del collo " + id);
        return false;
    }
}

// Overwrites the package total with -1 on the document's packages that are not cancelled. No
// message is shown on failure: an invalid key or a DbError is reported by the result alone, and
// other exceptions pass to the caller.
bool TDataModuleDocF::AnnullaTotColliDocPkListColli(const QString& idDoc, const QString& linea)
{
    const auto documento = ChiavePkList(idDoc);
    if (!documento)
        return false;
    PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
    Query query(&hub_->IBDatabase1, &*privata);
    query.SetSQL(QStringList{"UPDATE PKLISTCOLLI SET", "TOTCOLLIDOC=-1"} + colliDelDocumento);
    LegaDocumento(query, *documento, linea);
    try {
        query.ExecQuery();
        (*privata).Commit();
        return true;
    } catch (const DbError&) {
        SalvaSqlErrato("Errore.sql", query);
        return false;
    }
}

// Counts the document's packages, empty ones included. An invalid document key gives 0, the same
// answer as a document without packages.
int TDataModuleDocF::TotPkListColli(const QString& idDoc, const QString& linea)
{
    const auto documento = ChiavePkList(idDoc);
    if (!documento)
        return 0;
    PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
    Query query(&hub_->IBDatabase1, &*privata);
    query.SetSQL(QStringList{"SELECT COUNT(*) AS TOT", "FROM PKLISTCOLLI"} + colliDelDocumento);
    LegaDocumento(query, *documento, linea);
    query.Open();
    return query.FieldByName("TOT").AsInteger();
}

// Counts the packages that hold at least one article row, so the difference from TotPkListColli is
// the number of empty ones.
int TDataModuleDocF::TotColliPkListArticoli(const QString& idDoc, const QString& linea)
{
    const auto documento = ChiavePkList(idDoc);
    if (!documento)
        return 0;
    PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
    Query query(&hub_->IBDatabase1, &*privata);
    // The inner query leaves one row per package and the outer one counts them: three article rows
    // in package 10, one in 11 and none in 12 give 2. The conditions on B also drop article rows
    // whose package is missing, despite the LEFT JOIN.
    query.SetSQL(QStringList{"SELECT COUNT(*) AS TOT FROM(", "SELECT A.IDCOLLO", "FROM PKLISTARTICOLI A LEFT JOIN PKLISTCOLLI B ON",
        "(A.IDCOLLO=B.ID)", "WHERE (B.IDDOC=:IDDOC)", "AND(B.LINEADOC=:LINEA)", "AND(COALESCE(B.ANNULLATO,0)=0)",
        "GROUP BY A.IDCOLLO)"});
    LegaDocumento(query, *documento, linea);
    query.Open();
    return query.FieldByName("TOT").AsInteger();
}

// Deletes up to the given number of packages without articles, highest ID first: with 5, 8 and 9
// free and 2 asked for, 9 and 8 go. Finding fewer than asked, or none, still gives true.
bool TDataModuleDocF::EliminaEtichetteLiberePkList(const QString& idDoc, const QString& linea, int quante)
{
    const auto documento = ChiavePkList(idDoc);
    if (!documento)
        return false;
    QStringList liberi;
    {
        // The inner block ends this reading transaction before the deletions start, each of which
        // opens its own.
        PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
        Query query(&hub_->IBDatabase1, &*privata);
        // The IS NOT NULL in the subquery is needed: with a single NULL in its list, NOT IN is
        // true for no row and no package would be found free.
        query.SetSQL(QStringList{"SELECT ID", "FROM PKLISTCOLLI"} + colliDelDocumento
            + QStringList{"AND(ID NOT IN(SELECT IDCOLLO FROM PKLISTARTICOLI WHERE IDCOLLO IS NOT NULL))", "ORDER BY ID DESC"});
        LegaDocumento(query, *documento, linea);
        for (query.Open(); !query.Eof() && liberi.size() < quante; query.Next())
            liberi << query.FieldByName("ID").AsString();
    }
    bool risultato = true;
    // Each deletion commits by itself. The first failure stops the loop, and the packages already
    // deleted stay deleted.
    for (const QString& id : liberi)
        if (!(risultato = EliminaEtichettaPkList(id)))
            break;
    return risultato;
}

// Finds the label code from the progressive within the document. The result is empty for an
// invalid key and for a progressive held by no package, or only by a cancelled one.
QString TDataModuleDocF::OttieniCodicePkListColli(const QString& idDoc, const QString& linea, int progressivo)
{
    const auto documento = ChiavePkList(idDoc);
    if (!documento)
        return QString();
    PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
    Query query(&hub_->IBDatabase1, &*privata);
    query.SetSQL(QStringList{"SELECT CODICE", "FROM PKLISTCOLLI"} + colliDelDocumento + QStringList{"AND(PROGINCOLLIDOC=:PROG)"});
    LegaDocumento(query, *documento, linea);
    query.ParamByName("PROG").SetInteger(progressivo);
    query.Open();
    return query.Eof() ? QString() : query.FieldByName("CODICE").AsString();
}

// Sums the quantities packed in one package. The total loses its decimals: 7.9 gives 7.
int TDataModuleDocF::VerificaColloPkListArticoli(const QString& id)
{
    const auto collo = ChiavePkList(id);
    if (!collo)
        return 0;
    PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
    Query query(&hub_->IBDatabase1, &*privata);
    query.SetSQL(QStringList{"SELECT SUM(QUANTITA) AS TOT", "FROM PKLISTARTICOLI", "WHERE (IDCOLLO=:ID)"});
    query.ParamByName("ID").SetInt64(*collo);
    query.Open();
    // SUM over no rows is NULL, so an empty or unknown package gives 0, like an ID that is no
    // integer.
    return query.FieldByName("TOT").IsNull() ? 0 : int(query.FieldByName("TOT").AsFloat());
}

// Lists in one text where an article of the document is packed, package after package. It is empty
// when the article is in none of them. The query sets no order, so the packages are not sure to
// come by progressive.
QString TDataModuleDocF::CaricaInfoPackingList(const QString& idDoc, const QString& linea, const QString& articolo,
    const QString& estensione)
{
    const auto documento = ChiavePkList(idDoc);
    if (!documento)
        return QString();
    PrivateTransaction privata(&hub_->IBDatabase1, pkListParametri);
    Query query(&hub_->IBDatabase1, &*privata);
    query.SetSQL(QStringList{"SELECT A.PROGINCOLLIDOC,B.QUANTITA,B.DIMENSIONI,", "B.PESO",
        "FROM PKLISTCOLLI A LEFT JOIN PKLISTARTICOLI B ON", "(A.ID=B.IDCOLLO)", "WHERE (A.IDDOC=:IDDOC)", "AND(A.LINEADOC=:LINEA)",
        "AND(COALESCE(A.ANNULLATO,0)=0)", "AND(B.ARTICOLO=:ARTICOLO)",
        estensione.isEmpty() ? "AND(B.ESTENSIONE IS NULL)" : "AND(B.ESTENSIONE=:ESTENSIONE)"});
    LegaDocumento(query, *documento, linea);
    query.ParamByName("ARTICOLO").SetString(articolo);
    // The parameter exists only in the form of the statement that compares the extension, so this
    // test must match the one that chose the clause above.
    if (!estensione.isEmpty())
        query.ParamByName("ESTENSIONE").SetString(estensione);
    QString info;
    for (query.Open(); !query.Eof(); query.Next()) {
        // Each package adds its progressive and quantity, then size and weight when present: 5
        // pieces in package 2, size 30x20 and weight 4, give "2=5;D=30x20;P=4;".
        info += query.FieldByName("PROGINCOLLIDOC").AsString() + "=" + FloatToStr(query.FieldByName("QUANTITA").AsFloat()) + ";";
        if (!query.FieldByName("DIMENSIONI").AsString().isEmpty())
            info += "D=" + query.FieldByName("DIMENSIONI").AsString() + ";";
        if (!query.FieldByName("PESO").AsString().isEmpty())
            info += "P=" + query.FieldByName("PESO").AsString() + ";";
    }
    return info;
}
