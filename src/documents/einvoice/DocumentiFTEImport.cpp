// A supplier's electronic invoice becomes a purchase invoice: header, rows,
// totals and the supplier's due dates, all on the main transaction, which is
// committed (retaining) when everything succeeded and rolled back
// (retaining) otherwise.

#include "documents/einvoice/DocumentiFTE.h"

#include <QDir>
#include <cmath>
#include <stdexcept>

#include "dataservices/ScadenzeDesktop.h"
#include "documents/einvoice/FTElettroniche.h"
#include "platform/data/DesktopTable.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "session/ErroreZuvuvoForm.h"
#include "session/Utilita.h"

#include <QLabel>

namespace {

const QString kAccentoAcuto = QStringLiteral("\u00B4");

// The document numbers the due dates keep are the number's last 20
// characters (12 in the desktop tables of the legacy accounting).
QString NumeroTagliato(const QString& numero, bool contabilitaInDatabase)
{
    // A 15-character number is kept whole with the accounting in the database and loses its first
    // 3 characters otherwise.
    return numero.right(contabilitaInDatabase ? 20 : 12);
}

// The due-date number goes through this both when existing SCADFOR rows are searched and when new
// ones are inserted; the two must stay alike or duplicates would not be found.
QString ConAccento(const QString& testo)
{
    return SostituisciApice(testo, kAccentoAcuto);
}

void ParametroTesto(Param& parametro, const QString& testo)
{
    // Empty text is stored as NULL, not as an empty string.
    if (testo.isEmpty())
        parametro.SetNull();
    else
        parametro.SetString(testo);
}

// A value whose magnitude does not pass the threshold is stored as NULL.
void ParametroImporto(Param& parametro, double valore, double soglia)
{
    // The sign does not matter: with a threshold of 0.009, 0.005 becomes NULL while 0.01 and -5
    // are stored.
    if (std::fabs(valore) <= soglia)
        parametro.SetNull();
    else
        parametro.SetFloat(valore);
}

// Meant for catch blocks: it puts the failed step in front of the original message and always
// throws, so the original exception type is replaced by EAvviso.
[[noreturn]] void Fallisce(const QString& messaggio, const std::exception& errore)
{
    throw EAvviso(messaggio + "\r" + QString::fromUtf8(errore.what()));
}

} // namespace

