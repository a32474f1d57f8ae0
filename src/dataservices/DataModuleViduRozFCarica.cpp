// Reading a document's stored instalments, and the checks of an editing
// session's bank data before its RiBa file is written.

#include "dataservices/DataModuleViduRozF.h"

#include <stdexcept>

#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "session/RUDIVEvediro.h"

// Serves all four instalment tables by putting the SELECT together from parts. A null fornitore
// means a customer table and leaves out the condition on the person; a pointer to an empty string
// still filters, on an empty code.
void TDataModuleViduRozF::CaricaScadenze(const char* tabella, const QString& data, const QString& numero,
    const QString& linea, const QString* fornitore, ArrayOfScadenze& scadenze)
{
    // Cleared before the date is read, so that a ConvertError leaves an empty list and not the
    // previous document's instalments.
    scadenze.clear();
    // The date as the module's formats read it, like every date typed.
    QDate giorno;
    if (!TryStrToDate(data, giorno))
        throw ConvertError(QString("'%1' non è una data valida").arg(data));
    // Wrapped in QLatin1String to compare the text; two plain char pointers would be compared by
    // address.
    const bool giro = QLatin1String(tabella) == QLatin1String("SCADCLI");

    QStringList sql {"SELECT", "  NUMERORATA,", "  DATASCADENZA,", "  IMPORTORATA,", "  CODICEINTERNO,", "  CODICENSBANCA,",
        "  EMESSARICHIESTAPAGAMENTO,", "  PAGATO,", "  CONTABILIZZATO,", "  NOTE", "  ,ID_CONTABILIZZATO,",
        "  CONTABILIZZATO_INS,", "  ID_CONTABILIZZATO_INS,", "  CONTABILIZZATO_PAGINS,", "  ID_CONTABILIZZATO_PAGINS"};
    // The fixed list ends without a comma, so the optional column brings its own in front. It is
    // requested for SCADCLI alone.
    if (giro)
        sql << "  ,ID_GIRO_EFFETTO_A_BANCA";
    // The text ends in an open "AND", so both branches below have to supply a condition.
    sql << "FROM" << QStringLiteral("  ") + tabella << "WHERE" << "  DATADOCUMENTO=:DATA" << "  AND"
        << "  NUMERODOCUMENTO=:NUMERO" << "  AND";
    // Rows stored without a line carry the text 'NO LINEA'. An empty linea reads just those; linea
    // "A" reads the rows of A and the ones without a line. The LINEA parameter exists only in the
    // second branch, which is why the binding further down repeats this test.
    if (linea.isEmpty())
        sql << "  LINEADOCUMENTO='NO LINEA'";
    else
        sql << "  (" << "    LINEADOCUMENTO=:LINEA" << "    OR" << "    LINEADOCUMENTO='NO LINEA'" << "  )";
    // Keeps apart documents of different suppliers that share date and number.
    if (fornitore)
        sql << "  AND" << "  CODICEPERSONA=:FORNITORE";
    // Callers receive the instalments in ascending number. When rows of a line and rows without
    // one are both read, equal numbers stand next to each other.
    sql << "ORDER BY" << "  NUMERORATA";

    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL(sql);
    query.ParamByName("DATA").SetDate(giorno);
    query.ParamByName("NUMERO").SetString(numero);
    if (!linea.isEmpty())
        query.ParamByName("LINEA").SetString(linea);
    if (fornitore)
        query.ParamByName("FORNITORE").SetString(*fornitore);
    for (query.Open(); !query.Eof(); query.Next()) {
        auto intero = [&](const char* colonna) { return query.FieldByName(colonna).AsInteger(); };
        TScadenza rata;
        rata.NUMERORATA = int16_t(intero("NUMERORATA"));
        rata.DATASCADENZA = query.FieldByName("DATASCADENZA").AsDate();
        rata.IMPORTORATA = query.FieldByName("IMPORTORATA").AsFloat();
        rata.CODICEINTERNO = intero("CODICEINTERNO");
        rata.CODICENSBANCA = intero("CODICENSBANCA");
        rata.EMESSARICHIESTAPAGAMENTO = intero("EMESSARICHIESTAPAGAMENTO") == 1;
        // PAGATO keeps its stored number, unlike the neighbouring fields, which are reduced to
        // true for 1 and false for the rest.
        rata.PAGATO = int16_t(intero("PAGATO"));
        rata.CONTABILIZZATO = intero("CONTABILIZZATO") == 1;
        rata.NOTE = query.FieldByName("NOTE").AsString();
        rata.ID_CONTABILIZZATO = intero("ID_CONTABILIZZATO");
        rata.CONTABILIZZATO_INS = intero("CONTABILIZZATO_INS") == 1;
        rata.ID_CONTABILIZZATO_INS = intero("ID_CONTABILIZZATO_INS");
        rata.CONTABILIZZATO_PAGINS = intero("CONTABILIZZATO_PAGINS") == 1;
        rata.ID_CONTABILIZZATO_PAGINS = intero("ID_CONTABILIZZATO_PAGINS");
        // For the other three tables the column is not in the SELECT, so it is not asked for and
        // the field is set to 0.
        rata.ID_GIRO_EFFETTO_A_BANCA = giro ? intero("ID_GIRO_EFFETTO_A_BANCA") : 0;
        scadenze.append(rata);
    }
    query.Close();
    transazione->Rollback();
}

