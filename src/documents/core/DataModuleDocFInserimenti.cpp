// Customer-order and daily-takings headers, and the row amount of every
// document kind.

#include "documents/core/DataModuleDocF.h"

#include <cmath>
#include <exception>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// The user reads this same text whatever went wrong; the cause itself is kept in
// motivoInserimento_.
const char* const inserimentoErrore = "Errore interno: impossibile inserire un nuovo record";

// The insert of a header: `colonne` and `valori` those every insert writes,
// then the columns of a header written whole, each bound by its name. Built
// in one text: a header has some forty columns, and lists of them joined
// would make a string of each.
QString InsertTestata(QLatin1StringView tabella, QLatin1StringView colonne, QLatin1StringView valori,
    const TDataModuleDocF::TestataCompleta& completa)
{
    // The 24 covers the fixed text, 23 characters: 12 for the opening words, 9 for the middle and
    // one for each outer parenthesis. Each further column stands twice, as ",NAME" and ",:NAME",
    // hence twice its length plus 3: TOTALE takes 15.
    qsizetype lunghezza = tabella.size() + colonne.size() + valori.size() + 24;
    for (const auto& [colonna, valore] : completa.valori)
        lunghezza += 2 * colonna.size() + 3;
    QString sql;
    sql.reserve(lunghezza);
    sql.append(QLatin1StringView("INSERT INTO ")).append(tabella).append(u'(').append(colonne);
    // Names become part of the statement's text, so they pass through IdentificatoreValido here,
    // before the second loop repeats them as parameters. Values never enter the text.
    for (const auto& [colonna, valore] : completa.valori)
        sql.append(u',').append(IdentificatoreValido(colonna));
    sql.append(QLatin1StringView(") VALUES(")).append(valori);
    for (const auto& [colonna, valore] : completa.valori)
        sql.append(QLatin1StringView(",:")).append(colonna);
    return sql.append(u')');
}

// Needs the statement of InsertTestata already set with the same `completa`, as the parameters it
// looks up are the ones written there.
void LegaColonne(Query& query, const TDataModuleDocF::TestataCompleta& completa)
{
    for (const auto& [colonna, valore] : completa.valori)
        query.ParamByName(colonna).SetValue(valore);
    // Runs last, when the other parameters have been given their values, so it can still replace
    // any of them before the insert is executed.
    if (completa.adatta)
        completa.adatta(query);
}

} // namespace

// Writes in the caller's transaction and leaves commit and error handling to the caller. nuovoID
// is set before the insert is executed, so after an exception it may hold the id of a row that
// does not exist.
void TDataModuleDocF::InsertOrdC(Transaction& transazione, const QString& linea, const QDate& dataDocumento,
    const QString& tipoDocumento, int& nuovoID, const TestataCompleta& completa)
{
    Statement statement(&hub_->IBDatabase1, &transazione);
    // A column named in this fixed list must not come again in completa.valori: Firebird refuses
    // an insert that names a column twice.
    statement.SetSQL(InsertTestata(QLatin1StringView("ORDC"),
        QLatin1StringView("ID,LINEA,DATADOCUMENTO,NDOCUMENTO,FATTURATO,STAMPATO,SCARICATO,TIPODOCUMENTO,OPERATORE,SERDOC"),
        QLatin1StringView(":ID,:LINEA,:DATADOCUMENTO,:NDOCUMENTO,0,0,0,:TIPODOCUMENTO,:OPERATORE,:SERDOC"), completa));
    nuovoID = StrToInt(completa.id.isEmpty() ? NuovoIdOrdC() : completa.id);
    statement.ParamByName("ID").SetInteger(nuovoID);
    statement.ParamByName("LINEA").SetString(linea.isNull() ? QString("") : linea);
    statement.ParamByName("DATADOCUMENTO").SetDate(dataDocumento);
    // The lock must come before the number is read. Otherwise two sessions could find the same top
    // number and both write the one after it. It is held until `transazione` ends; if another
    // session keeps the line for more than 30 seconds, a DbError leaves from here.
    BloccaNumerazione(transazione, "ORDC", linea);
    // Orders count with at least four digits: the first of a period is 0001, and 0041 is followed
    // by 0042, then the line's suffix, all cut to 12 characters.
    const QString numero = NumeroDocumentoOrdC(linea, dataDocumento);
    if (!numero.isEmpty())
        statement.ParamByName("NDOCUMENTO").SetString(numero);
    if (!tipoDocumento.isEmpty())
        statement.ParamByName("TIPODOCUMENTO").SetString(tipoDocumento);
    statement.ParamByName("OPERATORE").SetInteger(hub_->GetNumUser());
    // The id is padded to five digits but never cut: line OC gives OC00042 for id 42 and OC123456
    // for id 123456.
    statement.ParamByName("SERDOC").SetString(linea + QString("%1").arg(nuovoID, 5, 10, QChar('0')));
    LegaColonne(statement, completa);
    statement.ExecQuery();
}