// Settings and lookups come first, then the new id, then the writes inside one outer try: header,
// supplier, rows, totals, due dates. A step that fails either throws or returns false; both ways
// lead to a rollback, the first raising the error and the second giving -1. The inner try blocks
// only add the name of the step to the message.
int TDocumentiFTE::ImportFTE(const TFTE_Documento& documento, const QString& fornitore, const QString& tipoDocumento)
{
    const QString linea = doc_.ValoreTabX(QStringLiteral("FTE_LineaImport"), false);
    // Leaves before anything is read or written on the main transaction, so this -1 comes without
    // a rollback.
    if (linea.isEmpty() || fornitore.isEmpty())
        return -1;
    // Decides where the due dates go, SCADFOR or the desktop table, and with it how many
    // characters of the document number are kept.
    const bool contabilitaInDatabase = doc_.ValoreTabX(QStringLiteral("ModoContabScad"), false) == "1";
    // The limit lies just under one cent: 0.01 counts as a contribution, 0 and negative amounts do
    // not. ScriviRigheFTE repeats the same test for its extra row.
    const bool conCassa = documento.ImportoContributoCassa > 0.009;
    const QString articoloCassa = doc_.ValoreTabX(QStringLiteral("FTE_CodArtCassaPrev"), false);

    Transaction& tr = hub_->IBTransaction1;
    Query query(&hub_->IBDatabase1, &tr);
    QString descrizioneCassa;
    if (conCassa && !articoloCassa.isEmpty()) {
        query.SetSQL("SELECT DESCRIZIONE1 FROM ANAMAG WHERE CODICE=:CODICE");
        query.ParamByName("CODICE").SetString(articoloCassa);
        query.Open();
        if (!query.Eof())
            descrizioneCassa = query.FieldByName("DESCRIZIONE1").AsString();
        query.Close();
    }
    query.SetSQL("SELECT CODICEPAGAMENTO FROM FORNITO WHERE CODICE=:CODICE");
    query.ParamByName("CODICE").SetString(fornitore);
    query.Open();
    // Stays empty when the supplier is not found or has no payment code; then PAGAMENTO is stored
    // as NULL and no due dates are created.
    QString pagamento;
    if (!query.Eof() && !query.FieldByName("CODICEPAGAMENTO").IsNull())
        pagamento = query.FieldByName("CODICEPAGAMENTO").AsString();
    query.Close();
    query.SetSQL("SELECT FATTURANOTACREDITO FROM TIPIDOC WHERE TIPODOCUMENTO=:TIPO");
    query.ParamByName("TIPO").SetString(tipoDocumento);
    query.Open();
    // The due dates carry this as their document type: 1 when the type is marked "N", 0 for any
    // other mark and for a type not in TIPIDOC.
    const int tipoScadenze = !query.Eof() && query.FieldByName("FATTURANOTACREDITO").AsString() == "N" ? 1 : 0;
    query.Close();

    // Taken before the header is inserted, because the rows, the totals and the due dates all
    // refer to it.
    const QString id = hub_->ValoreGeneratore(QStringLiteral("IDFATTURECARCOUNTER"));
    ScadenzeDaArchiviare scadenzeDesktop;
    int risultato = -1;
    try {
        try {
            query.SetSQL(QStringList{"INSERT INTO FATTURECAR (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO,",
                "CODICEFORNITORE, TIPOCASSAPREV, ALCASSAPREV, IMPORTOCONTRIBUTOCASSAPREV, IMPONIBILECASSAPREV,",
                "ALIQUOTAIVACASSAPREV, NATURAIVACASSAPREV, CODICEIVACASSAPREV, RITENUTACASSAPREV,",
                "RIFAMMINISTRAZIONECASSAPREV, PERCRITACC, RITACC, CAUSALEPAG_RITACC, PAGAMENTO, DATAARRIVOMERCE, NOTE)",
                "VALUES (:ID, :LINEA, :DATADOCUMENTO, :NDOCUMENTO, :TIPODOCUMENTO, :CODICEFORNITORE, :TIPOCASSAPREV,",
                ":ALCASSAPREV, :IMPORTOCONTRIBUTOCASSAPREV, :IMPONIBILECASSAPREV, :ALIQUOTAIVACASSAPREV,",
                ":NATURAIVACASSAPREV, :CODICEIVACASSAPREV, :RITENUTACASSAPREV, :RIFAMMINISTRAZIONECASSAPREV,",
                ":PERCRITACC, :RITACC, :CAUSALEPAG_RITACC, :PAGAMENTO, NULL, :NOTE)"});
            query.ParamByName("ID").SetString(id);
            query.ParamByName("LINEA").SetString(linea);
            query.ParamByName("DATADOCUMENTO").SetDate(documento.Data);
            query.ParamByName("NDOCUMENTO").SetString(NumeroTagliato(documento.Numero, contabilitaInDatabase));
            query.ParamByName("TIPODOCUMENTO").SetString(tipoDocumento);
            query.ParamByName("CODICEFORNITORE").SetString(fornitore);
            ParametroTesto(query.ParamByName("TIPOCASSAPREV"), TipoCassaACodice(documento.TipoCassa));
            query.ParamByName("ALCASSAPREV").SetFloat(documento.AlCassa);
            query.ParamByName("IMPORTOCONTRIBUTOCASSAPREV").SetFloat(documento.ImportoContributoCassa);
            query.ParamByName("IMPONIBILECASSAPREV").SetFloat(documento.ImponibileCassa);
            query.ParamByName("ALIQUOTAIVACASSAPREV").SetFloat(documento.AliquotaIVACassa);
            ParametroTesto(query.ParamByName("NATURAIVACASSAPREV"), NaturaACodice(documento.NaturaCassa));
            // -1 stands for no VAT code and is stored as NULL; the rows follow the same
            // convention.
            if (documento.CodiceIVACassa == -1)
                query.ParamByName("CODICEIVACASSAPREV").SetNull();
            else
                query.ParamByName("CODICEIVACASSAPREV").SetInteger(documento.CodiceIVACassa);
            query.ParamByName("RITENUTACASSAPREV").SetInteger(documento.RitenutaCassa ? 1 : 0);
            ParametroTesto(query.ParamByName("RIFAMMINISTRAZIONECASSAPREV"), ConAccento(documento.RiferimentoAmministrazioneCassa));
            // Unlike ParametroImporto this looks at the signed value, so a negative rate is stored
            // as NULL too. The amount below is treated alike.
            if (documento.AliquotaRitenuta < 0.01)
                query.ParamByName("PERCRITACC").SetNull();
            else
                query.ParamByName("PERCRITACC").SetFloat(documento.AliquotaRitenuta);
            if (documento.ImportoRitenuta < 0.01)
                query.ParamByName("RITACC").SetNull();
            else
                query.ParamByName("RITACC").SetFloat(documento.ImportoRitenuta);
            ParametroTesto(query.ParamByName("CAUSALEPAG_RITACC"), CausalePagamentoACodice(documento.CausalePagamento));
            ParametroTesto(query.ParamByName("PAGAMENTO"), pagamento);
            // A payment mismatch does not stop the import; it only leaves this note on the invoice
            // for the user.
            ParametroTesto(query.ParamByName("NOTE"), documento.DiscrepanzaPagamento != 0
                    ? QStringLiteral("ANOMALIA SCADENZE: ACQUISIZIONE CON DISCREPANZA TIPO PAGAMENTO TRA FATTURA "
                                     "ELETTRONICA E PAGAMENTO IN ANAGRAFICA FORNITORE")
                    : QString());
            query.ExecQuery();
        } catch (const std::exception& errore) {
            Fallisce(QStringLiteral("Errore interno durante la creazione della testata:"), errore);
        }

        // With 0 the supplier keeps the value already on file. The update shares the main
        // transaction, so a later failure undoes it together with the invoice.
        if (documento.TipoRitenuta != 0) {
            try {
                query.SetSQL("UPDATE FORNITO SET TIPOPERSONA_RITACC=:TIPO WHERE CODICE=:CODICE");
                query.ParamByName("TIPO").SetString(TipoRitenutaACodice(documento.TipoRitenuta));
                query.ParamByName("CODICE").SetString(fornitore);
                query.ExecQuery();
            } catch (const std::exception& errore) {
                Fallisce(QStringLiteral("Errore interno durante l'aggiornamento dell'anagrafica fornitore:"), errore);
            }
        }

        ScriviRigheFTE(documento, id, articoloCassa, descrizioneCassa);

        // Runs once all the rows are written and before the due dates. A false result is not
        // raised: the header and rows are rolled back and the caller gets -1.
        if (!doc_.CalcolaImportiTotaliFatturaCar(id, false)) {
            tr.RollbackRetaining();
            return -1;
        }
        // Due dates are skipped when the setting is "1" or the supplier has no payment code, and
        // the invoice is still imported. When their creation gives false the user has already seen
        // the reason, so nothing is raised here.
        if (doc_.ValoreTabX(QStringLiteral("FTE_DisabilitaGenScad"), false) != "1" && !pagamento.isEmpty()
            && !CreaScadenzeFornitore(documento, id, linea, fornitore, pagamento, tipoScadenze, contabilitaInDatabase,
                scadenzeDesktop)) {
            tr.RollbackRetaining();
            return -1;
        }
        risultato = id.toInt();
        // Inside the try, so a commit that fails is rolled back and raised like the other errors.
        tr.CommitRetaining();
    } catch (...) {
        // Catches every exception type and passes it on unchanged, after undoing the partial
        // invoice.
        tr.RollbackRetaining();
        throw;
    }
    // The desktop tables cannot take part in the database transaction: their
    // due dates are written only once the invoice is there to stay.
    if (!scadenzeDesktop.righe.isEmpty())
        ArchiviaScadenzeDesktop(scadenzeDesktop);
    return risultato;
}

