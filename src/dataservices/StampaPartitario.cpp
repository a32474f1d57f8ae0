/*
 * Turns a computed ledger into a filled report job or a delimited text file. The public option
 * fields are read when a method runs, so a caller sets them before asking for output. Preview,
 * printing and report editing each build a new job through PreparaStampa, which loads constants,
 * one header record and the row records. The job and the text export both take their rows from
 * PerOgniRiga, which reads them from memory or from the work table depending on CodiceSessione, so
 * the two outputs show the same rows in the same order.
 */
#include "dataservices/StampaPartitario.h"

#include <QCoreApplication>
#include <cmath>

#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "session/ComunicazioneForm.h"
#include "session/FileCSVWrite.h"

namespace {

// The text sizes here are repeated as the cut lengths in PreparaStampa, for example 64 for RagSoc,
// so a change to one must be made to the other.
const QPair<const char*, int> StampaCampiTestata[] = {{"Conto", 11}, {"DescrizioneConto", 30}, {"TipoCliFor", 10},
    {"CodicePersona", 10}, {"Pi", 11}, {"PiEstera", 30}, {"Cf", 16}, {"RagSoc", 64}, {"CodiceAgente", -1},
    {"DescrizioneAgente", 20}, {"DescrizionePagamento", 50}, {"Indirizzo", 74}, {"Cap", 10}, {"Citta", 64},
    {"Provincia", 2}, {"Telefono", 20}, {"SaldoDare", 0}, {"SaldoAvere", 0}};

// Dates are defined as text of 10 because StampaData formats them before they are stored. The
// other text sizes match the left() cuts made for each row in PreparaStampa.
const QPair<const char*, int> StampaCampiRiga[] = {{"DataRegistrazione", 10}, {"CodiceInternoReg", -1},
    {"NRegistrazione", -1}, {"Causale", 30}, {"DescrizioneSupplementare", 30}, {"DescrizioneOperazione", 30},
    {"Dare", 0}, {"Avere", 0}, {"SaldoProg", 0}, {"ControPartita", 30}, {"NProtocollo", -1},
    {"DataDocumento", 10}, {"NumeroDocumento", 20}};

// Size above 0: text of that size; -1 an integer; 0 a decimal of 2 places.
template <size_t N>
void StampaDefinisci(DatiClient& dati, const QPair<const char*, int> (&campi)[N])
{
    // The array arrives by reference with its length deduced, so a field added to a table above is
    // defined without changing a count.
    for (const auto& [nome, dimensione] : campi) {
        if (dimensione > 0)
            dati.AggiungiDefinizione(nome, ftString, dimensione);
        else
            dati.AggiungiDefinizione(nome, dimensione < 0 ? ftInteger : ftBCD);
    }
}

// An invalid date becomes empty text, so a row without a document date shows a blank.
QString StampaData(const QDate& data)
{
    return data.isValid() ? DateToStr(data) : QString();
}

} // namespace

// The two folders are read from the hub once, here. Being public fields, they can be replaced
// before a job is prepared.
TStampaPartitario::TStampaPartitario(QWidget* owner, TDataModuleContabF& modulo, TStDEZStampa2::CreaMotore crea)
    : BinDir(modulo.Hub().GetV("BinDir"))
    , TabTempDir(modulo.Hub().GetV("TabTempDir"))
    , owner_(owner)
    , modulo_(modulo)
    , crea_(std::move(crea))
{
}