void TDataModuleViduRozF::CaricaScadCliDocumento(
    const QString& data, const QString& numero, const QString& linea, ArrayOfScadenze& scadenze)
{
    CaricaScadenze("SCADCLI", data, numero, linea, nullptr, scadenze);
}

// The address of fornitore is passed even when the code is empty, so a supplier document is always
// read for one supplier.
void TDataModuleViduRozF::CaricaScadForDocumento(const QString& data, const QString& numero, const QString& linea,
    const QString& fornitore, ArrayOfScadenze& scadenze)
{
    CaricaScadenze("SCADFOR", data, numero, linea, &fornitore, scadenze);
}

void TDataModuleViduRozF::CaricaScadCliODocumento(
    const QString& data, const QString& numero, const QString& linea, ArrayOfScadenze& scadenze)
{
    CaricaScadenze("SCADCLIO", data, numero, linea, nullptr, scadenze);
}

void TDataModuleViduRozF::CaricaScadForODocumento(const QString& data, const QString& numero, const QString& linea,
    const QString& fornitore, ArrayOfScadenze& scadenze)
{
    CaricaScadenze("SCADFORO", data, numero, linea, &fornitore, scadenze);
}

namespace {

// Declared noreturn because CheckRiBa counts on it: the lines after a call assume that the tested
// value is there. toStdString encodes as UTF-8, so whoever shows the message must decode it the
// same way to keep letters such as the one in "Città".
[[noreturn]] void ViduRozAvviso(const QString& testo)
{
    throw std::runtime_error(testo.toStdString());
}

// The query must stand on the row concerned and contain DATADOCUMENTO, NUMERODOCUMENTO and
// NUMERORATA. The name of the person column is passed in because the two checks call it
// differently: SOGGETTO and SCAD_CODCLI.
TSegnalazioniScad ViduRozSegnalazione(Query& query, const char* persona, const QString& testo, bool bloccante)
{
    TSegnalazioniScad segnalazione;
    segnalazione.DATADOCUMENTO = query.FieldByName("DATADOCUMENTO").AsDate();
    segnalazione.NUMERODOCUMENTO = query.FieldByName("NUMERODOCUMENTO").AsString();
    segnalazione.CODICEPERSONA = query.FieldByName(persona).AsString();
    segnalazione.NUMERORATA = query.FieldByName("NUMERORATA").AsInteger();
    segnalazione.Segnalazione = testo;
    segnalazione.Bloccante = bloccante;
    return segnalazione;
}

} // namespace

