// Headers of delivery notes, goods-in delivery notes, invoices, purchase
// invoices and supplier orders: each is numbered, inserted and committed at
// once on the main transaction.

#include "documents/core/DataModuleDocF.h"

#include <exception>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// Shared by two failures: the insert in InserisciTestata and the later update in
// AzzeraDatiTrasporto.
const char* const testataErrore = "Errore interno: impossibile inserire un nuovo record";

} // namespace

// How a failed insert is reported.
enum class SegnalazioneTestata {
    Messaggio,          // the error box alone
    MessaggioESql,      // the statement saved to "Errore.sql" first
    MessaggioConErrore, // the database's message after the text
};

// Both texts are spliced into the INSERT as they stand, so a fixed value must carry its own SQL
// quotes, as "'0'" does, and a name with a colon becomes a parameter that InserisciTestata has to
// bind.
struct ColonnaTestata {
    const char* nome;
    const char* valore; // a literal of the statement, or a :PARAMETER
};

// What sets one kind of header apart. The table name serves the INSERT and also the call that
// locks the numbering; the generator supplies the ID.
struct TestataDoc {
    const char* tabella;
    const char* generatore;
    std::vector<ColonnaTestata> colonne;
    SegnalazioneTestata segnalazione;
};

namespace {

// InserisciTestata binds these four parameters without checking that they are there, so they must
// stay common to the kinds. The same holds for TIPODOCUMENTO and OPERATORE, which the lists below
// repeat.
const ColonnaTestata testataInizio[] = {
    {"ID", ":ID"}, {"LINEA", ":LINEA"}, {"DATADOCUMENTO", ":DATADOCUMENTO"}, {"NDOCUMENTO", ":NDOCUMENTO"}};

std::vector<ColonnaTestata> testataColonne(std::initializer_list<ColonnaTestata> resto)
{
    std::vector<ColonnaTestata> colonne(std::begin(testataInizio), std::end(testataInizio));
    colonne.insert(colonne.end(), resto);
    return colonne;
}

// SERDOC in this list is what makes InserisciTestata build and bind a serial. The goods date is
// written as an explicit NULL, which also overrides a column default.
const TestataDoc testataDDT{"DDT", "IDDDTCOUNTER",
    testataColonne({{"FATTURATO", "'0'"}, {"STAMPATO", "'0'"}, {"SCARICATO", "'0'"}, {"TIPODOCUMENTO", ":TIPODOCUMENTO"},
        {"GENERARENOTEESENZIONE", "'0'"}, {"OPERATORE", ":OPERATORE"}, {"SERDOC", ":SERDOC"}, {"DATAPARTENZAMERCE", "NULL"}}),
    SegnalazioneTestata::MessaggioESql};
const TestataDoc testataDDTCar{"DDTCAR", "IDDDTCARCOUNTER",
    testataColonne({{"FATTURATO", "'0'"}, {"STAMPATO", "'0'"}, {"SCARICATO", "'0'"}, {"TIPODOCUMENTO", ":TIPODOCUMENTO"},
        {"GENERARENOTEESENZIONE", "'0'"}, {"OPERATORE", ":OPERATORE"}, {"SERDOC", ":SERDOC"}, {"DATAARRIVOMERCE", "NULL"}}),
    SegnalazioneTestata::Messaggio};
// There is no SERDOC here, so the serial is neither built nor bound.
const TestataDoc testataFatture{"FATTURE", "IDFATTURECOUNTER",
    testataColonne({{"PAGATO", "'0'"}, {"STAMPATO", "'0'"}, {"REGISTRATO", "'0'"}, {"SCARICATO", "'0'"}, {"ACC", "'0'"},
        {"TIPODOCUMENTO", ":TIPODOCUMENTO"}, {"OPERATORE", ":OPERATORE"}, {"DATAPARTENZAMERCE", "NULL"}}),
    SegnalazioneTestata::MessaggioConErrore};
const TestataDoc testataFattureCar{"FATTURECAR", "IDFATTURECARCOUNTER",
    testataColonne({{"PAGATO", "'0'"}, {"STAMPATO", "'0'"}, {"REGISTRATO", "'0'"}, {"SCARICATO", "'0'"}, {"ACC", "'0'"},
        {"TIPODOCUMENTO", ":TIPODOCUMENTO"}, {"OPERATORE", ":OPERATORE"}, {"DATAARRIVOMERCE", "NULL"}}),
    SegnalazioneTestata::Messaggio};
const TestataDoc testataOrdF{"ORDF", "IDORDFCOUNTER",
    testataColonne({{"FATTURATO", "'0'"}, {"STAMPATO", "'0'"}, {"SCARICATO", "'0'"}, {"TIPODOCUMENTO", ":TIPODOCUMENTO"},
        {"OPERATORE", ":OPERATORE"}, {"SERDOC", ":SERDOC"}}),
    SegnalazioneTestata::Messaggio};

} // namespace

