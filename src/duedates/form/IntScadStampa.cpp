/*
 * Prints the instalments of the profile selected on the due-date form. The button handler checks
 * the selection, the profile's lock and the row count, then fills a temporary session and hands
 * its code to the later steps. For customers a bank-data check shows its warnings first; then the
 * report type picks the model, either a list cut into pages or sums per due date, and the viewer
 * runs on it. The check and both models read EDITASCA by session code with the same row filter, so
 * they must run after the copy and before the session is cleared.
 */
#include "duedates/form/IntScadStampa.h"

#include <QApplication>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/session/SessioneScadenze.h"
#include "framework/RaduveZIZ.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/db/StopOnSignal.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/TerminationSignals.h"
#include "platform/ui/Dialogs.h"
#include "session/ComunicazioneForm.h"
#include "session/TabXForm.h"

namespace {

// Read-only, snapshot and no-wait: each reader of the session's rows sees one fixed state of the
// database and gets an error at once instead of waiting on a lock.
const QStringList LetturaPrivata {"isc_tpb_read", "isc_tpb_concurrency", "isc_tpb_nowait"};

bool CarattereDiDivisione(QChar c)
{
    return c == u'\t' || c == u' ' || c == u'-' || c == u'.';
}

} // namespace

// Adds one character at a time and cuts as soon as the line is longer than colonne, at the last
// break seen. With 10 columns "ROSSI MARIO SRL" reaches 11 characters at the O of MARIO while
// divisione is 6: "ROSSI" is closed, "MARIO" goes on as the new line and ends as "MARIO SRL".
QStringList DividiRagioneSociale(const QString& nome, int colonne)
{
    QStringList righe;
    QString riga;
    int divisione = -1; // characters of the line up to its last break character
    // The quote character now open, null outside quotes. Only the same character closes it, so a
    // double quote within single quotes is ordinary text.
    QChar virgolette;
    const auto chiudi = [&](const QString& testo) {
        QString pulita = testo;
        while (!pulita.isEmpty() && (pulita.back() == u' ' || pulita.back() == u'\t'))
            pulita.chop(1);
        righe << pulita;
    };
    for (int i = 0; i < nome.size(); ++i) {
        const QChar c = nome[i];
        if (virgolette.isNull() && (c == u'\r' || c == u'\n')) {
            chiudi(riga);
            riga.clear();
            divisione = -1;
            // A CR LF pair counts as one line end; without this skip the LF would close a second,
            // empty line.
            if (c == u'\r' && i + 1 < nome.size() && nome[i + 1] == u'\n')
                ++i;
            continue;
        }
        riga += c;
        if (!virgolette.isNull()) {
            if (c == virgolette)
                virgolette = QChar();
        } else if (c == u'\'' || c == u'"') {
            virgolette = c;
        } else if (CarattereDiDivisione(c)) {
            divisione = int(riga.size());
        }
        // With no break seen yet the line grows past the columns, and the cut comes at the first
        // break character after the long word.
        if (riga.size() > colonne && divisione > 0) {
            chiudi(riga.left(divisione));
            QString resto = riga.mid(divisione);
            while (!resto.isEmpty() && (resto.front() == u' ' || resto.front() == u'\t'))
                resto.remove(0, 1);
            riga = resto;
            // The old position no longer applies, so it is worked out again on the remainder.
            // virgolette is kept: breaks are recorded only outside quotes, so a quote still open
            // was opened after the cut and lies in the remainder.
            divisione = -1;
            QChar dentro;
            for (int k = 0; k < riga.size(); ++k) {
                if (!dentro.isNull()) {
                    if (riga[k] == dentro)
                        dentro = QChar();
                } else if (riga[k] == u'\'' || riga[k] == u'"') {
                    dentro = riga[k];
                } else if (CarattereDiDivisione(riga[k])) {
                    divisione = k + 1;
                }
            }
        }
    }
    if (!riga.isEmpty())
        chiudi(riga);
    // At least two entries, even for an empty name, because IntScad_StampaElenco reads righe[0]
    // and righe[1] without asking for the size.
    while (righe.size() < 2)
        righe << QString();
    return righe;
}