// Works in two stages. Gaps in the own bank or the firm's data concern the whole export and throw
// at the first one found; faults of single instalments are collected in segnalazioni, up to three
// for each, so that the user sees them together. The list is cleared first and is therefore empty
// after a throw.
void TDataModuleViduRozF::CheckRiBa(
    int32_t nsBanca, int32_t sessione, const ArrayOfInteger& codici, ArrayOfSegnalazioniScad& segnalazioni)
{
    segnalazioni.clear();
    const bool alternativo = hub_->ValoreTabX("AbilitaCodPersAlternativo", false) == "1";

    TBanca banca;
    const QString codiceBanca = QString::number(nsBanca);
    if (!DecodificaBanca(nsBanca, banca))
        ViduRozAvviso("Attenzione: Codice ns. banca \"" + codiceBanca + "\" non trovato");
    if (banca.CODICEBANCAABI.isEmpty() || banca.CODICESPORTELLOCAB.isEmpty())
        ViduRozAvviso("Attenzione: ABI e/o CAB ns. banca (\"" + codiceBanca + "\") mancanti");
    const QPair<const char*, const char*> ditta[] = {
        {"FTE_RagSocCedente", "Attenzione: Ragione Sociale ditta non impostata"},
        {"FTE_IndirizzoCedente", "Attenzione: Indirizzo ditta non impostato"},
        {"FTE_CapCedente", "Attenzione: Cap ditta non impostato"},
        {"FTE_CittaCedente", "Attenzione: Città ditta non impostata"},
        {"FTE_ProvinciaCedente", "Attenzione: Provincia ditta non impostata"},
    };
    // The order of the table is the order of the messages: with address and city both missing,
    // only the address is reported, and the city at the next attempt.
    for (const auto& [nome, messaggio] : ditta) {
        if (hub_->ValoreTabX(nome, false).isEmpty())
            ViduRozAvviso(messaggio);
    }
    // One of the two is enough; it stops only when both are empty.
    if (hub_->ValoreTabX("FTE_PICedente", false).isEmpty() && hub_->ValoreTabX("FTE_CFCedente", false).isEmpty())
        ViduRozAvviso("Attenzione: Partita IVA e Codice Fiscale non impostati");

    // With the option on, the alternative code is used unless it is NULL. The same expression goes
    // into the column list and the join, so the code reported is the one whose customer record was
    // examined.
    const QString soggetto = alternativo ? "COALESCE(A.CODICEPERSONAALTERNATIVO,A.CODICEPERSONA)" : "A.CODICEPERSONA";
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  A.DATADOCUMENTO,", "  A.NUMERODOCUMENTO,", "  A.NUMERORATA,", "  " + soggetto + " AS SOGGETTO,",
        "  B.PI,", "  B.PIESTERA,", "  B.CF,", "  A.CODICEBANCAABI,", "  A.CODICESPORTELLOCAB", "FROM", "  EDITASCA A",
        "  LEFT JOIN CLIENTI B ON", "  " + soggetto + "=B.CODICE", "WHERE", "  A.CODICESESSIONE=:SESSIONE", "  AND",
        "  A.CODICEINTERNO=:CODICEINTERNO"});
    // Prepared once; each round closes the query, binds the next code and opens it again.
    query.Prepare();
    for (int32_t codice : codici) {
        query.Close();
        query.ParamByName("SESSIONE").SetInteger(sessione);
        query.ParamByName("CODICEINTERNO").SetInteger(codice);
        query.Open();
        // A code that is not in this session is passed over without a notice.
        if (query.Eof())
            continue;
        auto aggiungi = [&](const QString& testo, bool bloccante) {
            segnalazioni.append(ViduRozSegnalazione(query, "SOGGETTO", testo, bloccante));
        };
        const QString persona = query.FieldByName("SOGGETTO").AsString();
        // Without a code there is no customer to examine, so this blocking notice is the only one
        // for the instalment and its bank codes are not looked at.
        if (persona.isEmpty()) {
            aggiungi("Codice cliente \"" + persona + "\" non trovato in anagrafica", true);
            continue;
        }
        // One identifier out of the three is sufficient.
        if (query.FieldByName("PI").AsString().isEmpty() && query.FieldByName("PIESTERA").AsString().isEmpty()
            && query.FieldByName("CF").AsString().isEmpty())
            aggiungi("Codice cliente \"" + persona + "\" privo di identificativi fiscali", true);
        // Only the length is judged: "01234" passes, "1234" gives a notice that does not block,
        // "123" or "012345" one that does.
        const QString abi = query.FieldByName("CODICEBANCAABI").AsString();
        if (abi.isEmpty())
            aggiungi("Codice ABI mancante", true);
        else if (abi.size() == 4)
            aggiungi("Codice ABI \"" + abi + "\" incompleto", false);
        else if (abi.size() != 5)
            aggiungi("Codice ABI \"" + abi + "\" errato", true);
        // No tolerance for four characters here: a CAB of "1234" blocks, where an ABI of that
        // length would not.
        const QString cab = query.FieldByName("CODICESPORTELLOCAB").AsString();
        if (cab.isEmpty())
            aggiungi("Codice CAB mancante", true);
        else if (cab.size() != 5)
            aggiungi("Codice CAB \"" + cab + "\" errato", true);
    }
    query.Close();
    transazione->Rollback();
}