// The identifier is already drawn (into nuovoID) and the number computed.
bool TDataModuleDocF::InserisciTestata(const TestataDoc& kind, const QString& nuovoID, const QString& nDocumento,
    const QDate& dataDocumento, const QString& linea, const QString& tipoDocumento)
{
    // The two lists grow in the same loop, so the nth name always faces the nth value in the
    // statement.
    QStringList nomi, valori;
    bool serdoc = false;
    for (const ColonnaTestata& colonna : kind.colonne) {
        nomi << colonna.nome;
        valori << colonna.valore;
        serdoc = serdoc || QLatin1String(colonna.nome) == QLatin1String("SERDOC");
    }
    QueryAux1.Close();
    // Only the constant tables above reach the SQL text; what the caller passes goes through
    // parameters. For a delivery note the text begins "INSERT INTO DDT(" and its values begin with
    // ":ID".
    QueryAux1.SetSQL(QStringList{QString("INSERT INTO ") + kind.tabella + "(", nomi.join(",\n"), ")", "VALUES(", valori.join(",\n"), ")"});
    // The bindings are inside the try as well, so an exception from one of them is reported like a
    // failed insert.
    try {
        QueryAux1.ParamByName("ID").SetInt64(nuovoID.toLongLong());
        // A null line is bound as empty text, while an empty number or type is bound as an empty
        // variant instead of text.
        QueryAux1.ParamByName("LINEA").SetString(linea.isNull() ? QString("") : linea);
        QueryAux1.ParamByName("DATADOCUMENTO").SetDate(dataDocumento);
        QueryAux1.ParamByName("NDOCUMENTO").SetValue(nDocumento.isEmpty() ? QVariant() : QVariant(nDocumento));
        QueryAux1.ParamByName("TIPODOCUMENTO").SetValue(tipoDocumento.isEmpty() ? QVariant() : QVariant(tipoDocumento));
        QueryAux1.ParamByName("OPERATORE").SetString(QString::number(hub_->GetNumUser()));
        // The serial is the line followed by the ID padded with zeros to five digits: line "A" and
        // ID 42 give "A00042". A longer ID is not cut: 123456 gives "A123456".
        if (serdoc)
            QueryAux1.ParamByName("SERDOC").SetString(linea + QString("%1").arg(nuovoID.toLongLong(), 5, 10, QChar('0')));
        QueryAux1.ExecQuery();
        // This commits whatever is pending on the main transaction, not just the header, so a
        // later rollback by the caller cannot remove the new row.
        hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception& errore) {
        QString messaggio = testataErrore;
        if (kind.segnalazione == SegnalazioneTestata::MessaggioESql)
            SalvaSqlErrato("Errore.sql", QueryAux1);
        else if (kind.segnalazione == SegnalazioneTestata::MessaggioConErrore)
            messaggio += "\r\n" + QString::fromUtf8(errore.what());
        Dialogs().ShowMessage(MessageKind::Error, messaggio);
        // The callers fill nuovoID before the insert, so it holds an ID even now: test the result,
        // not the ID.
        return false;
    }
}

bool TDataModuleDocF::InserisciDDT(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento)
{
    // "1": the delivery notes of this user are numbered later.
    const bool numerata = ValoreTabX("NumDocDDT", true) != "1";
    // The lock comes before the number is computed, on the transaction that InserisciTestata later
    // commits. Swapping the two steps would compute the number before the numbering is held.
    if (numerata)
        BloccaNumerazione(hub_->IBTransaction1, testataDDT.tabella, linea);
    // With numbering postponed the number stays empty, and the header is inserted without one.
    const QString numero = numerata ? NumeroDocumentoDDT(linea, dataDocumento) : QString();
    return InserisciDDTNum(nuovoID, numero, dataDocumento, linea, tipoDocumento);
}

// Takes the number as given, without locking or computing anything. It is also the last step of
// InserisciDDT, which passes an empty number when numbering is postponed.
bool TDataModuleDocF::InserisciDDTNum(QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento, const QString& linea,
    const QString& tipoDocumento)
{
    nuovoID = hub_->ValoreGeneratore(testataDDT.generatore);
    return InserisciTestata(testataDDT, nuovoID, nDocumento, dataDocumento, linea, tipoDocumento);
}

// Unlike InserisciDDT, this reads no setting: the number is always computed here, under the lock.
bool TDataModuleDocF::InserisciDDTCar(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento)
{
    BloccaNumerazione(hub_->IBTransaction1, testataDDTCar.tabella, linea);
    const QString numero = NumeroDocumentoDDTCar(linea, dataDocumento);
    return InserisciDDTCarNum(nuovoID, numero, dataDocumento, linea, tipoDocumento);
}

