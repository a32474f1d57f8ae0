// A sales invoice's due dates copied from the legacy accounting's desktop
// table into the company database, replacing those the database held.

#include "documents/einvoice/DocumentiFTE.h"

#include "dataservices/ScadenzeDesktop.h"
#include "documents/einvoice/ScadenzeFattura.h"
#include "platform/data/DesktopTable.h"
#include "platform/db/PrivateTransaction.h"
#include "session/Utilita.h"

namespace {

// Desktop field and database column, in the order of the insert; the fields
// whose empty value is stored as 0 rather than NULL are flagged.
struct CampoRibaltato {
    // Null for a column that takes no value from the desktop record: LINEADOCUMENTO is bound from
    // the invoice, CODICEINTERNO is generated by the insert itself.
    const char* campo;
    const char* colonna;
    bool zeroSeVuoto;
};

// This list drives both the text of the insert and the binding of its parameters, so a column
// added here reaches both. The column name doubles as the parameter name.
const CampoRibaltato kCampiRibaltati[] = {
    {"DataDocumento", "DATADOCUMENTO", false},
    {"NumeroDocumento", "NUMERODOCUMENTO", false},
    {nullptr, "LINEADOCUMENTO", false},
    {"NumeroRata", "NUMERORATA", false},
    {"CodicePersona", "CODICEPERSONA", false},
    {"TotaleRate", "TOTALERATE", false},
    {"DataScadenza", "DATASCADENZA", false},
    {nullptr, "CODICEINTERNO", false},
    {"CodicePagamento", "CODICEPAGAMENTO", false},
    {"TipoPagamento", "TIPOPAGAMENTO", false},
    {"ImportoRata", "IMPORTORATA", false},
    {"ImportoDocumento", "IMPORTODOCUMENTO", false},
    {"CodiceBancaAppoggio", "CODICEBANCAAPPOGGIO", false},
    {"DescrizioneBanca", "DESCRIZIONEBANCA", false},
    {"CodiceBancaABI", "CODICEBANCAABI", false},
    {"CodiceSportelloCAB", "CODICESPORTELLOCAB", false},
    {"NContoCorrente", "NCONTOCORRENTE", false},
    {"Note", "NOTE", false},
    {"EmessaRichiestaPagamento", "EMESSARICHIESTAPAGAMENTO", true},
    {"Pagato", "PAGATO", true},
    {"CodiceNsBanca", "CODICENSBANCA", false},
    {"Contabilizzato", "CONTABILIZZATO", true},
    {"TipoDoc", "TIPODOC", true},
    {"Raggruppato", "RAGGRUPPATO", true},
    {"CodiceIntRaggrupp", "CODICEINTRAGGRUPP", false},
    {"Cin", "CIN", false},
    {"CodiceIBAN", "CODICEIBAN", false},
    {"CodicePersonaAlternativo", "CODICEPERSONAALTERNATIVO", false},
};

// Columns and values grow in the same pass, which keeps the two lists aligned: NOTE adds "NOTE" to
// one and ":NOTE" to the other.
QStringList InsertScadenzeRibaltate()
{
    QStringList colonne, valori;
    for (const CampoRibaltato& campo : kCampiRibaltati) {
        colonne << QString::fromLatin1(campo.colonna);
        // The generator is called inside the statement, so each inserted row draws its own number
        // and no parameter named CODICEINTERNO exists to be bound.
        valori << (QLatin1String(campo.colonna) == QLatin1String("CODICEINTERNO")
                ? QStringLiteral("GEN_ID(CODICEINTERNOSCADCLICOUNTER,1)")
                : ':' + QString::fromLatin1(campo.colonna));
    }
    return {"INSERT INTO SCADCLI(", colonne.join(u','), ") VALUES (", valori.join(u','), ")"};
}

} // namespace