TIntScadStampa::TIntScadStampa(TIntScadForm& form) : form_(form) { }

int TIntScadStampa::ValoreIntero(const QString& nome, int predefinito) const
{
    int valore = 0;
    return TryStrToInt(form_.Modulo().Hub().ValoreTabX(nome, false).trimmed(), valore) ? valore : predefinito;
}

void TIntScadStampa::FrameIntScadEdit1_1ButtonStampaClick()
{
    DataSet& profili = form_.IntScad_Query;
    if (!profili.Active() || profili.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna interrogazione selezionata");
        return;
    }
    form_.IDInterrogazioneCorrente = profili.FieldText("ID");
    TDataModuleViduRozF& modulo = form_.Modulo();
    // Historic data skips this step. libera is tested only after the second call, made with an
    // empty id and false, so that call follows the check on both outcomes.
    if (!form_.Storico()) {
        const QString id = form_.IDInterrogazioneCorrente;
        const bool clienti = form_.Tipo() == ScadenzeClienti;
        const bool libera = clienti ? modulo.CheckLockIntScaC(id, true) : modulo.CheckLockIntScaF(id, true);
        clienti ? modulo.CheckLockIntScaC({}, false) : modulo.CheckLockIntScaF({}, false);
        if (!libera) {
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è stata eliminata");
            return;
        }
    }
    if (form_.EditaSca_ConteggioInterrogazione(true) == 0) {
        Dialogs().ShowMessage(MessageKind::Warning, form_.Storico()
                ? "Non sono state trovati dettagli per questa storicizzazione"
                : "Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente");
        return;
    }

    auto avviso = std::make_unique<TComunicazioneForm>(&form_, "Caricamento scadenze", false);
    avviso->MostraSubito();
    // A snapshot for the report only: a session of its own, never locked.
    TSessioneScadenze copia(modulo.Hub(), modulo, form_.Tipo(), form_.Storico());
    // Stays false when the load throws or a signal has come in. The block ends before the print,
    // so fermata covers the load alone.
    bool pronta = false;
    {
        // As the editing session's load: a termination signal stops it at
        // once, and nothing is printed.
        StopOnSignal fermata(modulo.Hub().IBDatabase1);
        try {
            Istantanea(copia);
            pronta = !TerminationSignals::Requested();
        } catch (const std::exception& errore) {
            if (!TerminationSignals::Requested())
                Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante la preparazione della stampa:\r" + QString::fromUtf8(errore.what()));
        }
    }
    if (pronta) {
        avviso.reset();
        // The result is not used here: the user reads the discrepancies and the print follows all
        // the same.
        if (form_.Tipo() == ScadenzeClienti)
            IntScad_VerificaDatiStampa(copia.Codice);
        try {
            IntScad_StampaScadenze(copia.Codice)->EseguiZide();
        } catch (const std::exception& errore) {
            Dialogs().ShowMessage(MessageKind::Error, "Errore durante la stampa:\r" + QString::fromUtf8(errore.what()));
        }
    }
    // Also reached when the load failed or was stopped, since rows may already have been copied
    // under the new code.
    try {
        copia.Azzera();
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante l'azzeramento della sessione di editazione scadenze:\r" + QString::fromUtf8(errore.what()));
    }
}

// The new code comes first so that Azzera and Inizializza work on it and not on an earlier one.
// The SQL is composed from what the form holds at this moment, which is why the button handler
// sets the current profile beforehand.
void TIntScadStampa::Istantanea(TSessioneScadenze& copia)
{
    copia.NuovoCodice();
    copia.Azzera();
    TTestoSQL sql;
    form_.ComponiSQLInterrogazione(sql);
    copia.Inizializza(sql, form_.SituazioneGrigliaSessione());
}