// Writes the rows through one prepared insert. NRIGA starts at 1 and runs on over article rows,
// their extra description rows and the closing contribution row: if the first article needs three
// description lines it takes 1, 2 and 3, and the next article starts at 4.
void TDocumentiFTE::ScriviRigheFTE(
    const TFTE_Documento& documento, const QString& id, const QString& articoloCassa, const QString& descrizioneCassa)
{
    const bool riconosciBollo = doc_.ValoreTabX(QStringLiteral("FTE_RiconosciN1Bollo"), false) == "1";
    const QString contoBollo = doc_.ValoreTabX(QStringLiteral("FTE_ContoBollo"), false);
    bool numero = false;
    // A decimal comma is accepted: "2,00" reads as 2. Text that is no number, such as "1.000,50",
    // which turns into "1.000.50", gives 0, and 0 switches the recognition below off.
    double valoreBollo = doc_.ValoreTabX(QStringLiteral("ValBolli"), false).trimmed().replace(u',', u'.').toDouble(&numero);
    if (!numero)
        valoreBollo = 0;
    // Limits the account to the first matching row; later rows with the same amount stay without
    // it.
    bool bolloTrovato = false;

    Query riga(&hub_->IBDatabase1, &hub_->IBTransaction1);
    riga.SetSQL(QStringList{"INSERT INTO RIGHEFATTURECAR (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITA,",
        "PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA, CONTO)",
        "VALUES (:CODICEFATTURA, :NRIGA, :CODICEARTICOLO, :DESCRIZIONE, :UDM, :QUANTITA, :PREZZOUNITARIO, :SCONTO,",
        ":SCONTO2, :SCONTO3, :IMPORTO, :CODIVA, :CONTO)"});
    riga.Prepare();
    int contatore = 0;
    // Sets the two key parameters itself, which is why svuota leaves them out. Every row must go
    // through here to keep the numbering without gaps.
    const auto eseguiRiga = [&](const QString& messaggio) {
        riga.ParamByName("CODICEFATTURA").SetString(id);
        riga.ParamByName("NRIGA").SetInteger(++contatore);
        try {
            riga.ExecQuery();
        } catch (const std::exception& errore) {
            Fallisce(messaggio, errore);
        }
    };
    // The same statement serves all rows, so its parameters are emptied before each one. Otherwise
    // a description-only row could repeat the quantity, price and VAT code of the article above
    // it.
    const auto svuota = [&] {
        for (const char* nome : {"CODICEARTICOLO", "DESCRIZIONE", "UDM", "QUANTITA", "PREZZOUNITARIO", "SCONTO", "SCONTO2",
                 "SCONTO3", "IMPORTO", "CODIVA", "CONTO"})
            riga.ParamByName(nome).SetNull();
    };
    const QString erroreRighe = QStringLiteral("Errore interno durante la creazione delle righe:");

    for (const TFTE_Riga& r : documento.Righe) {
        svuota();
        ParametroTesto(riga.ParamByName("CODICEARTICOLO"), ConAccento(r.CodiceValore.left(20)));
        // Up to 50 characters the description stays in one piece. A longer one goes through
        // DividiTesto: the first entry of the list is stored on the article's own row, the others
        // on rows of their own.
        QStringList righeDescrizione {r.Descrizione};
        if (r.Descrizione.size() > 50)
            DividiTesto(r.Descrizione, 50, righeDescrizione);
        if (!r.Descrizione.isEmpty())
            ParametroTesto(riga.ParamByName("DESCRIZIONE"), ConAccento(righeDescrizione.value(0)));
        ParametroTesto(riga.ParamByName("UDM"), ConAccento(r.UnitaMisura.left(4)));
        // A price without a quantity is stored with quantity 1, so a price of 30 reads as 1 x 30.
        // With neither, the quantity stays NULL, as on a purely descriptive row.
        if (std::fabs(r.Quantita) > 0.0000009)
            riga.ParamByName("QUANTITA").SetFloat(r.Quantita);
        else if (std::fabs(r.PrezzoUnitario) > 0.0000009)
            riga.ParamByName("QUANTITA").SetFloat(1);
        // Prices and amounts use a much finer threshold than discounts: 0.000001 is still stored,
        // while a discount needs at least about 0.01.
        ParametroImporto(riga.ParamByName("PREZZOUNITARIO"), r.PrezzoUnitario, 0.0000009);
        ParametroImporto(riga.ParamByName("SCONTO"), r.Sconto1, 0.009);
        ParametroImporto(riga.ParamByName("SCONTO2"), r.Sconto2, 0.009);
        ParametroImporto(riga.ParamByName("SCONTO3"), r.Sconto3, 0.009);
        ParametroImporto(riga.ParamByName("IMPORTO"), r.PrezzoTotale, 0.0000009);
        if (r.CodiceIVA != -1)
            riga.ParamByName("CODIVA").SetInteger(r.CodiceIVA);
        // The account is set only when the setting, the invoice's flag, a positive amount and a
        // configured account all agree. The row total must equal that amount exactly: with 2
        // configured, 2.01 is not recognised.
        if (riconosciBollo && documento.BolloVirtuale && valoreBollo > 0 && !contoBollo.isEmpty() && !bolloTrovato
            && r.Natura == 1 && r.PrezzoTotale == valoreBollo) {
            riga.ParamByName("CONTO").SetString(contoBollo);
            bolloTrovato = true;
        }
        eseguiRiga(erroreRighe);
        // Starts at 1 because entry 0 is already on the article row. These rows carry a
        // description only.
        for (int n = 1; n < righeDescrizione.size(); ++n) {
            svuota();
            ParametroTesto(riga.ParamByName("DESCRIZIONE"), ConAccento(righeDescrizione[n]));
            eseguiRiga(erroreRighe);
        }
    }

    // The contribution is not among the model's rows, so it gets one of its own at the end.
    // Quantity 1 makes unit price and amount the same figure.
    if (documento.ImportoContributoCassa > 0.009) {
        svuota();
        ParametroTesto(riga.ParamByName("CODICEARTICOLO"), articoloCassa);
        // The fixed text is used when no article is configured, when it is not in ANAMAG or when
        // its description is empty.
        riga.ParamByName("DESCRIZIONE")
            .SetString(descrizioneCassa.isEmpty() ? QStringLiteral("Contributo cassa previdenziale") : descrizioneCassa);
        riga.ParamByName("QUANTITA").SetFloat(1);
        riga.ParamByName("PREZZOUNITARIO").SetFloat(documento.ImportoContributoCassa);
        riga.ParamByName("IMPORTO").SetFloat(documento.ImportoContributoCassa);
        if (documento.CodiceIVACassa != -1)
            riga.ParamByName("CODIVA").SetInteger(documento.CodiceIVACassa);
        eseguiRiga(QStringLiteral("Errore interno durante la creazione della riga relativa alla cassa previdenziale:"));
    }
}

