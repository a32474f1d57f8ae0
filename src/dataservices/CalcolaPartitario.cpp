/*
 * Builds the ledger of one account: its journal lines in date order, each with counter-account,
 * composed description and running balance. One query returns a row for every pair of account line
 * and candidate counter-line; Calcola folds these rows back into single lines and hands each to a
 * destination, so the caller need not keep them all in memory. Causals and account descriptions
 * are read when first needed and cached for one run. Period, opening totals and progress bar are
 * set on the object before Calcola; the totals accumulate in the TPartitario passed in.
 */
#include "dataservices/CalcolaPartitario.h"

#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "platform/format/Formats.h"

namespace {

// To the cent, halves to the even cent (the default rounding mode; rint
// does not save and restore the floating-point state as nearbyint does).
double PartitarioAlCentesimo(double valore)
{
    // Removes the binary noise of sums: 0.1 + 0.2 gives 0.30000000000000004, which becomes 30
    // cents after rint and comes back as 0.30.
    return std::rint(valore / 0.01) * 0.01;
}

QString PartitarioSenzaACapo(QString testo)
{
    // The pair goes first, so that a Windows line end becomes one space; replacing the single
    // characters first would leave two.
    testo.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    testo.replace(QLatin1Char('\r'), QLatin1Char(' '));
    testo.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return testo;
}

QString PartitarioUnisci(const QString& primo, const QString& secondo)
{
    // The separator is added only between two texts that are both filled, so no stray blank
    // appears at either end.
    if (primo.isEmpty())
        return secondo;
    if (secondo.isEmpty())
        return primo;
    return primo + QLatin1Char(' ') + secondo;
}

} // namespace