// Collects the internal codes of the session's rows and passes them on for comparison. COALESCE
// turns a null CODICEINTRAGGRUPP into 0, so null, 0 and negative values are kept and a row with 12
// is left out. Both reports use the same condition, and the three have to change together.
bool TIntScadStampa::IntScad_VerificaDatiStampa(const QString& sessione)
{
    TDataModuleViduRozF& modulo = form_.Modulo();
    ArrayOfInteger codici;
    {
        // The block ends the query and its transaction before the message, so neither is held open
        // while the user reads.
        PrivateTransaction transazione(&modulo.Hub().IBDatabase1, LetturaPrivata);
        Query query(&modulo.Hub().IBDatabase1, &*transazione);
        query.SetSQL(QStringList {"SELECT", "  CODICEINTERNO", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
            "  COALESCE(CODICEINTRAGGRUPP,0)<=0"});
        query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
        for (query.Open(); !query.Eof(); query.Next())
            codici << query.Fields(0).AsInteger();
    }
    ArrayOfSegnalazioniScad segnalazioni;
    modulo.CheckDiscrepanzeDatiBancari(int32_t(sessione.toLongLong()), codici, segnalazioni);
    if (segnalazioni.isEmpty())
        return true;
    QStringList righe {"Elenco discrepanze dati banche anagrafica cliente/scadenze"};
    for (const TSegnalazioniScad& s : segnalazioni)
        righe << s.Segnalazione;
    Dialogs().ShowMessage(MessageKind::Warning, righe.join('\r'), "Errori banche");
    return false;
}

// Only type 3 gives the totals; a null TIPOREPORT converts to 0 and gets the list.
std::unique_ptr<TStDEZStampa> TIntScadStampa::IntScad_StampaScadenze(const QString& sessione)
{
    return form_.IntScad_Query.FieldValue("TIPOREPORT").toInt() == 3 ? IntScad_StampaTotali(sessione) : IntScad_StampaElenco(sessione);
}

void TIntScadStampa::Parametri(TStDEZStampa& stampa, const QString& report) const
{
    TTabXForm& hub = form_.Modulo().Hub();
    stampa.Parametri.Report = PercorsoInCartella(hub.GetV("BinDir"), "Report/" + report);
    stampa.Parametri.Modalita = 1;
    stampa.Parametri.DirectoryTemp = hub.GetV("TabTempDir");
    stampa.Parametri.MostraPrintDialog = false;
    stampa.Parametri.MostraProgressBar = true;
    stampa.Parametri.TitoloStampa = "Stampa interrogazione scadenze";
    stampa.Azione = 1;
}

// totale doubles as the switch between the reports: it is null for the totals per date, which then
// get neither the grand total nor the two flags about totals.
void TIntScadStampa::Costanti(TStDEZStampa& stampa, const double* totale) const
{
    DataSet& profilo = form_.IntScad_Query;
    TTabXForm& hub = form_.Modulo().Hub();
    stampa.Costanti.AggiungiStringa("TITOLO", 40, profilo.FieldText("TITOLO"));
    const QVariant data = profilo.FieldValue("DATASTAMPA");
    // The profile's own date is printed unless it is null or the setting says "Odierna"; in both
    // cases today's date takes its place.
    const bool odierna = hub.ValoreTabX("IntScadSt_TipoData", false) == "Odierna";
    stampa.Costanti.AggiungiData("DATASTAMPA", QDateTime(!data.isNull() && !odierna ? data.toDate() : QDate::currentDate(), QTime()));
    if (totale)
        stampa.Costanti.AggiungiNumero("IMPORTOTOTALE", *totale);
    stampa.Costanti.AggiungiIntero("RIPORTADATA", hub.ValoreTabX("IntScadSt_RiportaData", false) == "1" ? 1 : 0);
    if (totale) {
        stampa.Costanti.AggiungiIntero("RIPORTATOTALEPARZ", hub.ValoreTabX("IntScadSt_RiportaTotaleParz", false) == "1" ? 1 : 0);
        stampa.Costanti.AggiungiIntero("RIPORTATOTALE", hub.ValoreTabX("IntScadSt_RiportaTotale", false) == "1" ? 1 : 0);
    }
}