namespace {

// Only warns. Both callers then report success, so the invoice is imported without new due dates
// and the existing ones are left as they are.
void MostraScadenzeGiaPresenti()
{
    TErroreZuvuvoForm avviso;
    avviso.LabelAvviso->setText(QStringLiteral("ATTENZIONE ANOMALIA. ESISTONO SCADENZE GIA\u00B4 ABBINATE ALLA FATTURA "
                                               "NON CREATE ADESSO\rCONTROLLARE E GESTIRE MANUALMENTE"));
    Dialogs().ExecModal(avviso);
}

} // namespace

// True means that the import may go on, not that due dates were written: they may already exist,
// the invoice may list none, or they may only have been collected for the desktop table. False
// comes after an error message and makes ImportFTE roll back.
bool TDocumentiFTE::CreaScadenzeFornitore(const TFTE_Documento& documento, const QString& id, const QString& linea,
    const QString& fornitore, const QString& pagamento, int tipoScadenze, bool contabilitaInDatabase,
    ScadenzeDaArchiviare& desktop)
{
    // This branch only fills desktop; the table is written by ArchiviaScadenzeDesktop after the
    // commit.
    if (!contabilitaInDatabase)
        return PreparaScadenzeDesktop(documento, fornitore, pagamento, tipoScadenze, desktop);

    const QString numero = ConAccento(NumeroTagliato(documento.Numero, true));
    QVariant tipoPagamento;
    {
        // The lookups run on their own short transaction, which is committed before the warning
        // opens, so it does not stay open while the user reads.
        Transaction privata(&hub_->IBDatabase1);
        Query query(&hub_->IBDatabase1, &privata);
        query.SetSQL("SELECT TIPOPAGAMENTO FROM PAGAMENT WHERE CODICE=:CODICE");
        query.ParamByName("CODICE").SetInteger(pagamento.toInt());
        query.Open();
        if (!query.Eof())
            tipoPagamento = query.FieldByName("TIPOPAGAMENTO").Value();
        query.Close();
        // Rows filed under 'NO LINEA' count as belonging to the invoice as well, whatever its
        // line.
        query.SetSQL(QStringList{"SELECT COUNT(*) AS TOT FROM SCADFOR WHERE DATADOCUMENTO=:DATA AND NUMERODOCUMENTO=:NUMERO",
            "AND ( LINEADOCUMENTO=:LINEA OR LINEADOCUMENTO='NO LINEA' ) AND CODICEPERSONA=:FORNITORE"});
        query.ParamByName("DATA").SetDate(documento.Data);
        query.ParamByName("NUMERO").SetString(numero);
        query.ParamByName("LINEA").SetString(linea);
        query.ParamByName("FORNITORE").SetString(fornitore);
        query.Open();
        // COUNT returns one row even when nothing matches, so no Eof test is needed.
        const int esistenti = query.FieldByName("TOT").AsInteger();
        query.Close();
        privata.Commit();
        if (esistenti >= 1) {
            MostraScadenzeGiaPresenti();
            return true;
        }
    }

    // Back on the main transaction, so the due dates are kept or undone together with the invoice.
    Query insert(&hub_->IBDatabase1, &hub_->IBTransaction1);
    insert.SetSQL(QStringList{"INSERT INTO SCADFOR (DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, IDDOCUMENTO,",
        "CODICEPERSONA, TOTALERATE, DATASCADENZA, CODICEINTERNO, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA,",
        "IMPORTODOCUMENTO, EMESSARICHIESTAPAGAMENTO, PAGATO, CONTABILIZZATO, TIPODOC, RAGGRUPPATO)",
        "VALUES (:DATADOCUMENTO, :NUMERODOCUMENTO, :LINEADOCUMENTO, :NUMERORATA, :IDDOCUMENTO, :CODICEPERSONA,",
        ":TOTALERATE, :DATASCADENZA, GEN_ID(CODICEINTERNOSCADFORCOUNTER,1), :CODICEPAGAMENTO, :TIPOPAGAMENTO,",
        ":IMPORTORATA, :IMPORTODOCUMENTO, 0, 0, 0, :TIPODOC, 0)"});
    try {
        insert.Prepare();
        // An invoice without instalments inserts nothing and still succeeds.
        for (const TScadenza& rata : documento.Scadenze) {
            insert.ParamByName("DATADOCUMENTO").SetDate(documento.Data);
            insert.ParamByName("NUMERODOCUMENTO").SetString(numero);
            insert.ParamByName("LINEADOCUMENTO").SetString(linea);
            insert.ParamByName("NUMERORATA").SetInteger(rata.NUMERORATA);
            insert.ParamByName("IDDOCUMENTO").SetString(id);
            insert.ParamByName("CODICEPERSONA").SetString(fornitore);
            // The count comes from the list itself: with three instalments each row says 3.
            insert.ParamByName("TOTALERATE").SetInteger(documento.Scadenze.size());
            insert.ParamByName("DATASCADENZA").SetDate(rata.DATASCADENZA);
            insert.ParamByName("CODICEPAGAMENTO").SetInteger(pagamento.toInt());
            insert.ParamByName("TIPOPAGAMENTO").SetValue(tipoPagamento);
            insert.ParamByName("IMPORTORATA").SetFloat(rata.IMPORTORATA);
            insert.ParamByName("IMPORTODOCUMENTO").SetFloat(documento.ImportoTotaleDocumento);
            insert.ParamByName("TIPODOC").SetInteger(tipoScadenze);
            insert.ExecQuery();
        }
    } catch (const std::exception& errore) {
        // Shown here and not raised. Instalments inserted before the error are removed by the
        // rollback that ImportFTE does on false.
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante la creazione delle scadenze:\r" + QString::fromUtf8(errore.what()));
        return false;
    }
    return true;
}