// Both normal exits return true, whether or not anything was copied; failures to open the desktop
// table or to write leave as EAvviso.
bool TDocumentiFTE::RibaltaScadenzePXsuFB(const QString& id)
{
    QDate data;
    QString numero, linea, cliente;
    {
        // This transaction lives only in the inner block, so it is over before the desktop table
        // is opened and the write begins.
        Transaction lettura(&hub_->IBDatabase1);
        Query query(&hub_->IBDatabase1, &lettura);
        query.SetSQL("SELECT DATADOCUMENTO, NDOCUMENTO, LINEA, CODICECLIENTE FROM FATTURE WHERE ID=:ID");
        qint64 chiave = 0;
        const bool numeroValido = ChiaveIntera(id, chiave);
        // An id that is not an integer does not raise an error here: the query runs with -1.
        query.ParamByName("ID").SetInt64(numeroValido ? chiave : -1);
        query.Open();
        if (!query.Eof()) {
            data = query.FieldByName("DATADOCUMENTO").AsDate();
            numero = query.FieldByName("NDOCUMENTO").AsString();
            linea = query.FieldByName("LINEA").AsString();
            cliente = query.FieldByName("CODICECLIENTE").AsString();
        }
        query.Close();
        lettura.Commit();
    }

    // Declared outside the try because the table is read again during the inserts; only a failure
    // while opening it gets the connection message.
    std::unique_ptr<DesktopTable> tabella;
    try {
        tabella = std::make_unique<DesktopTable>(
            TabellaScadCliDesktop(hub_->CaricaParametro(QStringLiteral("Directory di lavoro"))), false);
    } catch (const std::exception& errore) {
        throw EAvviso("Impossibile connettersi alla tabella paradox delle scadenze: \r" + QString::fromUtf8(errore.what()));
    }
    // Positions of the matching records, gathered before the database is touched.
    QList<int> intervallo;
    for (int record = 0; record < tabella->RecordCount(); ++record)
        if (ScadenzaDesktopDelDocumento(*tabella, record, data, numero, cliente))
            intervallo << record;
    // With no matching desktop record the method leaves before the delete, so the due dates
    // already in the database stay.
    if (intervallo.isEmpty())
        return true;

    // The delete and all the inserts share this transaction, and the commit is reached only after
    // the last insert has succeeded.
    PrivateTransaction scrittura(&hub_->IBDatabase1);
    try {
        Query query(&hub_->IBDatabase1, &*scrittura);
        query.SetSQL("DELETE FROM SCADCLI WHERE " + CondizioneScadenzeFattura(linea));
        // The condition's text is built from linea and its parameters are bound here with the same
        // value, so the two calls must change together.
        LegaScadenzeFattura(query, data, numero, cliente, linea);
        query.ExecQuery();

        query.SetSQL(InsertScadenzeRibaltate());
        // Prepared once, then executed for each record with new values.
        query.Prepare();
        for (int record : intervallo) {
            for (const CampoRibaltato& campo : kCampiRibaltati) {
                if (!campo.campo)
                    continue;
                QVariant valore = tabella->Value(record, QString::fromLatin1(campo.campo));
                // An empty Pagato becomes 0, while an empty Note stays null. Binding the null too
                // keeps the previous record's value from carrying over.
                if (valore.isNull() && campo.zeroSeVuoto)
                    valore = 0;
                query.ParamByName(QString::fromLatin1(campo.colonna)).SetValue(valore);
            }
            // The line comes from the invoice row, not from the desktop record; an empty one is
            // stored as "NO LINEA".
            query.ParamByName("LINEADOCUMENTO").SetString(linea.isEmpty() ? QStringLiteral("NO LINEA") : linea);
            query.ExecQuery();
        }
        // Inside the try, so a failing commit is reported like a failing insert.
        scrittura->Commit();
    } catch (const std::exception& errore) {
        throw EAvviso("Errore interno durante il sincro scadenze paradox:\r" + QString::fromUtf8(errore.what()));
    }
    return true;
}