// One heading with a row per due date, summed by the database. The query and its transaction end
// on return, so the rows must all be in the model by then.
std::unique_ptr<TStDEZStampa> TIntScadStampa::IntScad_StampaTotali(const QString& sessione)
{
    Database& database = form_.Modulo().Hub().IBDatabase1;
    PrivateTransaction transazione(&database, LetturaPrivata);
    Query query(&database, &*transazione);
    QStringList sql {"SELECT", "  DATASCADENZA,"};
    // With NOTECREDITODETR set, rows of type 1, the ones the list marks NC, count as negative: 100
    // of another type and 30 of type 1 on one date give 70, otherwise 130.
    if (form_.IntScad_Query.FieldValue("NOTECREDITODETR").toInt() != 0)
        sql << "  (" << "    SUM(" << "      IIF(" << "        TIPODOC=1," << "        IMPORTORATA*-1," << "        IMPORTORATA" << "      )"
            << "    )" << "  ) AS IMPORTO";
    else
        sql << "  SUM(IMPORTORATA) AS IMPORTO";
    sql << "FROM" << "  EDITASCA" << "WHERE" << "  CODICESESSIONE=:SESSIONE" << "  AND" << "  COALESCE(CODICEINTRAGGRUPP,0)<=0"
        << "GROUP BY" << "  DATASCADENZA" << "ORDER BY" << "  DATASCADENZA";
    query.SetSQL(sql);
    query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    query.Open();

    auto stampa = std::make_unique<TStDEZStampa>();
    Parametri(*stampa, "ScadenzeTotali.LST");
    stampa->Campi.CaricaDaQuery(query);
    stampa->AggiungiTestata();
    stampa->TestataCorrente()->Righe().CaricaDaQuery(query);
    Costanti(*stampa, nullptr);
    return stampa;
}