// Turns any exception of InsertOrdC into a message and false. Only the returned value tells
// success: nuovoID is filled in both cases, with "0" when the failure came before an id was
// assigned.
bool TDataModuleDocF::InserisciOrdC(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
    bool confermaSubito, const TestataCompleta& completa)
{
    int id = 0;
    bool inserito = false;
    try {
        InsertOrdC(hub_->IBTransaction1, linea, dataDocumento, tipoDocumento, id, completa);
        if (confermaSubito)
            hub_->IBTransaction1.CommitRetaining();
        // Set after the commit, so that a refused commit counts as a failed insert too.
        inserito = true;
    } catch (const std::exception& errore) {
        motivoInserimento_ = QString::fromUtf8(errore.what());
        Dialogs().ShowMessage(MessageKind::Error, inserimentoErrore);
    }
    nuovoID = QString::number(id);
    return inserito;
}

// Id, lock and number are taken before the try, so their exceptions, such as a line held too long
// by another session, reach the caller. Only failures from the statement's preparation to the
// commit become a message and false.
bool TDataModuleDocF::InserisciCorrisp(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
    bool confermaSubito, const TestataCompleta& completa)
{
    nuovoID = completa.id.isEmpty() ? NuovoIdCorrisp() : completa.id;
    BloccaNumerazione(hub_->IBTransaction1, "CORRISP", linea);
    const QString numero = NumeroDocumentoCorrisp(linea, dataDocumento);
    try {
        QueryAux1.Close();
        QueryAux1.SetSQL(InsertTestata(QLatin1StringView("CORRISP"),
            QLatin1StringView("ID,LINEA,DATADOCUMENTO,NDOCUMENTO,FATTURATO,STAMPATO,SCARICATO,TIPODOCUMENTO,"
                              "GENERARENOTEESENZIONE,OPERATORE,DATAPARTENZAMERCE"),
            QLatin1StringView(":ID,:LINEA,:DATADOCUMENTO,:NDOCUMENTO,'0','0','0',:TIPODOCUMENTO,'0',:OPERATORE,NULL"), completa));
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

// Discounts apply one after the other, each on what the previous ones left. With price 20,
// quantity 5 and discounts 10, 5 and 2, the total discount goes 10, 14.5, 16.21 and the amount is
// 83.79, not the 83 of a plain sum. Rounding happens once, at the end.
long double TDataModuleDocF::ImportoRiga(long double prezzo, long double quantita, long double sconto1, long double sconto2,
    long double sconto3) const
{
    long double lordo = prezzo * quantita;
    // A product that overflows or is not a number counts as zero, so it cannot spread into the
    // document's totals.
    if (!std::isfinite(lordo))
        lordo = 0;
    long double sconto = sconto1;
    // A zero discount changes nothing, and after a discount of 100 the later ones add nothing.
    sconto = sconto + sconto2 * (100 - sconto) / 100;
    sconto = sconto + sconto3 * (100 - sconto) / 100;
    return Arrotonda(lordo - lordo * sconto / 100, mag_->Decimali);
}

// From here on each kind hands its values to ImportoRiga unchanged, so a change made there reaches
// all seven.
long double TDataModuleDocF::ImportoRigaDDT(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaDDTCar(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaFatture(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaFattureCar(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaOrdF(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaOrdC(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
long double TDataModuleDocF::ImportoRigaCorrisp(long double p, long double q, long double s1, long double s2, long double s3) { return ImportoRiga(p, q, s1, s2, s3); }