TCalcolaPartitario::TCalcolaPartitario(TDataModuleContabF& modulo)
    : modulo_(modulo)
    , transazione_(&modulo.Hub().IBDatabase1)
    , progressivi_(modulo)
    , causale_(&modulo.Hub().IBDatabase1, &transazione_)
    , pconti_(&modulo.Hub().IBDatabase1, &transazione_)
{
    // One snapshot for every statement of a ledger.
    transazione_.SetParams({"isc_tpb_concurrency", "isc_tpb_read", "isc_tpb_nowait"});
    // Started after the parameters are set and before the two lookups are prepared, since they are
    // prepared within this transaction. Calcola restarts it for each ledger.
    transazione_.StartTransaction();
    causale_.SetSQL({"SELECT", "  DESCRIZIONE,", "  AUTOCOMPDESCRSINT,", "  DESCRIZIONESINTETICA,",
        "  AUTOCOMPNUMDOC,", "  AUTOCOMPSEPNUMDATA,", "  AUTOCOMPDATADOC", "FROM", "  CAUSALI", "WHERE",
        "  CODICE=:CODICE"});
    causale_.Prepare();
    pconti_.SetSQL({"SELECT", "  DESCRIZIONE", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
    pconti_.Prepare();
}

// Gives an empty optional for a null or unknown code. The reference may point into the cache, so
// it should be used before the next call, which can insert into it.
const std::optional<TCalcolaPartitario::Causale>& TCalcolaPartitario::LeggiCausale(const QVariant& codice)
{
    static const std::optional<Causale> nessuna;
    if (codice.isNull())
        return nessuna;
    const int chiave = codice.toInt();
    auto trovata = causali_.find(chiave);
    if (trovata != causali_.end())
        return *trovata;
    // An unknown code is stored too, as an empty optional, so a causal missing from the table is
    // queried once per ledger and not for every line that names it.
    std::optional<Causale> causale;
    causale_.ParamByName("CODICE").SetInteger(chiave);
    causale_.Open();
    if (!causale_.Eof()) {
        causale = Causale {causale_.FieldByName("DESCRIZIONE").AsString(),
            causale_.FieldByName("DESCRIZIONESINTETICA").AsString(),
            causale_.FieldByName("AUTOCOMPDESCRSINT").AsInteger() == 1,
            causale_.FieldByName("AUTOCOMPNUMDOC").AsInteger() == 1,
            causale_.FieldByName("AUTOCOMPSEPNUMDATA").AsString(),
            causale_.FieldByName("AUTOCOMPDATADOC").AsInteger() == 1};
    }
    causale_.Close();
    return *causali_.insert(chiave, causale);
}

// Never returns an empty text: a missing account and one without description both become "Conto
// sconosciuto". ControPartita depends on this, because it takes an empty result to mean that no
// line was found.
QString TCalcolaPartitario::DescrizioneConto(const QString& conto)
{
    auto trovata = descrizioniConti_.find(conto);
    if (trovata != descrizioniConti_.end())
        return *trovata;
    pconti_.ParamByName("CODICE").SetString(conto);
    pconti_.Open();
    QString descrizione = pconti_.Eof() ? QString() : pconti_.FieldByName("DESCRIZIONE").AsString();
    pconti_.Close();
    if (descrizione.isEmpty())
        descrizione = QStringLiteral("Conto sconosciuto");
    return *descrizioniConti_.insert(conto, descrizione);
}

// The ledger's statement opened with the account and the period bound, its
// rows in ledger order (registration date and number, line number) first.
std::unique_ptr<Query> TCalcolaPartitario::ApriRighe(
    const QStringList& sql, const QStringList& ordine, const QString& conto)
{
    // The statement passed in must end inside its WHERE clause and name the entry table B, since
    // the date conditions are appended with AND. The caller receives the query already open.
    auto query = std::make_unique<Query>(&modulo_.Hub().IBDatabase1, &transazione_);
    query->SetSQL(sql);
    // Both bounds are inclusive, and an invalid date leaves its side open. The parameter then does
    // not exist in the text, which is why the binding below repeats the same tests.
    if (DataInizio.isValid())
        query->SQL() << "  AND" << "  B.DATAREGISTRAZIONE>=:DATAINIZIO";
    if (DataFine.isValid())
        query->SQL() << "  AND" << "  B.DATAREGISTRAZIONE<=:DATAFINE";
    query->SQL() << "ORDER BY" << ordine;
    query->ParamByName("CONTO").SetString(conto);
    if (DataInizio.isValid())
        query->ParamByName("DATAINIZIO").SetDate(DataInizio);
    if (DataFine.isValid())
        query->ParamByName("DATAFINE").SetDate(DataFine);
    query->Open();
    return query;
}

// The nearest lines on another side, after the line for a debit and
// before it otherwise, then the other way; a first line followed at once
// by a second of another account and without VAT code makes "DIVERSI".
QString TCalcolaPartitario::ControPartita(int nriga, const QString& dareAvere)
{
    // The search relies on altreRighe_ being sorted by line number, as the last key of the ORDER
    // BY provides, and holding only lines of other accounts.
    const auto inizio = altreRighe_.cbegin();
    const auto fine = altreRighe_.cend();
    // Collects at most two lines of the other side, nearest first: upwards from the front or
    // downwards from the back. Lines of the same side are skipped but still leave a gap in the
    // numbers.
    auto cerca = [&](bool avanti) -> QString {
        std::vector<const AltraRiga*> trovate;
        if (avanti) {
            for (auto riga = inizio; riga != fine && trovate.size() < 2; ++riga)
                if (riga->NRiga > nriga && riga->DareAvere != dareAvere)
                    trovate.push_back(&*riga);
        } else {
            for (auto riga = fine; riga != inizio && trovate.size() < 2;) {
                --riga;
                if (riga->NRiga < nriga && riga->DareAvere != dareAvere)
                    trovate.push_back(&*riga);
            }
        }
        if (trovate.empty())
            return {};
        if (trovate.size() == 2 && trovate[1]->NRiga == trovate[0]->NRiga + (avanti ? 1 : -1)
            && trovate[1]->Conto != trovate[0]->Conto && trovate[1]->CodiceIva == 0)
            return QStringLiteral("DIVERSI");
        return DescrizioneConto(trovate[0]->Conto);
    };
    const bool primaAvanti = dareAvere == QLatin1String("D");
    QString trovata = cerca(primaAvanti);
    if (trovata.isEmpty())
        trovata = cerca(!primaAvanti);
    return trovata;
}

// RDB$DATABASE has exactly one row, so the two counts always come back in one record. Customers
// are tested first and win when both tables use the account; when neither does, TipoCliFor keeps
// the value it had.
void TCalcolaPartitario::ImpostaTipoCliFor(TPartitario& partitario)
{
    Query query(&modulo_.Hub().IBDatabase1, &transazione_);
    query.SetSQL({"SELECT", "  (", "    SELECT", "      COUNT(*)", "    FROM", "      CLIENTI", "    WHERE",
        "      CONTO=:CONTO", "  ) AS CLI,", "  (", "    SELECT", "      COUNT(*)", "    FROM", "      FORNITO",
        "    WHERE", "      CONTO=:CONTO", "  ) AS FORN", "FROM", "  RDB$DATABASE"});
    query.ParamByName("CONTO").SetString(partitario.Conto);
    query.Open();
    if (query.FieldByName("CLI").AsInteger() >= 1)
        partitario.TipoCliFor = 0;
    else if (query.FieldByName("FORN").AsInteger() >= 1)
        partitario.TipoCliFor = 1;
}

void TCalcolaPartitario::Calcola(TPartitario& partitario)
{
    // The old rows are dropped when the first new one arrives, not before. An account without
    // lines in the period delivers nothing, and Righe stays as it was.
    bool prima = true;
    Calcola(partitario, [&](const TPartitario_Riga& riga) {
        if (prima)
            partitario.Righe.clear();
        prima = false;
        partitario.Righe.push_back(riga);
    });
}

void TCalcolaPartitario::Calcola(TPartitario& partitario, const Destinazione& destinazione)
{
    // A fresh snapshot, so the ledger sees what has been committed since the last run. The caches
    // are emptied with it, as their texts came from the earlier snapshot.
    transazione_.Restart();
    causali_.clear();
    descrizioniConti_.clear();

    // One statement brings each line of the account with the lines of
    // other accounts of its entry (the counter-account candidates), by line
    // number: the account's lines and their entries are read once, in the
    // order they are stored, and sorted once (the server's sort spills to
    // disk past its memory limit). Sorting only keys and row addresses and
    // reading the rows again by address would jump all over the tables
    // once they outgrow the page cache.
    std::unique_ptr<Query> righe = ApriRighe({"SELECT", "  A.DAREAVERE,", "  A.IMPORTOTOTALE,", "  A.IMPOSTA,",
        "  A.CODICEIVA,", "  A.DESCRIZIONESUPPLEMENTARE AS PNOTAMOV_DESCR,", "  A.NRIGA,", "  B.CODICEINTERNO,",
        "  B.DATAREGISTRAZIONE,", "  B.NREGISTRAZIONE,", "  B.DESCRIZIONESUPPLEMENTARE AS PNOTA_DESCR,",
        "  B.NPROTOCOLLO,", "  B.NDOCUMENTO,", "  B.DATADOCUMENTO,", "  B.CAUSALE,", "  O.NRIGA AS ALTRA_NRIGA,",
        "  O.CONTO AS ALTRO_CONTO,", "  O.DAREAVERE AS ALTRA_DAREAVERE,", "  COALESCE(O.CODICEIVA,0) AS ALTRO_CODICEIVA",
        "FROM", "  PNOTAMOV A", "  INNER JOIN PNOTA B ON", "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO",
        "  LEFT JOIN PNOTAMOV O ON", "  O.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE", "  AND",
        "  O.CONTO IS DISTINCT FROM :CONTO", "WHERE", "  A.CONTO=:CONTO"},
        {"  B.DATAREGISTRAZIONE,", "  B.NREGISTRAZIONE,", "  A.NRIGA,", "  B.CODICEINTERNO,", "  O.NRIGA"},
        partitario.Conto);
    // With no lines in the period nothing in partitario is changed and no opening row is
    // delivered, even when the opening totals are asked for.
    if (righe->Eof())
        return;

    partitario.NumeroRighe = 0;
    // Only this branch sets the totals; otherwise they go on from the values in partitario, which
    // the caller must have zeroed for a ledger starting from nothing. The opening sums stop the
    // day before DataInizio, so that day's lines are not counted twice. With 500 debit and 300
    // credit before the period, the opening balance is 200. This row is not included in
    // NumeroRighe.
    if (TotaliIniziali && DataInizio.isValid()) {
        TProgrPConti precedenti;
        precedenti.Conto = partitario.Conto;
        progressivi_.Calcola(precedenti, QDate(), DataInizio.addDays(-1));
        partitario.TotaleDare = precedenti.TotaleDare;
        partitario.TotaleAvere = precedenti.TotaleAvere;
        TPartitario_Riga apertura;
        apertura.Dare = precedenti.TotaleDare;
        apertura.Avere = precedenti.TotaleAvere;
        apertura.DescrizioneOperazione = QStringLiteral("Totali iniziali");
        apertura.SaldoProg = PartitarioAlCentesimo(precedenti.TotaleDare - precedenti.TotaleAvere);
        destinazione(apertura);
    }
    if (BarraProgresso)
        BarraProgresso->setValue(0);

    bool numero = false;
    // A setting that is missing or not a number counts as 0. A number other than 0, 1 and 2 is
    // kept and leaves the supplementary description empty.
    int ordineDescSupp = modulo_.Hub().ValoreTabX("OrdineDescSupp", false).trimmed().toInt(&numero);
    if (!numero)
        ordineDescSupp = 0;

    // Looked up by name once, outside the loop; each reference then gives the value of the row the
    // cursor is on, and must not be used after righe is closed.
    Field& dareAvere = righe->FieldByName("DAREAVERE");
    Field& totale = righe->FieldByName("IMPORTOTOTALE");
    Field& imposta = righe->FieldByName("IMPOSTA");
    Field& codiceIva = righe->FieldByName("CODICEIVA");
    Field& descrizioneRiga = righe->FieldByName("PNOTAMOV_DESCR");
    Field& nriga = righe->FieldByName("NRIGA");
    Field& codiceInterno = righe->FieldByName("CODICEINTERNO");
    Field& data = righe->FieldByName("DATAREGISTRAZIONE");
    Field& nregistrazione = righe->FieldByName("NREGISTRAZIONE");
    Field& descrizioneTestata = righe->FieldByName("PNOTA_DESCR");
    Field& protocollo = righe->FieldByName("NPROTOCOLLO");
    Field& documento = righe->FieldByName("NDOCUMENTO");
    Field& dataDocumento = righe->FieldByName("DATADOCUMENTO");
    Field& causaleRiga = righe->FieldByName("CAUSALE");
    Field& altraNRiga = righe->FieldByName("ALTRA_NRIGA");
    Field& altroConto = righe->FieldByName("ALTRO_CONTO");
    Field& altraDareAvere = righe->FieldByName("ALTRA_DAREAVERE");
    Field& altroCodiceIva = righe->FieldByName("ALTRO_CODICEIVA");

    // The bar follows the dates: the count of the lines is not known
    // before the last one.
    const QDate primaData = data.AsDate();
    // Never earlier than the first line, even if that one is dated after today and no end date is
    // set.
    const QDate ultimaData = std::max(DataFine.isValid() ? DataFine : QDate::currentDate(), primaData);
    // At least 1, because it is the divisor of the bar's position when the whole period falls on
    // one day.
    const qint64 giorni = std::max<qint64>(primaData.daysTo(ultimaData), 1);

    // A line goes on once the rows of all its candidates are read.
    std::optional<TPartitario_Riga> inCorso;
    int nrigaInCorso = 0;
    QString latoInCorso;
    // Called only with inCorso filled and before altreRighe_ is cleared: the counter-account needs
    // the complete list of candidates, so it is the last field to be set.
    const auto consegna = [&] {
        inCorso->ControPartita = ControPartita(nrigaInCorso, latoInCorso);
        destinazione(*inCorso);
    };
    QDate dataBarra;
    for (; !righe->Eof(); righe->Next()) {
        const int codiceRiga = codiceInterno.AsInteger();
        const int numeroRiga = nriga.AsInteger();
        // A line with three candidates arrives as three rows: the first opens it, the other two
        // only add their candidate and skip the rest, so the amount is summed once. This needs the
        // rows of a line to be adjacent, which the entry's code in the ORDER BY ensures even when
        // two entries share date and number.
        if (inCorso && inCorso->CodiceInternoReg == codiceRiga && nrigaInCorso == numeroRiga) {
            altreRighe_.push_back({altraNRiga.AsInteger(), altroConto.AsString(), altraDareAvere.AsString(),
                altroCodiceIva.AsInteger()});
            continue;
        }
        // A new line begins, so the previous one is complete; it is delivered before its
        // candidates and its record are overwritten.
        if (inCorso)
            consegna();
        altreRighe_.clear();
        // The LEFT JOIN gives nulls when the entry has no line of another account. The list then
        // stays empty and so does the counter-account.
        if (!altraNRiga.IsNull())
            altreRighe_.push_back({altraNRiga.AsInteger(), altroConto.AsString(), altraDareAvere.AsString(),
                altroCodiceIva.AsInteger()});
        const QDate dataRiga = data.AsDate();
        if (BarraProgresso && dataRiga != dataBarra) {
            dataBarra = dataRiga;
            const int posizione = int(std::min<qint64>(primaData.daysTo(dataRiga) * 100 / giorni, 100));
            if (BarraProgresso->value() != posizione)
                BarraProgresso->setValue(posizione);
        }
        ++partitario.NumeroRighe;
        // Replaces the previous line with a new default one, so no field carries over; riga is
        // valid until the next emplace.
        TPartitario_Riga& riga = inCorso.emplace();
        riga.CodiceInternoReg = codiceRiga;
        riga.DataRegistrazione = dataRiga;
        riga.NRegistrazione = nregistrazione.AsInteger();
        const std::optional<Causale>& causale = LeggiCausale(causaleRiga.Value());
        riga.Causale = causale ? causale->Descrizione : QStringLiteral("Causale sconosciuta");

        const QString testata = descrizioneTestata.AsString();
        const QString descrizione = descrizioneRiga.AsString();
        // This exact text is left out, as if the line had no description of its own.
        const QString propria = descrizione == QLatin1String("Arrotondata imposta") ? QString() : descrizione;
        QString supplementare;
        // With "Saldo" on the entry and "Rata 1" on the line, 0 gives "Saldo Rata 1", 1 gives
        // "Rata 1 Saldo" and 2 gives "Rata 1", falling back to the entry's text when the line has
        // none.
        switch (ordineDescSupp) {
        case 0: supplementare = PartitarioUnisci(testata, propria); break;
        case 1: supplementare = PartitarioUnisci(propria, testata); break;
        case 2: supplementare = propria.isEmpty() ? testata : propria; break;
        default: break;
        }
        riga.DescrizioneSupplementare = PartitarioSenzaACapo(supplementare).left(30);

        const QString lato = dareAvere.AsString();
        // A line with a VAT code counts for its tax, not its total: IMPORTOTOTALE 122 and IMPOSTA
        // 22 move the balance by 22.
        const double importo = codiceIva.AsInteger() >= 1 ? imposta.AsFloat() : totale.AsFloat();
        // A side that is neither "D" nor "A" moves no total; the line is still delivered, with the
        // balance unchanged.
        if (lato == QLatin1String("D")) {
            riga.Dare = importo;
            partitario.TotaleDare += importo;
        } else if (lato == QLatin1String("A")) {
            riga.Avere = importo;
            partitario.TotaleAvere += importo;
        }
        // Rounded only in the delivered row. The totals stay as summed, so the rounding of one
        // balance does not enter the next.
        riga.SaldoProg = PartitarioAlCentesimo(partitario.TotaleDare - partitario.TotaleAvere);
        // Kept for the rows that follow: the number recognises further candidates of this line,
        // the side is needed by consegna.
        nrigaInCorso = numeroRiga;
        latoInCorso = lato;

        riga.NumeroDocumento = documento.AsString();
        riga.DataDocumento = dataDocumento.AsDate();
        QString operazione;
        // With all the options on, "Fattura", number 15 and separator " del " give "Fattura n.15
        // del " and the date. Without the short description the trim leaves "n.15", and the
        // separator is put in only when some text comes before the date.
        if (causale) {
            if (causale->AutoCompDescrSint)
                operazione = causale->DescrizioneSintetica;
            if (causale->AutoCompNumDoc && !riga.NumeroDocumento.isEmpty())
                operazione = (operazione + QStringLiteral(" n.") + riga.NumeroDocumento).trimmed();
            if (causale->AutoCompDataDoc && riga.DataDocumento.isValid()) {
                if (!operazione.isEmpty())
                    operazione += causale->AutoCompSepNumData.isEmpty() ? QStringLiteral(" ") : causale->AutoCompSepNumData;
                operazione += DateToStr(riga.DataDocumento);
            }
        }
        // Falls back to the causal's description, or to "Causale sconosciuta", when the options
        // produced no text.
        if (operazione.isEmpty())
            operazione = riga.Causale;
        if (!riga.DescrizioneSupplementare.isEmpty())
            operazione = (operazione + QLatin1Char(' ') + riga.DescrizioneSupplementare).trimmed();
        // The limit of 60 characters covers the whole text, supplementary part included, so a long
        // beginning can push that part out.
        riga.DescrizioneOperazione = PartitarioSenzaACapo(operazione).left(60);
        riga.NProtocollo = protocollo.AsInteger();
    }
    // The loop delivers a line only when the next one begins, so the last is still pending. It
    // exists, since an empty result returned earlier.
    consegna();
    righe->Close();
    altreRighe_.clear();
    // The last line can be dated before ultimaData, so the loop alone may leave the bar short of
    // the end.
    if (BarraProgresso)
        BarraProgresso->setValue(100);
    ImpostaTipoCliFor(partitario);
}