// Each heading is one page of at most perPagina rows with its own sum, and the page sums add up to
// the grand total.
std::unique_ptr<TStDEZStampa> TIntScadStampa::IntScad_StampaElenco(const QString& sessione)
{
    const int tipoReport = form_.IntScad_Query.FieldValue("TIPOREPORT").toInt();
    int perPagina = ValoreIntero("IntScadSt_RighePerPag", 15);
    // These two layouts take fewer rows: with the defaults 15 - 4 = 11.
    if (tipoReport == 2 || tipoReport == 4)
        perPagina -= ValoreIntero("IntScadSt_OffsetRighePerPag", 4);
    // At 0 or less the row loop would never advance the query and the page loop would never end. A
    // setting of 3 with an offset of 4 gives -1 and becomes 1.
    perPagina = std::max(perPagina, 1);
    const bool clienti = form_.Tipo() == ScadenzeClienti;
    const bool detrai = form_.IntScad_Query.FieldValue("NOTECREDITODETR").toInt() != 0;
    // Tied to customers because only their SQL selects the alternative person's columns; for
    // suppliers those fields must not be asked for.
    const bool alternativo = clienti && form_.Modulo().Hub().ValoreTabX("AbilitaCodPersAlternativo", false) == "1";

    QStringList sql {"SELECT", "  A.DATASCADENZA,", "  A.NRIGA,", "  B.RAGSOC,", "  B.CF,", "  B.PI,", "  B.PIESTERA,", "  B.INDIRIZZO,",
        "  B.CITTA,", "  B.CAP,", "  B.PROVINCIA,", "  B.CODICEPAESE,", "  B.NAZIONE,", "  A.DESCRIZIONEBANCA,", "  A.CODICEBANCAABI,",
        "  A.CODICESPORTELLOCAB,", "  A.CIN,", "  A.CODICEIBAN,", "  A.NCONTOCORRENTE,", "  A.DATADOCUMENTO,", "  A.NUMERODOCUMENTO,"};
    if (detrai)
        sql << "  (" << "    IIF(" << "      A.TIPODOC=1," << "      A.IMPORTORATA*-1," << "      A.IMPORTORATA" << "    )" << "  ) AS IMPORTORATA,";
    else
        sql << "  A.IMPORTORATA,";
    sql << "  D.DESCRIZIONE AS TIPOPAGAMENTO," << "  (IIF(A.TIPODOC=1,'NC','FT')) AS TIPODOC," << "  A.NOTE";
    if (clienti)
        sql << "  ,A.CODICEPERSONAALTERNATIVO," << "  C.RAGSOC AS ALTERNATIVO_RAGSOC," << "  C.INDIRIZZO AS ALTERNATIVO_INDIRIZZO,"
            << "  C.CAP AS ALTERNATIVO_CAP," << "  C.CITTA AS ALTERNATIVO_CITTA," << "  C.PROVINCIA AS ALTERNATIVO_PROVINCIA,"
            << "  C.NAZIONE AS ALTERNATIVO_NAZIONE," << "  C.CODICEPAESE AS ALTERNATIVO_CODICEPAESE";
    sql << "FROM" << "  EDITASCA A";
    // The inner join drops a row whose person is not in the register; the left joins keep rows
    // without an alternative person or a known payment type.
    if (clienti)
        sql << "  INNER JOIN CLIENTI B ON" << "  A.CODICEPERSONA=B.CODICE" << "  LEFT JOIN CLIENTI C ON" << "  A.CODICEPERSONAALTERNATIVO=C.CODICE";
    else
        sql << "  INNER JOIN FORNITO B ON" << "  A.CODICEPERSONA=B.CODICE";
    sql << "  LEFT JOIN TIPIPAG D ON" << "  A.TIPOPAGAMENTO=D.CODICE" << "WHERE" << "  A.CODICESESSIONE=:SESSIONE" << "  AND"
        << "  COALESCE(A.CODICEINTRAGGRUPP,0)<=0" << "ORDER BY" << "  A.NRIGA";

    auto stampa = std::make_unique<TStDEZStampa>();
    // The index is the type less one, and a type outside 1 to 4 takes the first. The third entry
    // keeps that count in step, since IntScad_StampaScadenze sends type 3 to the totals.
    const char* const reports[] {"Scadenze.LST", "ScadenzeNote.LST", "ScadenzeTotali.LST", "ScadenzeBonifici.LST"};
    Parametri(*stampa, reports[tipoReport >= 1 && tipoReport <= 4 ? tipoReport - 1 : 0]);
    stampa->Variabili.Aggiungi("IMPORTOPAGINA", ftFloat, 0);
    const struct {
        const char* nome;
        TFieldType tipo;
        int16_t dimensione;
    } campi[] {{"DATASCADENZA", ftDate, 0}, {"NRIGA", ftInteger, 0}, {"RAGSOC", ftString, 64}, {"RAGSOC1", ftString, 32},
        {"RAGSOC2", ftString, 32}, {"PI", ftString, 11}, {"PIESTERA", ftString, 30}, {"CF", ftString, 16}, {"INDIRIZZO", ftString, 64},
        {"CITTA", ftString, 32}, {"CAP", ftString, 10}, {"PROVINCIA", ftString, 2}, {"CODICEPAESE", ftString, 4},
        {"NAZIONE", ftString, 32}, {"DESCRIZIONEBANCA", ftString, 55}, {"CODICEBANCAABI", ftString, 5},
        {"CODICESPORTELLOCAB", ftString, 5}, {"CIN", ftString, 1}, {"NCONTOCORRENTE", ftString, 12}, {"CODICEIBAN", ftString, 27},
        {"DATADOCUMENTO", ftDate, 0}, {"NUMERODOCUMENTO", ftString, 15}, {"IMPORTORATA", ftFloat, 0}, {"TIPOPAGAMENTO", ftString, 40},
        {"TIPODOC", ftString, 2}, {"NOTE", ftString, 64}};
    for (const auto& campo : campi)
        stampa->Campi.Aggiungi(campo.nome, campo.tipo, campo.dimensione);

    Database& database = form_.Modulo().Hub().IBDatabase1;
    PrivateTransaction transazione(&database, LetturaPrivata);
    Query query(&database, &*transazione);
    query.SetSQL(sql);
    query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    query.Open();
    double totale = 0;
    // The test comes last so that even an empty result gets one heading with a zero total. 35 rows
    // at 15 a page give 15, 15 and 5; 30 rows give two pages, as the query is at its end after the
    // thirtieth.
    do {
        stampa->AggiungiTestata();
        double pagina = 0;
        for (int n = 0; n < perPagina && !query.Eof(); ++n, query.Next()) {
            stampa->AggiungiRiga();
            TStDEZRiga& riga = *stampa->RigaCorrente();
            const bool altro = alternativo && !query.FieldByName("CODICEPERSONAALTERNATIVO").AsString().isEmpty();
            const auto testo = [&](const char* colonna, bool alt = false) {
                return query.FieldByName(alt && altro ? QString("ALTERNATIVO_") + colonna : QString(colonna)).AsString();
            };
            const auto stringa = [&](const char* campo, const QString& valore) { riga.DatoPerNome(campo)->ImpostaStringa(valore); };
            riga.DatoPerNome("DATASCADENZA")->ImpostaData(QDateTime(query.FieldByName("DATASCADENZA").AsDate(), QTime()));
            // The print's own running number; the NRIGA of the session only sets the order.
            riga.DatoPerNome("NRIGA")->ImpostaIntero(stampa->NumeroRigaProgressivo());
            const QString ragsoc = testo("RAGSOC", true);
            const QStringList righe = DividiRagioneSociale(ragsoc, 32);
            stringa("RAGSOC", ragsoc);
            stringa("RAGSOC1", righe[0]);
            stringa("RAGSOC2", righe[1]);
            // These stay those of the instalment's own person even when name and address come from
            // the alternative one.
            for (const char* proprio : {"PI", "PIESTERA", "CF"})
                stringa(proprio, testo(proprio));
            for (const char* indirizzo : {"INDIRIZZO", "CITTA", "CAP", "PROVINCIA", "CODICEPAESE", "NAZIONE"})
                stringa(indirizzo, testo(indirizzo, true));
            for (const char* rata : {"DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "CIN", "NCONTOCORRENTE", "CODICEIBAN",
                     "NUMERODOCUMENTO", "TIPOPAGAMENTO", "TIPODOC"})
                stringa(rata, testo(rata));
            riga.DatoPerNome("DATADOCUMENTO")->ImpostaData(QDateTime(query.FieldByName("DATADOCUMENTO").AsDate(), QTime()));
            const double importo = query.FieldByName("IMPORTORATA").AsFloat();
            riga.DatoPerNome("IMPORTORATA")->ImpostaNumero(importo);
            QString note = testo("NOTE");
            // The pair goes first, otherwise CR LF would turn into two blanks.
            note.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
            stringa("NOTE", note);
            pagina += importo;
        }
        // Known only once the page is full, and set before the next AggiungiTestata starts another
        // heading.
        stampa->TestataCorrente()->DatoPerNome("IMPORTOPAGINA")->ImpostaNumero(pagina);
        totale += pagina;
    } while (!query.Eof());

    Costanti(*stampa, &totale);
    return stampa;
}
