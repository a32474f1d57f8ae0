// Account balances since the last closing, the print headings of the
// accounting prints and the programs that open their exports.

#include "dataservices/DataModuleContabF.h"

#include "dataservices/CalcoloProgrPConti.h"
#include "platform/ui/Dialogs.h"
#include "session/PercorsiProgrammi.h"

// ---------------------------------------------------------------- closings and balances

void TDataModuleContabF::UltimaChiusuraApertura(QPair<QDate, QDate>& date, const QDate& limite)
{
    // Clears the caller's pair first, so that two invalid dates mean no closing was found. The
    // first date is the closing, the second its opening, which can be invalid even when the first
    // is valid.
    date = {};
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT FIRST 1", "  DATACHIUSURA,", "  DATAAPERTURA", "FROM", "  LOGCHIUAPECONT"});
    // The limit is exclusive: with 31 December as limite, a closing of that same day is passed
    // over and the one before it is found. An invalid limite leaves the condition out and finds
    // the latest closing of all.
    if (limite.isValid()) {
        query.SQL() << "WHERE" << "  DATACHIUSURA<:LIMITE";
        query.ParamByName("LIMITE").SetDate(limite);
    }
    // Appended last because the optional WHERE has to precede it; together with FIRST 1 it picks
    // the most recent closing.
    query.SQL() << "ORDER BY" << "  DATACHIUSURA DESC";
    query.Open();
    // A row without closing date (NULLs sort last, so it is the only one)
    // is no closing.
    if (!query.Eof() && !query.FieldByName("DATACHIUSURA").IsNull()) {
        date.first = query.FieldByName("DATACHIUSURA").AsDate();
        if (!query.FieldByName("DATAAPERTURA").IsNull())
            date.second = query.FieldByName("DATAAPERTURA").AsDate();
    }
    query.Close();
    transazione->Rollback();
}

QDate TDataModuleContabF::DataUltimaChiusuraPrima(const QDate& limite)
{
    // With no earlier closing the pair stays empty and the caller receives an invalid date, to be
    // tested with isValid.
    QPair<QDate, QDate> date;
    UltimaChiusuraApertura(date, limite);
    return date.first;
}

QDate TDataModuleContabF::DataUltimaChiusura()
{
    return DataUltimaChiusuraPrima(QDate());
}

void TDataModuleContabF::CalcolaSaldo(const QString& conto, double& saldo, QString& segno)
{
    // An account whose two totals are equal keeps these values: a zero balance and no letter.
    segno.clear();
    saldo = 0;
    TProgrPConti progressivi;
    ResetProgrPConti(progressivi);
    progressivi.Conto = conto;
    // Movements count from the day after the last closing: a closing on 31 December 2023 starts
    // the sum at 1 January 2024. Without a closing the invalid date is passed on as it is.
    QDate inizio = DataUltimaChiusura();
    if (inizio.isValid())
        inizio = inizio.addDays(1);
    TCalcoloProgrPConti(*this).Calcola(progressivi, inizio, QDate());

    // Decides which column letter goes with the balance. With debits of 150 and credits of 100 the
    // balance is 50 either way, marked "D" when the setting is "1" and "A" otherwise. The amount
    // itself is never negative, so the letter alone tells the side.
    const bool colonnaPropria = hub_->ValoreTabX("ColonnaRiportoSaldo", false) == "1";
    if (progressivi.TotaleDare > progressivi.TotaleAvere) {
        saldo = progressivi.TotaleDare - progressivi.TotaleAvere;
        segno = colonnaPropria ? "D" : "A";
    } else if (progressivi.TotaleAvere > progressivi.TotaleDare) {
        saldo = progressivi.TotaleAvere - progressivi.TotaleDare;
        segno = colonnaPropria ? "A" : "D";
    }
}

// ---------------------------------------------------------------- print headings

namespace {

// Read in both directions, so types and texts must each stay unique. The texts are also the
// TIPOSTAMPA keys of INTSTMP: changing one cuts off the headings already saved under it. Nessuna
// has no row, which gives it an empty key.
const QPair<TTipoIntestazioneStampa, const char*> SaldiChiaviStampa[] = {
    {TTipoIntestazioneStampa::RegistriIva, "REGISTRI IVA"},
    {TTipoIntestazioneStampa::Bilanci, "BILANCI"},
    {TTipoIntestazioneStampa::LibroGiornale, "LIBRO GIORNALE"},
    {TTipoIntestazioneStampa::LiquidazioneIva, "LIQUIDAZIONE IVA"},
    {TTipoIntestazioneStampa::Partitari, "PARTITARI"},
    {TTipoIntestazioneStampa::IvaAnnuale, "IVAANNUALE"},
};

// An empty heading is stored as NULL. Other text passes through ApiceInAccento first, and
// LeggiIntestazioneStampa applies no reverse conversion when reading it back.
void SaldiTestoONull(Param& parametro, const QString& testo)
{
    if (testo.isEmpty())
        parametro.SetNull();
    else
        parametro.SetString(ApiceInAccento(testo));
}

} // namespace