// The order matters: constants and field definitions come first, then the header record is opened,
// the rows are written, and the header is registered last, once its balances are set.
std::unique_ptr<TStDEZStampa2> TStampaPartitario::PreparaStampa(const TPartitario& partitario)
{
    auto stampa = std::make_unique<TStDEZStampa2>(owner_, crea_);
    stampa->Report = PercorsoInCartella(BinDir, QStringLiteral("Report/StPartitario.LST"));
    stampa->DirectoryTemp = TabTempDir;
    stampa->TitoloStampa = QStringLiteral("Stampa Partitario");

    // The progress window is a local, so it is gone before the caller previews, prints or edits
    // the returned job.
    TComunicazioneForm finestra(owner_, QStringLiteral("Preparazione stampa"), true);
    finestra.show();
    // Lets the window just shown paint itself before the queries and the row loop occupy this
    // thread.
    QCoreApplication::processEvents();

    TIntestazioneStampa intestazione;
    modulo_.LeggiIntestazioneStampa(TTipoIntestazioneStampa::Partitari, intestazione);
    stampa->Costanti.AggiungiStringa("Intestazione1", 120, intestazione.Intestazione1);
    stampa->Costanti.AggiungiStringa("Intestazione2", 120, intestazione.Intestazione2);
    // The report receives the option counted from 1: TipoReport 0 is passed as "1" and 2 as "3".
    // Above 2 the constant is not added at all; TipoNumero follows the same rule.
    if (TipoReport <= 2)
        stampa->Costanti.AggiungiStringa("TipoReport", 1, QString::number(TipoReport + 1));
    if (TipoNumero <= 2)
        stampa->Costanti.AggiungiStringa("TipoNumero", 1, QString::number(TipoNumero + 1));
    stampa->Costanti.AggiungiStringa("SaldoProgressivo", 1, SaldoProgressivo ? "1" : "0");
    QString titolo;
    // Each date is added on its own, so with only DataFine valid the title ends in " al " and that
    // date. With TipoReport above 2 the title constant is still added, but empty.
    if (TipoReport <= 2) {
        QString codice = partitario.Conto, descrizione;
        modulo_.DecodificaConto(codice, descrizione);
        titolo = QStringLiteral("PARTITARIO DEL CONTO: ") + codice + QLatin1Char(' ') + descrizione;
        if (TipoReport < 2 && DataInizio.isValid())
            titolo += QStringLiteral(" dal ") + DateToStr(DataInizio);
        if (TipoReport < 2 && DataFine.isValid())
            titolo += QStringLiteral(" al ") + DateToStr(DataFine);
    }
    stampa->Costanti.AggiungiStringa("Titolo", 256, titolo);

    // Both record sets get their fields between these two calls, before the first Inserisci.
    stampa->IniziaDefinizioneDati();
    StampaDefinisci(stampa->DatiTestate, StampaCampiTestata);
    StampaDefinisci(stampa->DatiRighe, StampaCampiRiga);
    stampa->FineDefinizioneDati();

    Query query(&modulo_.Hub().IBDatabase1, &modulo_.Hub().IBTransaction1);
    // The LEFT JOINs keep the account's row even when no customer or supplier is linked to it. The
    // IIF is needed because joining text to a NULL house number would make the whole address NULL.
    query.SetSQL({"SELECT", "  A.DESCRIZIONE,", "  B.CODICE AS CLI_CODICE,", "  B.RAGSOC AS CLI_RAGSOC,",
        "  B.AGENTE AS CLI_AGENTE_COD,", "  C.DESCRIZIONE AS CLI_AGENTE_DESCR,", "  D.DESCRIZIONE AS CLI_PAGAMENTO,",
        "  IIF(", "    B.NUMEROCIVICO IS NULL,", "    B.INDIRIZZO,", "    B.INDIRIZZO||', '||B.NUMEROCIVICO",
        "  ) AS CLI_INDIRIZZO,", "  B.CAP AS CLI_CAP,", "  B.CITTA AS CLI_CITTA,", "  B.PROVINCIA AS CLI_PROVINCIA,",
        "  B.TELEFONO1 AS CLI_TELEFONO,", "  B.PI AS CLI_PI,", "  B.PIESTERA AS CLI_PIESTERA,", "  B.CF AS CLI_CF,",
        "  E.CODICE AS FOR_CODICE,", "  E.RAGSOC AS FOR_RAGSOC,", "  F.DESCRIZIONE AS FOR_PAGAMENTO,", "  IIF(",
        "    E.NUMEROCIVICO IS NULL,", "    E.INDIRIZZO,", "    E.INDIRIZZO||', '||E.NUMEROCIVICO",
        "  ) AS FOR_INDIRIZZO,", "  E.CAP AS FOR_CAP,", "  E.CITTA AS FOR_CITTA,", "  E.PROVINCIA AS FOR_PROVINCIA,",
        "  E.TELEFONO1 AS FOR_TELEFONO,", "  E.PI AS FOR_PI,", "  E.PIESTERA AS FOR_PIESTERA,", "  E.CF AS FOR_CF",
        "FROM", "  PCONTI A", "  LEFT JOIN CLIENTI B ON", "  A.CODICE=B.CONTO", "  LEFT JOIN AGENTI C ON",
        "  B.AGENTE=C.CODICE", "  LEFT JOIN PAGAMENT D ON", "  B.CODICEPAGAMENTO=D.CODICE", "  LEFT JOIN FORNITO E ON",
        "  A.CODICE=E.CONTO", "  LEFT JOIN PAGAMENT F ON", "  E.CODICEPAGAMENTO=F.CODICE", "WHERE",
        "  A.CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(partitario.Conto);
    query.Open();

    DatiClient& testata = stampa->DatiTestate;
    testata.Inserisci();
    auto testo = [&](const char* campo, const QString& valore, int dimensione) {
        testata.Imposta(campo, valore.left(dimensione));
    };
    // An account missing from PCONTI gives empty text instead of a column read past the end, so
    // the header still carries the account code.
    auto colonna = [&](const QString& nome) { return query.Eof() ? QString() : query.FieldByName(nome).AsString(); };
    testo("Conto", partitario.Conto, 11);
    testo("DescrizioneConto", colonna("DESCRIZIONE"), 30);
    // Kind 0 takes the CLI_ columns and 1 the FOR_ ones; the shared code relies on both sets of
    // aliases having the same endings. For higher kinds these header fields are left unset.
    if (partitario.TipoCliFor <= 1) {
        const bool cliente = partitario.TipoCliFor == 0;
        const QString prefisso = cliente ? QStringLiteral("CLI_") : QStringLiteral("FOR_");
        testo("TipoCliFor", cliente ? "Cliente" : "Fornitore", 10);
        testo("CodicePersona", colonna(prefisso + "CODICE"), 10);
        testo("Pi", colonna(prefisso + "PI"), 11);
        testo("PiEstera", colonna(prefisso + "PIESTERA"), 30);
        testo("Cf", colonna(prefisso + "CF"), 16);
        testo("RagSoc", colonna(prefisso + "RAGSOC"), 64);
        // Only customers have an agent in the query. Without one the code stays unset rather than
        // becoming 0.
        if (cliente && !query.Eof() && !query.FieldByName("CLI_AGENTE_COD").IsNull()) {
            testata.Imposta("CodiceAgente", query.FieldByName("CLI_AGENTE_COD").AsInteger());
            testo("DescrizioneAgente", colonna("CLI_AGENTE_DESCR"), 20);
        }
        testo("DescrizionePagamento", colonna(prefisso + "PAGAMENTO"), 50);
        testo("Indirizzo", colonna(prefisso + "INDIRIZZO"), 74);
        testo("Cap", colonna(prefisso + "CAP"), 10);
        testo("Citta", colonna(prefisso + "CITTA"), 64);
        testo("Provincia", colonna(prefisso + "PROVINCIA"), 2);
        testo("Telefono", colonna(prefisso + "TELEFONO"), 20);
    }
    query.Close();

    DatiClient& righe = stampa->DatiRighe;
    // Used only for the progress percentage; the minimum of 1 prevents a division by zero on an
    // empty ledger.
    const int numero = std::max(CodiceSessione.isEmpty() ? int(partitario.Righe.size()) : partitario.NumeroRighe + 1, 1);
    int i = 0;
    PerOgniRiga(partitario, [&](const TPartitario_Riga& riga) {
        // With 200 rows in memory the third gives 3 * 100 / 200 = 1.5, rounded to 2. The cap at
        // 100 covers a work table holding more rows than NumeroRighe announced.
        finestra.ImpostaPosizione(int(std::min<long>(std::lround(++i * 100.0 / numero), 100)));
        righe.Inserisci();
        righe.Imposta("DataRegistrazione", StampaData(riga.DataRegistrazione));
        righe.Imposta("CodiceInternoReg", riga.CodiceInternoReg);
        righe.Imposta("NRegistrazione", riga.NRegistrazione);
        righe.Imposta("Causale", riga.Causale.left(30));
        righe.Imposta("DescrizioneSupplementare", riga.DescrizioneSupplementare.left(30));
        righe.Imposta("DescrizioneOperazione", riga.DescrizioneOperazione.left(30));
        righe.Imposta("Dare", riga.Dare);
        righe.Imposta("Avere", riga.Avere);
        righe.Imposta("SaldoProg", riga.SaldoProg);
        righe.Imposta("ControPartita", riga.ControPartita.left(30));
        righe.Imposta("NProtocollo", riga.NProtocollo);
        righe.Imposta("DataDocumento", StampaData(riga.DataDocumento));
        righe.Imposta("NumeroDocumento", riga.NumeroDocumento.left(20));
        righe.Registra();
    });

    // By default the balance stands in the column that squares the account.
    const bool colonnaPropria = modulo_.Hub().ValoreTabX("ColonnaRiportoSaldo", false) == "1";
    // The totals come from the ledger record, not from adding up the rows, so they must be filled
    // in even when the rows are read from the work table.
    const double dare = partitario.TotaleDare, avere = partitario.TotaleAvere;
    double saldoDare = 0, saldoAvere = 0;
    // With dare 150 and avere 100 the difference of 50 goes to SaldoAvere, or to SaldoDare when
    // the setting is "1". Equal totals leave both at 0.
    if (dare > avere)
        (colonnaPropria ? saldoDare : saldoAvere) = dare - avere;
    else if (avere > dare)
        (colonnaPropria ? saldoAvere : saldoDare) = avere - dare;
    testata.Imposta("SaldoDare", saldoDare);
    testata.Imposta("SaldoAvere", saldoAvere);
    testata.Registra();
    return stampa;
}

bool TStampaPartitario::Anteprima(const TPartitario& partitario)
{
    // The temporary job lives until the end of this statement, so it exists for the whole preview
    // and is released afterwards.
    return PreparaStampa(partitario)->Anteprima();
}

bool TStampaPartitario::Stampa(const TPartitario& partitario)
{
    return PreparaStampa(partitario)->Stampa();
}

bool TStampaPartitario::ModificaReport(const TPartitario& partitario)
{
    // Editing gets the same filled job as printing, so it also runs the queries and reads the
    // rows.
    return PreparaStampa(partitario)->EditaReport();
}

bool TStampaPartitario::EsportaCSV(const TPartitario& partitario, const QString& percorso)
{
    // Only a failure to open is turned into false; exceptions raised later, by the row query for
    // instance, reach the caller. Texts are written in full, without the report's cuts.
    TFileCSVWrite file;
    file.FileName = percorso;
    file.Quota = true;
    try {
        file.Open(true);
    } catch (const std::exception&) {
        return false;
    }
    // These names, the valori array and the loop limit of 13 must agree in order and number, since
    // values are placed by position.
    file.Values = QString("CodiceInternoReg;DataRegistrazione;NRegistrazione;Causale;DescrizioneSupplementare;Dare;"
                          "Avere;SaldoProg;ControPartita;DescrizioneOperazione;NProtocollo;DataDocumento;"
                          "NumeroDocumento")
                      .split(QLatin1Char(';'));
    file.WriteRow();
    PerOgniRiga(partitario, [&](const TPartitario_Riga& riga) {
        // A protocol number of 0 is written as an empty value here, while the report record
        // receives the 0.
        const QString valori[] = {QString::number(riga.CodiceInternoReg), StampaData(riga.DataRegistrazione),
            QString::number(riga.NRegistrazione), riga.Causale, riga.DescrizioneSupplementare, FloatToStr(riga.Dare),
            FloatToStr(riga.Avere), FloatToStr(riga.SaldoProg), riga.ControPartita, riga.DescrizioneOperazione,
            riga.NProtocollo == 0 ? QString() : QString::number(riga.NProtocollo), StampaData(riga.DataDocumento),
            riga.NumeroDocumento};
        file.ClearRow();
        for (int i = 0; i < 13; ++i)
            file.SetValue(i, valori[i]);
        file.WriteRow();
    });
    file.CloseFile();
    return true;
}

void TStampaPartitario::PerOgniRiga(
    const TPartitario& partitario, const std::function<void(const TPartitario_Riga&)>& fai)
{
    // Without a session code the rows are those already in memory, and no query runs.
    if (CodiceSessione.isEmpty()) {
        for (const TPartitario_Riga& riga : partitario.Righe)
            fai(riga);
        return;
    }
    Transaction transazione(&modulo_.Hub().IBDatabase1);
    // A read-only snapshot: changes committed by others during the loop do not alter the rows, and
    // rows still uncommitted in another transaction are not seen, so the work table must be
    // committed beforehand.
    transazione.SetParams({"isc_tpb_concurrency", "isc_tpb_read", "isc_tpb_nowait"});
    Query query(&modulo_.Hub().IBDatabase1, &transazione);
    query.SetSQL({"SELECT", "  *", "FROM", "  PARTITARI", "WHERE", "  CODICESESSIONE=:SESSIONE", "ORDER BY", "  NRIGA"});
    // CodiceSessione must hold a whole number in text form; toLongLong turns anything else into 0.
    query.ParamByName("SESSIONE").SetInt64(CodiceSessione.toLongLong());
    query.Open();
    // One record is reused for all rows, so fai must copy whatever it wants to keep after it
    // returns.
    TPartitario_Riga riga;
    for (; !query.Eof(); query.Next()) {
        riga.CodiceInternoReg = query.FieldByName("CODICEINTERNOREG").AsInteger();
        riga.DataRegistrazione = query.FieldByName("DATAREGISTRAZIONE").AsDate();
        riga.NRegistrazione = query.FieldByName("NREGISTRAZIONE").AsInteger();
        riga.Causale = query.FieldByName("CAUSALE").AsString();
        riga.DescrizioneSupplementare = query.FieldByName("DESCRIZIONESUPPLEMENTARE").AsString();
        riga.Dare = query.FieldByName("DARE").AsFloat();
        riga.Avere = query.FieldByName("AVERE").AsFloat();
        riga.SaldoProg = query.FieldByName("SALDOPROG").AsFloat();
        riga.ControPartita = query.FieldByName("CONTROPARTITA").AsString();
        riga.DescrizioneOperazione = query.FieldByName("DESCRIZIONEOPERAZIONE").AsString();
        riga.NProtocollo = query.FieldByName("NPROTOCOLLO").AsInteger();
        riga.DataDocumento = query.FieldByName("DATADOCUMENTO").AsDate();
        riga.NumeroDocumento = query.FieldByName("NUMERODOCUMENTO").AsString();
        fai(riga);
    }
    transazione.Commit();
}
