// Customer-order and daily-takings headers, and the row amount of every
// document kind.

#include "documents/DataModuleDocF.h"

#include <cmath>
#include <exception>

#include "documents/DataModuleMagF.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// Both insert methods show this same fixed text; the cause itself goes to motivoInserimento_.
const char* const inserimentoErrore = "Errore interno: impossibile inserire un nuovo record";

// The columns of a header written whole after those every insert writes.
void AggiungiColonne(QStringList& colonne, QStringList& valori, const TDataModuleDocF::TestataCompleta& completa)
{
    // A column name cannot be a bound parameter, so it enters the SQL text, and passes through
    // IdentificatoreValido first. Here the value is just a placeholder named after the column;
    // LegaColonne supplies it later.
    for (const auto& [colonna, valore] : completa.valori) {
        colonne << IdentificatoreValido(colonna);
        valori << ":" + colonne.last();
    }
}

// Needs a statement whose SQL was built by AggiungiColonne from the same completa, so that each
// name has its parameter.
void LegaColonne(Query& query, const TDataModuleDocF::TestataCompleta& completa)
{
    for (const auto& [colonna, valore] : completa.valori)
        query.ParamByName(colonna).SetValue(valore);
    // The hook runs after the bindings, so it can still replace a value set before it.
    if (completa.adatta)
        completa.adatta(query);
}

} // namespace

// Works in the caller's transaction and neither commits nor catches: the caller decides on both.
// nuovoID is filled before the insert runs, so it is set even when the insert then fails.
void TDataModuleDocF::InsertOrdC(Transaction& transazione, const QString& linea, const QDate& dataDocumento,
    const QString& tipoDocumento, int& nuovoID, const TestataCompleta& completa)
{
    // Matches valori position by position: a column added to one list needs its entry at the same
    // place in the other.
    QStringList colonne {"ID", "LINEA", "DATADOCUMENTO", "NDOCUMENTO", "FATTURATO", "STAMPATO", "SCARICATO", "TIPODOCUMENTO",
        "OPERATORE", "SERDOC"};
    QStringList valori {":ID", ":LINEA", ":DATADOCUMENTO", ":NDOCUMENTO", "0", "0", "0", ":TIPODOCUMENTO", ":OPERATORE", ":SERDOC"};
    AggiungiColonne(colonne, valori, completa);
    Statement statement(&hub_->IBDatabase1, &transazione);
    statement.SetSQL("INSERT INTO ORDC(" + colonne.join(",") + ") VALUES(" + valori.join(",") + ")");
    // An id supplied with the header wins; a new one is drawn when it is empty.
    nuovoID = StrToInt(completa.id.isEmpty() ? NuovoIdOrdC() : completa.id);
    statement.ParamByName("ID").SetInteger(nuovoID);
    statement.ParamByName("LINEA").SetString(linea.isNull() ? QString("") : linea);
    statement.ParamByName("DATADOCUMENTO").SetDate(dataDocumento);
    // The lock on this linea comes before the number is read. In the opposite order two sessions
    // could read the same number before either had inserted its row.
    BloccaNumerazione(transazione, "ORDC", linea);
    const QString numero = NumeroDocumentoOrdC(linea, dataDocumento);
    // An empty number is left unbound rather than written as an empty string; the same goes for
    // the document type.
    if (!numero.isEmpty())
        statement.ParamByName("NDOCUMENTO").SetString(numero);
    if (!tipoDocumento.isEmpty())
        statement.ParamByName("TIPODOCUMENTO").SetString(tipoDocumento);
    statement.ParamByName("OPERATORE").SetInteger(hub_->GetNumUser());
    // The id is padded to five digits: linea "A" with id 42 gives "A00042", while id 123456 gives
    // "A123456", since padding does not cut.
    statement.ParamByName("SERDOC").SetString(linea + QString("%1").arg(nuovoID, 5, 10, QChar('0')));
    LegaColonne(statement, completa);
    statement.ExecQuery();
}