namespace {

// The message of a desktop table that cannot be opened.
QString ErroreConnessioneDesktop(const QString& tabella, const std::exception& errore)
{
    return "Errore interno durante la connessione alla tabella \"" + QDir::toNativeSeparators(tabella) + "\"\r"
        + QString::fromUtf8(errore.what());
}

// Finds the highest code by reading the whole table; an empty table gives 0, so its first record
// gets code 1.
qint64 UltimoCodiceInterno(const DesktopTable& tabella)
{
    qint64 massimo = 0;
    for (int record = 0; record < tabella.RecordCount(); ++record)
        massimo = std::max(massimo, tabella.Value(record, "CodiceInterno").toLongLong());
    return massimo;
}

} // namespace

// Reads the two desktop tables and collects the records without writing. desktop.righe is filled
// only at the end, so an early exit leaves it empty and ImportFTE then has nothing to archive.
bool TDocumentiFTE::PreparaScadenzeDesktop(const TFTE_Documento& documento, const QString& fornitore,
    const QString& pagamento, int tipoScadenze, ScadenzeDaArchiviare& desktop)
{
    const QString cartellaLavoro = hub_->CaricaParametro(QStringLiteral("Directory di lavoro"));
    const QString numero = NumeroTagliato(documento.Numero, false);
    QVariant tipoPagamento;
    const QString tabellaPagamenti = TabellaPagamentiDesktop(cartellaLavoro);
    try {
        const DesktopTable pagamenti(tabellaPagamenti, false);
        // The code is compared as text and the loop does not stop at a match, so the last matching
        // record counts. Without a match the payment type stays empty.
        for (int record = 0; record < pagamenti.RecordCount(); ++record)
            if (pagamenti.Value(record, "Codice").toString() == pagamento)
                tipoPagamento = pagamenti.Value(record, "TipoPagamento");
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, ErroreConnessioneDesktop(tabellaPagamenti, errore));
        return false;
    }
    desktop.tabella = TabellaScadForDesktop(cartellaLavoro);
    try {
        const DesktopTable scadenze(desktop.tabella, false);
        for (int record = 0; record < scadenze.RecordCount(); ++record)
            if (ScadenzaDesktopDelDocumento(scadenze, record, documento.Data, numero, fornitore)) {
                // One matching record is enough to stop, before anything is collected.
                MostraScadenzeGiaPresenti();
                return true;
            }
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, ErroreConnessioneDesktop(desktop.tabella, errore));
        return false;
    }
    for (const TScadenza& rata : documento.Scadenze) {
        // CodiceInterno is missing on purpose: it is assigned when the record is written. The
        // other values are copied now, so the later step no longer needs the invoice model.
        desktop.righe.append({{"DataDocumento", documento.Data},
            {"NumeroDocumento", numero}, {"CodicePersona", fornitore},
            {"NumeroRata", int(rata.NUMERORATA)},
            {"TotaleRate", int(documento.Scadenze.size())},
            {"DataScadenza", rata.DATASCADENZA},
            {"CodicePagamento", pagamento.toInt()},
            {"TipoPagamento", tipoPagamento}, {"ImportoRata", rata.IMPORTORATA},
            {"ImportoDocumento", documento.ImportoTotaleDocumento},
            {"TipoDoc", tipoScadenze}, {"EmessaRichiestaPagamento", 0},
            {"Pagato", 0}, {"Raggruppato", 0}});
    }
    return true;
}

// Runs when the invoice is already committed, so a failure can no longer undo it. The error is
// shown and not raised, and ImportFTE still returns the new id.
void TDocumentiFTE::ArchiviaScadenzeDesktop(ScadenzeDaArchiviare& desktop)
{
    try {
        DesktopTable scadenze(desktop.tabella, true);
        // Read at writing time, so records added since the preparation are counted. If the highest
        // code is 57, the new records get 58, 59 and so on.
        qint64 codiceInterno = UltimoCodiceInterno(scadenze);
        for (auto& record : desktop.righe) {
            record.insert("CodiceInterno", ++codiceInterno);
            scadenze.Append(record);
        }
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante la creazione delle scadenze:\r" + QString::fromUtf8(errore.what()));
    }
}
