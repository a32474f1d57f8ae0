/*
 * Stores a journal entry as one header row and its numbered lines, all or nothing. The constructor
 * prepares two inserts that each call of Scrivi fills and runs again. Scrivi takes the numbering
 * lock if a number is needed, has ImpostaTestata complete and bind the header, inserts header and
 * lines, runs the caller's step and commits. The internal code drawn for the header links the
 * lines to it. Every failure inside that sequence ends in one handler that rolls back and
 * rethrows.
 */
#include "dataservices/ScriviDBRegistrazione.h"

#include "session/BloccoInAttesa.h"
#include "session/TabXForm.h"

namespace {

// The situation whose row every writer holds while it numbers an entry.
const char* const ScriviSituazioneNumerazione = "PNOTA_NREGISTRAZIONE";
// How long a writer waits for another one numbering an entry.
constexpr int ScriviAttesaNumerazioneMs = 30000;

// Each name serves as column and as parameter, so a column added here also needs its value set in
// ImpostaTestata.
const char* const ScriviColonnePNota[] = {"DATAREGISTRAZIONE", "NREGISTRAZIONE", "ESERCIZIO", "CAUSALE",
    "DESCRIZIONESUPPLEMENTARE", "NDOCUMENTO", "DATADOCUMENTO", "LINEADOCUMENTO", "IDDOCUMENTO", "TIPOREGISTROIVA",
    "NREGISTROIVA", "NPROTOCOLLO", "CODICECLIENTE", "CODICEFORNITORE", "IMPORTO", "IMPONIBILE", "DIVISA", "CAMBIO",
    "PAGAMENTO", "NRIGABOLLATO", "CODICEINTERNO", "FLAGCLIFOR", "NUMEROPARTITA", "ANNOCOMPLIQIVA",
    "MESECOMPLIQIVA", "NOTE"};

// The values are set in the line loop of Scrivi. CODICEREGISTRAZIONE takes the header's
// CodiceInterno, not its NRegistrazione.
const char* const ScriviColonnePNotaMov[] = {"CODICEREGISTRAZIONE", "NRIGA", "CONTO", "DAREAVERE", "IMPONIBILE",
    "CODICEIVA", "IMPOSTA", "IMPORTOTOTALE", "DESCRIZIONESUPPLEMENTARE"};

// The column (the parameter of the same name) of an insert into the table.
template <size_t N>
QStringList ScriviInsert(const char* tabella, const char* const (&colonne)[N])
{
    // Both loops run over the same array, which keeps columns and parameters in the same order.
    // The comma is left out after the last name: NRIGA gives "NRIGA," and ":NRIGA,", the final
    // DESCRIZIONESUPPLEMENTARE has none.
    QStringList sql {QString("INSERT INTO %1(").arg(tabella)};
    for (size_t i = 0; i < N; ++i)
        sql << QString("  %1%2").arg(colonne[i]).arg(i + 1 < N ? "," : "");
    sql << ")" << "VALUES(";
    for (size_t i = 0; i < N; ++i)
        sql << QString("  :%1%2").arg(colonne[i]).arg(i + 1 < N ? "," : "");
    sql << ")";
    return sql;
}

// Empty text is stored as NULL, so queries on these columns must test for NULL and not for an
// empty string.
void ScriviTesto(Param& parametro, const QString& valore)
{
    if (valore.isEmpty())
        parametro.SetNull();
    else
        parametro.SetString(valore);
}

// Zero means "no value" here; a field where 0 has a meaning of its own must not go through this
// function.
void ScriviIntero(Param& parametro, qint64 valore)
{
    if (valore == 0)
        parametro.SetNull();
    else
        parametro.SetInt64(valore);
}

// Amounts under one cent in either direction count as none: 0.004 becomes NULL, 0.01 is stored. A
// stored value is passed on as it is, without rounding.
void ScriviImporto(Param& parametro, double valore)
{
    if (std::abs(valore) < 0.01)
        parametro.SetNull();
    else
        parametro.SetFloat(valore);
}

QString ScriviMessaggio(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

// Both inserts share the caller's transaction, so header and lines are committed or rolled back
// together.
TScriviDBRegistrazione::TScriviDBRegistrazione(Transaction& transazione, TDataModuleContabF& modulo)
    : transazione_(transazione)
    , modulo_(modulo)
    , insertPNota_(&modulo.Hub().IBDatabase1, &transazione)
    , insertPNotaMov_(&modulo.Hub().IBDatabase1, &transazione)
{
    insertPNota_.SetSQL(ScriviInsert("PNOTA", ScriviColonnePNota));
    insertPNota_.Prepare();
    insertPNotaMov_.SetSQL(ScriviInsert("PNOTAMOV", ScriviColonnePNotaMov));
    insertPNotaMov_.Prepare();
}

void TScriviDBRegistrazione::ImpostaTestata(TPNota& pnota)
{
    auto p = [this](const char* colonna) -> Param& { return insertPNota_.ParamByName(colonna); };

    // Scrivi tests this same condition to take the numbering lock first; the two tests must stay
    // alike, or a number would be read without the lock. The number depends on the registration
    // date, and an entry that brings its own keeps it.
    if (pnota.NRegistrazione == 0) {
        QString numero;
        modulo_.CalcolaNRegistrazione(numero, pnota.DataRegistrazione);
        pnota.NRegistrazione = numero.toInt();
    }
    // Independent of the number above: an entry with its own number but no internal code gets one
    // here, without the lock.
    if (pnota.CodiceInterno == 0)
        pnota.CodiceInterno = modulo_.Hub().ValoreGeneratore("PNOTACODICEINTERNO").toInt();

    p("DATAREGISTRAZIONE").SetDate(pnota.DataRegistrazione);
    p("NREGISTRAZIONE").SetInteger(pnota.NRegistrazione);
    ScriviTesto(p("ESERCIZIO"), pnota.Esercizio);
    ScriviTesto(p("CAUSALE"), pnota.Causale);
    const QString descrizione = ApiceInAccento(pnota.DescrizioneSupplementare);
    // The quotes are converted before the cut, so the 30 characters are counted on the text as
    // stored. A converted text of 45 characters leaves its first 30 here and all 45 in NOTE.
    ScriviTesto(p("DESCRIZIONESUPPLEMENTARE"), descrizione.left(30));
    ScriviTesto(p("NOTE"), descrizione);
    ScriviTesto(p("NDOCUMENTO"), pnota.NDocumento);
    p("DATADOCUMENTO").SetDate(pnota.DataDocumento); // a null date is NULL
    ScriviTesto(p("LINEADOCUMENTO"), pnota.LineaDocumento);
    ScriviIntero(p("IDDOCUMENTO"), pnota.IdDocumento);
    ScriviTesto(p("TIPOREGISTROIVA"), pnota.TipoRegistroIva);
    ScriviIntero(p("NREGISTROIVA"), pnota.NRegistroIva);
    ScriviIntero(p("NPROTOCOLLO"), pnota.NProtocollo);
    ScriviTesto(p("CODICECLIENTE"), pnota.CodiceCliente);
    ScriviTesto(p("CODICEFORNITORE"), pnota.CodiceFornitore);
    ScriviImporto(p("IMPORTO"), pnota.Importo);
    ScriviImporto(p("IMPONIBILE"), pnota.Imponibile);
    ScriviIntero(p("DIVISA"), pnota.Divisa);
    ScriviImporto(p("CAMBIO"), pnota.Cambio);
    ScriviIntero(p("PAGAMENTO"), pnota.Pagamento);
    ScriviIntero(p("NRIGABOLLATO"), pnota.NRigaBollato);
    p("CODICEINTERNO").SetInteger(pnota.CodiceInterno);
    // ScriviIntero would not do here: 0 means customer and would become NULL. Values other than 0
    // and 1 are stored as NULL.
    if (pnota.FlagCliFor == 0 || pnota.FlagCliFor == 1)
        p("FLAGCLIFOR").SetInteger(pnota.FlagCliFor);
    else
        p("FLAGCLIFOR").SetNull();
    ScriviTesto(p("NUMEROPARTITA"), pnota.NumeroPartita);
    // Year and month are stored as text, padded with zeros: month 3 becomes "03", so that text
    // order follows the numbers. Zero is stored as NULL.
    ScriviTesto(p("ANNOCOMPLIQIVA"),
        pnota.AnnoCompLiqIva == 0 ? QString() : QString::number(pnota.AnnoCompLiqIva).rightJustified(4, '0'));
    ScriviTesto(p("MESECOMPLIQIVA"),
        pnota.MeseCompLiqIva == 0 ? QString() : QString::number(pnota.MeseCompLiqIva).rightJustified(2, '0'));
}

// The balance of the lines is not checked here, and an entry without lines is stored as a header
// alone. The numbers drawn are written into the caller's record before the inserts run.
void TScriviDBRegistrazione::Scrivi(TRegistrazione& registrazione, const std::function<void(const TPNota&)>& insieme)
{
    // A registration number is the journal's order of record: from its
    // reading to the commit of the entry that takes it no other writer
    // reads one, as the protocol numbers of a register. The lock goes with
    // this call, however it ends.
    struct Rilascio {
        // Null while no lock was asked for, as for an entry that brings its number. The guard is
        // declared outside the try block so that its destructor runs after the commit or the
        // rollback; inside it, a failure would give up the lock before the rollback.
        TBloccoInAttesa* blocco = nullptr;
        ~Rilascio()
        {
            if (blocco)
                blocco->TornaAlSegno();
        }
    } rilascio;
    try {
        TPNota& pnota = registrazione.PNota;
        if (pnota.NRegistrazione == 0) {
            // Created at the first entry that needs a number and reused by later ones.
            if (!numerazione_)
                numerazione_ = std::make_unique<TBloccoInAttesa>(modulo_.Hub().IBDatabase1);
            numerazione_->Segna();
            // Set before the lock is requested, so that a refused or failed request also goes back
            // to the mark.
            rilascio.blocco = numerazione_.get();
            // Waits up to 30 seconds. Any outcome other than Preso stops the entry before a number
            // is read or a row is written.
            if (numerazione_->BloccaSituazione(ScriviSituazioneNumerazione, qint16(modulo_.Hub().GetNumUser()),
                    ScriviAttesaNumerazioneMs)
                != TBloccoInAttesa::Esito::Preso)
                throw std::runtime_error("Errore interno durante il calcolo del numero di registrazione:\r"
                                         "numerazione in uso da un altro utente");
        }
        ImpostaTestata(pnota);
        const QString codice = QString::number(pnota.CodiceInterno);
        // The inner handler only adds the internal code to the message; the rollback is left to
        // the outer one.
        try {
            insertPNota_.ExecQuery();
        } catch (const std::exception& error) {
            throw std::runtime_error(
                ("Errore interno durante l'inserimento della registrazione cod.int. " + codice + ".\r"
                    + ScriviMessaggio(error))
                    .toStdString());
        }
        auto p = [this](const char* colonna) -> Param& { return insertPNotaMov_.ParamByName(colonna); };
        // Every parameter is set again for each line, because the same prepared insert serves them
        // all and must not repeat a value of the line before.
        for (int i = 0; i < registrazione.Movimenti.size(); ++i) {
            const TPNotaMov& riga = registrazione.Movimenti[i];
            p("NRIGA").SetInteger(i + 1);
            p("CODICEREGISTRAZIONE").SetInteger(pnota.CodiceInterno);
            ScriviTesto(p("CONTO"), riga.Conto);
            ScriviTesto(p("DAREAVERE"), riga.DareAvere);
            // Unlike the header's amounts, those of a line are set directly, so a zero is stored
            // as 0 and not as NULL.
            p("IMPONIBILE").SetFloat(riga.Imponibile);
            ScriviTesto(p("CODICEIVA"), riga.CodiceIva);
            p("IMPOSTA").SetFloat(riga.Imposta);
            p("IMPORTOTOTALE").SetFloat(riga.ImportoTotale);
            ScriviTesto(p("DESCRIZIONESUPPLEMENTARE"), ApiceInAccento(riga.DescrizioneSupplementare));
            try {
                insertPNotaMov_.ExecQuery();
            } catch (const std::exception& error) {
                // The code and the database message are filled in by one call, so a percent sign
                // with a digit inside the message is not taken for a placeholder.
                throw std::runtime_error(QString("Errore interno durante l'inserimento della riga n° %1 della "
                                                 "registrazione cod.int. %2.\r%3")
                                             .arg(i + 1)
                                             .arg(codice, ScriviMessaggio(error))
                                             .toStdString());
            }
        }
        if (insieme)
            insieme(pnota);
        // Keeps the transaction open for the next entry. Work the caller already had pending on it
        // is committed too.
        transazione_.CommitRetaining();
    } catch (...) {
        // Nothing of a refused entry may stay pending on the caller's
        // transaction, to be committed by whoever commits next.
        if (transazione_.Active())
            transazione_.RollbackRetaining();
        throw;
    }
}