bool TDataModuleDocF::InserisciOrdC(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
    bool confermaSubito, const TestataCompleta& completa)
{
    int id = 0;
    bool inserito = false;
    try {
        InsertOrdC(hub_->IBTransaction1, linea, dataDocumento, tipoDocumento, id, completa);
        // CommitRetaining keeps the transaction usable afterwards. Without confermaSubito the row
        // stays pending until the caller ends the transaction.
        if (confermaSubito)
            hub_->IBTransaction1.CommitRetaining();
        inserito = true;
    } catch (const std::exception& errore) {
        motivoInserimento_ = QString::fromUtf8(errore.what());
        Dialogs().ShowMessage(MessageKind::Error, inserimentoErrore);
    }
    // Filled on failure too, and "0" if the error came before the id was known, so callers must go
    // by the returned bool.
    nuovoID = QString::number(id);
    return inserito;
}

bool TDataModuleDocF::InserisciCorrisp(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
    bool confermaSubito, const TestataCompleta& completa)
{
    nuovoID = completa.id.isEmpty() ? NuovoIdCorrisp() : completa.id;
    BloccaNumerazione(hub_->IBTransaction1, "CORRISP", linea);
    const QString numero = NumeroDocumentoCorrisp(linea, dataDocumento);
    try {
        QStringList colonne {"ID", "LINEA", "DATADOCUMENTO", "NDOCUMENTO", "FATTURATO", "STAMPATO", "SCARICATO", "TIPODOCUMENTO",
            "GENERARENOTEESENZIONE", "OPERATORE", "DATAPARTENZAMERCE"};
        // Parallel to colonne, as in InsertOrdC; the departure date is written as an explicit
        // NULL.
        QStringList valori {":ID", ":LINEA", ":DATADOCUMENTO", ":NDOCUMENTO", "'0'", "'0'", "'0'", ":TIPODOCUMENTO", "'0'",
            ":OPERATORE", "NULL"};
        AggiungiColonne(colonne, valori, completa);
        // QueryAux1 is shared by the module, so a result left open by earlier work is closed
        // before the SQL changes.
        QueryAux1.Close();
        QueryAux1.SetSQL("INSERT INTO CORRISP (" + colonne.join(",") + ") VALUES(" + valori.join(",") + ")");
        QueryAux1.ParamByName("ID").SetInt64(nuovoID.toLongLong());
        QueryAux1.ParamByName("LINEA").SetString(linea.isNull() ? QString("") : linea);
        QueryAux1.ParamByName("DATADOCUMENTO").SetDate(dataDocumento);
        if (!numero.isEmpty())
            QueryAux1.ParamByName("NDOCUMENTO").SetString(numero);
        if (!tipoDocumento.isEmpty())
            QueryAux1.ParamByName("TIPODOCUMENTO").SetString(tipoDocumento);
        QueryAux1.ParamByName("OPERATORE").SetInteger(hub_->GetNumUser());
        LegaColonne(QueryAux1, completa);
        QueryAux1.ExecQuery();
        if (confermaSubito)
            hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception& errore) {
        motivoInserimento_ = QString::fromUtf8(errore.what());
        Dialogs().ShowMessage(MessageKind::Error, inserimentoErrore);
        return false;
    }
}

// Discounts are percentages applied in cascade, not added up. Price 10, quantity 3, discounts 10,
// 5 and 0: gross 30, combined discount 10 + 5 * 90 / 100 = 14.5, amount 30 - 4.35 = 25.65.
long double TDataModuleDocF::ImportoRiga(long double prezzo, long double quantita, long double sconto1, long double sconto2,
    long double sconto3) const
{
    long double lordo = prezzo * quantita;
    // A NaN or infinite product counts as zero, which keeps it out of the row amount.
    if (!std::isfinite(lordo))
        lordo = 0;
    long double sconto = sconto1;
    sconto = sconto + sconto2 * (100 - sconto) / 100;
    sconto = sconto + sconto3 * (100 - sconto) / 100;
    // Rounded once, at the end; rounding after each discount could shift the last decimal.
    return Arrotonda(lordo - lordo * sconto / 100, mag_->Decimali);
}

// Each document kind forwards to ImportoRiga, so a change there reaches the amounts of every kind
// below.
long double TDataModuleDocF::ImportoRigaDDT(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaDDTCar(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaFatture(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaFattureCar(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaOrdF(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaOrdC(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaCorrisp(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