void TDataModuleContabF::TipoIntestazioneStampaToStr(TTipoIntestazioneStampa tipo, QString& chiave) const
{
    chiave.clear();
    for (const auto& [valore, testo] : SaldiChiaviStampa)
        if (valore == tipo)
            chiave = testo;
}

TTipoIntestazioneStampa TDataModuleContabF::StrToTipoIntestazioneStampa(const QString& chiave) const
{
    // The comparison is exact, including case and spaces: "IVAANNUALE" is found, "IVA ANNUALE" is
    // not and ends as Nessuna.
    for (const auto& [valore, testo] : SaldiChiaviStampa)
        if (chiave == QLatin1String(testo))
            return valore;
    return TTipoIntestazioneStampa::Nessuna;
}

void TDataModuleContabF::LeggiIntestazioneStampa(TTipoIntestazioneStampa tipo, TIntestazioneStampa& intestazione)
{
    // Headings of a previous print must not survive when the type has no key or the table has no
    // row for it.
    intestazione = {};
    QString chiave;
    TipoIntestazioneStampaToStr(tipo, chiave);
    if (chiave.isEmpty())
        return;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  INTESTAZIONE1,", "  INTESTAZIONE2", "FROM", "  INTSTMP", "WHERE",
        "  TIPOSTAMPA=:TIPOSTAMPA"});
    query.ParamByName("TIPOSTAMPA").SetString(chiave);
    query.Open();
    if (!query.Eof()) {
        intestazione.Intestazione1 = query.FieldByName("INTESTAZIONE1").AsString();
        intestazione.Intestazione2 = query.FieldByName("INTESTAZIONE2").AsString();
    }
    query.Close();
    transazione->Rollback();
}

void TDataModuleContabF::ScriviIntestazioneStampa(
    const TIntestazioneStampa& intestazione, TTipoIntestazioneStampa tipo)
{
    QString chiave;
    TipoIntestazioneStampaToStr(tipo, chiave);
    // A type without a key is skipped silently: nothing is written and the caller is not told.
    if (chiave.isEmpty())
        return;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query update(&hub_->IBDatabase1, transazione.get());
    // With no MATCHING clause Firebird finds the row to replace by the table's primary key, so the
    // statement depends on how INTSTMP is keyed.
    update.SetSQL({"UPDATE OR INSERT INTO INTSTMP(", "TIPOSTAMPA,", "INTESTAZIONE1,", "INTESTAZIONE2", ")",
        "VALUES(", ":TIPOSTAMPA,", ":INTESTAZIONE1,", ":INTESTAZIONE2", ")"});
    update.ParamByName("TIPOSTAMPA").SetString(chiave);
    SaldiTestoONull(update.ParamByName("INTESTAZIONE1"), intestazione.Intestazione1);
    SaldiTestoONull(update.ParamByName("INTESTAZIONE2"), intestazione.Intestazione2);
    // The commit is inside the try as well, so its failure is also rolled back before the
    // exception goes on to the caller.
    try {
        update.ExecQuery();
        transazione->Commit();
    } catch (...) {
        transazione->Rollback();
        throw;
    }
}

// ---------------------------------------------------------------- export programs

namespace {

// One request to the program-paths reader of the user (or of every user);
// a configuration error is shown as a warning and gives false.
template <typename Richiesta>
bool SaldiPercorsi(TTabXForm& hub, bool perUtente, Richiesta richiesta)
{
    // Creating the reader is covered too, so an error there becomes a warning like one from the
    // request. True means only that nothing was thrown; any result has to come out through the
    // variables the request captures.
    try {
        TPercorsiProgrammi percorsi(&hub.IBDatabase1, perUtente ? hub.GetNumUser() : -1);
        richiesta(percorsi);
        return true;
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace

void TDataModuleContabF::CaricaNomeFileExport(
    bool perUtente, int programma, const QString& nomeContenuto, QString& nomeFile)
{
    // The outcome of SaldiPercorsi is not passed on, so an empty name is how the caller learns
    // that no path was obtained.
    nomeFile.clear();
    SaldiPercorsi(*hub_, perUtente, [&](TPercorsiProgrammi& percorsi) {
        percorsi.PercorsoContenuto(programma, nomeContenuto, nomeFile);
    });
}

bool TDataModuleContabF::ApriFile(bool perUtente, int programma, const QString& nomeContenuto)
{
    // On false the user has already seen the warning, so the caller need not show another.
    return SaldiPercorsi(*hub_, perUtente,
        [&](TPercorsiProgrammi& percorsi) { percorsi.ApriProgramma(programma, nomeContenuto); });
}

bool TDataModuleContabF::FileDaAprireDopoExport(bool perUtente, int programma, const QString& nomeContenuto)
{
    // Kept apart from the result of SaldiPercorsi, which would be true even for a program that is
    // not set. A configuration error leaves it false.
    bool impostato = false;
    SaldiPercorsi(*hub_, perUtente, [&](TPercorsiProgrammi& percorsi) {
        impostato = percorsi.ProgrammaImpostato(programma, nomeContenuto);
    });
    return impostato;
}