bool TDataModuleDocF::InserisciDDTCarNum(QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento,
    const QString& linea, const QString& tipoDocumento)
{
    nuovoID = hub_->ValoreGeneratore(testataDDTCar.generatore);
    return InserisciTestata(testataDDTCar, nuovoID, nDocumento, dataDocumento, linea, tipoDocumento);
}

bool TDataModuleDocF::InserisciFattura(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento)
{
    // The ID does not depend on the number, so it can be drawn before the lock; the lock still has
    // to precede the number.
    nuovoID = hub_->ValoreGeneratore(testataFatture.generatore);
    BloccaNumerazione(hub_->IBTransaction1, testataFatture.tabella, linea);
    const QString numero = NumeroDocumentoFatture(linea, dataDocumento);
    return InserisciTestata(testataFatture, nuovoID, numero, dataDocumento, linea, tipoDocumento);
}

bool TDataModuleDocF::InserisciFatturaCar(QString& nuovoID, const QString& linea, const QDate& dataDocumento,
    const QString& tipoDocumento)
{
    nuovoID = hub_->ValoreGeneratore(testataFattureCar.generatore);
    BloccaNumerazione(hub_->IBTransaction1, testataFattureCar.tabella, linea);
    const QString numero = NumeroDocumentoFattureCar(linea, dataDocumento);
    return InserisciTestata(testataFattureCar, nuovoID, numero, dataDocumento, linea, tipoDocumento);
}

// For a number the caller already has: no lock is taken. InserisciFatturaCar does not pass through
// here, so a change to one must be weighed for the other.
bool TDataModuleDocF::InserisciFatturaCarNum(QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento,
    const QString& linea, const QString& tipoDocumento)
{
    nuovoID = hub_->ValoreGeneratore(testataFattureCar.generatore);
    return InserisciTestata(testataFattureCar, nuovoID, nDocumento, dataDocumento, linea, tipoDocumento);
}

bool TDataModuleDocF::InserisciOrdF(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento)
{
    nuovoID = hub_->ValoreGeneratore(testataOrdF.generatore);
    BloccaNumerazione(hub_->IBTransaction1, testataOrdF.tabella, linea);
    const QString numero = NumeroDocumentoOrdF(linea, dataDocumento);
    return InserisciTestata(testataOrdF, nuovoID, numero, dataDocumento, linea, tipoDocumento);
}

// The update after a committed header: on failure only the update is undone.
bool TDataModuleDocF::AzzeraDatiTrasporto(const QString& tabella, const QString& id, const QString& numeroListaPrel)
{
    QueryAux1.Close();
    QueryAux1.SetSQL("UPDATE " + tabella + " SET");
    // The trailing comma is valid because CAUSALETRASPORTO always follows. The same condition
    // guards the binding below, and the two must stay alike.
    if (!numeroListaPrel.isEmpty())
        QueryAux1.SQL() << "NDOCUMENTO=:NDOCUMENTO,";
    // The INSERT names none of these four columns, so this clears whatever the database itself put
    // in them.
    QueryAux1.SQL() << "CAUSALETRASPORTO=NULL," << "TRASPORTOACURA=NULL," << "PORTO=NULL," << "LUOGODIPARTENZA=NULL"
                    << "WHERE ID=:ID";
    try {
        if (!numeroListaPrel.isEmpty())
            QueryAux1.ParamByName("NDOCUMENTO").SetString(numeroListaPrel);
        QueryAux1.ParamByName("ID").SetInt64(id.toLongLong());
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception&) {
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, testataErrore);
        return false;
    }
}

bool TDataModuleDocF::InserisciDDTDatiTrasporto(QString& nuovoID, const QString& linea, const QDate& dataDocumento,
    const QString& tipoDocumento)
{
    // The update runs only once the header is committed. A false result can therefore mean no
    // header at all, or a header whose transport data were not cleared.
    return InserisciDDT(nuovoID, linea, dataDocumento, tipoDocumento) && AzzeraDatiTrasporto("DDT", nuovoID, {});
}

bool TDataModuleDocF::InserisciDDTListaPrel(QString& nuovoID, const QString& linea, const QDate& dataDocumento,
    const QString& tipoDocumento)
{
    if (!InserisciDDT(nuovoID, linea, dataDocumento, tipoDocumento))
        return false;
    // The header first gets the number InserisciDDT gives it, then the picking list number
    // replaces it. If that one is empty, the update leaves NDOCUMENTO alone and only clears the
    // transport data.
    return AzzeraDatiTrasporto("DDT", nuovoID, NumeroDocumentoLisPrel(linea, dataDocumento));
}

bool TDataModuleDocF::InserisciDDTCarDatiTrasporto(QString& nuovoID, const QString& linea, const QDate& dataDocumento,
    const QString& tipoDocumento)
{
    return InserisciDDTCar(nuovoID, linea, dataDocumento, tipoDocumento) && AzzeraDatiTrasporto("DDTCAR", nuovoID, {});
}