// Compares the bank data copied into the session with the customer's current record. Differences
// may be intended, so no notice from here is blocking. The customer is joined through
// CODICEPERSONA alone, whatever the alternative code option used by CheckRiBa says.
void TDataModuleViduRozF::CheckDiscrepanzeDatiBancari(
    int32_t sessione, const ArrayOfInteger& codici, ArrayOfSegnalazioniScad& segnalazioni)
{
    segnalazioni.clear();
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    // Both tables have columns of the same name, so the prefixes SCAD_ and CLI_ tell the
    // instalment's value from the customer's. The LEFT JOIN keeps an instalment whose customer
    // does not exist, which the first test in the loop needs in order to report it.
    query.SetSQL({"SELECT", "  A.DATADOCUMENTO,", "  A.NUMERODOCUMENTO,", "  A.NUMERORATA,",
        "  A.CODICEPERSONA AS SCAD_CODCLI,", "  B.CODICE AS CLI_CODCLI,", "  A.DESCRIZIONEBANCA AS SCAD_DESCRBANCA,",
        "  B.DESCRIZIONEBANCA AS CLI_DESCRBANCA,", "  A.CODICEBANCAABI AS SCAD_ABI,", "  B.CODICEBANCAABI AS CLI_ABI,",
        "  A.CODICESPORTELLOCAB AS SCAD_CAB,", "  B.CODICESPORTELLOCAB AS CLI_CAB", "FROM", "  EDITASCA A",
        "  LEFT JOIN CLIENTI B ON", "  A.CODICEPERSONA=B.CODICE", "WHERE", "  A.CODICESESSIONE=:SESSIONE", "  AND",
        "  A.CODICEINTERNO=:CODICEINTERNO"});
    query.Prepare();
    const QChar acuto(0x00B4);
    for (int32_t codice : codici) {
        query.Close();
        query.ParamByName("SESSIONE").SetInteger(sessione);
        query.ParamByName("CODICEINTERNO").SetInteger(codice);
        query.Open();
        if (query.Eof())
            continue;
        auto testo = [&](const char* colonna) { return query.FieldByName(colonna).AsString(); };
        auto aggiungi = [&](const QString& messaggio) {
            segnalazioni.append(ViduRozSegnalazione(query, "SCAD_CODCLI", messaggio, false));
        };
        if (testo("CLI_CODCLI").isEmpty())
            aggiungi("Cliente \"" + testo("SCAD_CODCLI") + "\" non codificato");
        const QString descrizioneCliente = testo("CLI_DESCRBANCA");
        const QString descrizioneScadenza = testo("SCAD_DESCRBANCA");
        // Apostrophes become acute accents on both sides, so "CASSA DELL'EST" equals the same name
        // written with an accent. The replacement works on copies, and the message shows the texts
        // as stored. An empty description in the customer record is not compared, but an empty one
        // in the instalment counts as different from a filled one.
        if (!descrizioneCliente.isEmpty()
            && QString(descrizioneCliente).replace('\'', acuto) != QString(descrizioneScadenza).replace('\'', acuto))
            aggiungi("Descrizione banca diversa tra la scadenza (\"" + descrizioneScadenza + "\") e l'anagrafica cliente (\""
                + descrizioneCliente + "\")");
        // The codes are compared as text, so "1234" and "01234" are reported as different.
        if (!testo("CLI_ABI").isEmpty() && testo("CLI_ABI") != testo("SCAD_ABI"))
            aggiungi("Codice ABI diverso tra la scadenza (\"" + testo("SCAD_ABI") + "\") e l'anagrafica cliente (\""
                + testo("CLI_ABI") + "\")");
        if (!testo("CLI_CAB").isEmpty() && testo("CLI_CAB") != testo("SCAD_CAB"))
            aggiungi("Codice CAB diverso tra la scadenza (\"" + testo("SCAD_CAB") + "\") e l'anagrafica cliente (\""
                + testo("CLI_CAB") + "\")");
    }
    query.Close();
    transazione->Rollback();
}
