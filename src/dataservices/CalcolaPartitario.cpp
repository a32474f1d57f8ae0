#include "dataservices/CalcolaPartitario.h"

#include <QProgressBar>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "platform/format/Formats.h"

namespace {

// To the cent, halves to the even cent (the default rounding mode; rint
// does not save and restore the floating-point state as nearbyint does).
double PartitarioAlCentesimo(double valore)
{
    return std::rint(valore / 0.01) * 0.01;
}

QString PartitarioSenzaACapo(QString testo)
{
    testo.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    testo.replace(QLatin1Char('\r'), QLatin1Char(' '));
    testo.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return testo;
}

QString PartitarioUnisci(const QString& primo, const QString& secondo)
{
    if (primo.isEmpty())
        return secondo;
    if (secondo.isEmpty())
        return primo;
    return primo + QLatin1Char(' ') + secondo;
}

// One journal line of the ledger account as the main statement reads it.
struct PartitarioLinea {
    int CodiceInterno = 0;
    QDate DataRegistrazione;
    qint64 NRegistrazione = 0;
    int NRiga = 0;
    QString DareAvere;
    double Importo = 0;
    QString DescrizioneRiga;
    QString DescrizioneTestata;
    int NProtocollo = 0;
    QString NDocumento;
    QDate DataDocumento;
    QVariant Causale;
};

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
    transazione_.StartTransaction();
    causale_.SetSQL({"SELECT", "  DESCRIZIONE,", "  AUTOCOMPDESCRSINT,", "  DESCRIZIONESINTETICA,",
        "  AUTOCOMPNUMDOC,", "  AUTOCOMPSEPNUMDATA,", "  AUTOCOMPDATADOC", "FROM", "  CAUSALI", "WHERE",
        "  CODICE=:CODICE"});
    causale_.Prepare();
    pconti_.SetSQL({"SELECT", "  DESCRIZIONE", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
    pconti_.Prepare();
}

const std::optional<TCalcolaPartitario::Causale>& TCalcolaPartitario::LeggiCausale(const QVariant& codice)
{
    static const std::optional<Causale> nessuna;
    if (codice.isNull())
        return nessuna;
    const int chiave = codice.toInt();
    auto trovata = causali_.find(chiave);
    if (trovata != causali_.end())
        return *trovata;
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

// Every line of another account in the entries the ledger shows, read in
// one pass instead of two searches per ledger line. The "+0" keeps the
// optimizer from starting at the other lines (all of the journal): it
// starts at the account's own lines and reaches the others by key.
void TCalcolaPartitario::LeggiAltreRighe(const QString& conto)
{
    altreRighe_.clear();
    Query query(&modulo_.Hub().IBDatabase1, &transazione_);
    query.SetSQL({"SELECT", "  O.CODICEREGISTRAZIONE,", "  O.NRIGA,", "  O.CONTO,", "  O.DAREAVERE,",
        "  COALESCE(O.CODICEIVA,0) AS CODICEIVA", "FROM", "  PNOTAMOV A", "  INNER JOIN PNOTA B ON",
        "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO", "  INNER JOIN PNOTAMOV O ON",
        "  O.CODICEREGISTRAZIONE=A.CODICEREGISTRAZIONE+0", "WHERE", "  A.CONTO=:CONTO", "  AND",
        "  O.CONTO IS DISTINCT FROM :CONTO"});
    if (DataInizio.isValid())
        query.SQL() << "  AND" << "  B.DATAREGISTRAZIONE>=:DATAINIZIO";
    if (DataFine.isValid())
        query.SQL() << "  AND" << "  B.DATAREGISTRAZIONE<=:DATAFINE";
    query.ParamByName("CONTO").SetString(conto);
    if (DataInizio.isValid())
        query.ParamByName("DATAINIZIO").SetDate(DataInizio);
    if (DataFine.isValid())
        query.ParamByName("DATAFINE").SetDate(DataFine);
    query.Open();
    Field& registrazione = query.FieldByName("CODICEREGISTRAZIONE");
    Field& nriga = query.FieldByName("NRIGA");
    Field& contoRiga = query.FieldByName("CONTO");
    Field& dareAvere = query.FieldByName("DAREAVERE");
    Field& codiceIva = query.FieldByName("CODICEIVA");
    for (; !query.Eof(); query.Next())
        altreRighe_.push_back({registrazione.AsInteger(), nriga.AsInteger(), contoRiga.AsString(),
            dareAvere.AsString(), codiceIva.AsInteger()});
    query.Close();
    auto chiave = [](const AltraRiga& riga) { return std::pair(riga.CodiceRegistrazione, riga.NRiga); };
    std::sort(altreRighe_.begin(), altreRighe_.end(),
        [&](const AltraRiga& a, const AltraRiga& b) { return chiave(a) < chiave(b); });
    // An entry with two lines of the ledger account brings its others twice.
    altreRighe_.erase(std::unique(altreRighe_.begin(), altreRighe_.end(),
                          [&](const AltraRiga& a, const AltraRiga& b) { return chiave(a) == chiave(b); }),
        altreRighe_.end());
}

// The nearest lines on another side, after the line for a debit and
// before it otherwise, then the other way; a first line followed at once
// by a second of another account and without VAT code makes "DIVERSI".
QString TCalcolaPartitario::ControPartita(int codiceRegistrazione, int nriga, const QString& dareAvere)
{
    const auto inizio = std::lower_bound(altreRighe_.begin(), altreRighe_.end(), codiceRegistrazione,
        [](const AltraRiga& riga, int codice) { return riga.CodiceRegistrazione < codice; });
    auto fine = inizio;
    while (fine != altreRighe_.end() && fine->CodiceRegistrazione == codiceRegistrazione)
        ++fine;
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
    transazione_.Restart();
    causali_.clear();
    descrizioniConti_.clear();

    // The lines are sorted here rather than by the server: the server would
    // sort whole wide rows, this sorts small records in memory.
    Query query(&modulo_.Hub().IBDatabase1, &transazione_);
    query.SetSQL({"SELECT", "  A.DAREAVERE,", "  A.IMPORTOTOTALE,", "  A.IMPOSTA,", "  A.CODICEIVA,",
        "  A.DESCRIZIONESUPPLEMENTARE AS PNOTAMOV_DESCR,", "  A.NRIGA,", "  B.CODICEINTERNO,",
        "  B.DATAREGISTRAZIONE,", "  B.NREGISTRAZIONE,", "  B.DESCRIZIONESUPPLEMENTARE AS PNOTA_DESCR,",
        "  B.NPROTOCOLLO,", "  B.NDOCUMENTO,", "  B.DATADOCUMENTO,", "  B.CAUSALE", "FROM", "  PNOTAMOV A",
        "  INNER JOIN PNOTA B ON", "  A.CODICEREGISTRAZIONE=B.CODICEINTERNO", "WHERE", "  A.CONTO=:CONTO"});
    if (DataInizio.isValid())
        query.SQL() << "  AND" << "  B.DATAREGISTRAZIONE>=:DATAINIZIO";
    if (DataFine.isValid())
        query.SQL() << "  AND" << "  B.DATAREGISTRAZIONE<=:DATAFINE";
    query.ParamByName("CONTO").SetString(partitario.Conto);
    if (DataInizio.isValid())
        query.ParamByName("DATAINIZIO").SetDate(DataInizio);
    if (DataFine.isValid())
        query.ParamByName("DATAFINE").SetDate(DataFine);
    query.Open();
    std::vector<PartitarioLinea> linee;
    {
        Field& dareAvere = query.FieldByName("DAREAVERE");
        Field& totale = query.FieldByName("IMPORTOTOTALE");
        Field& imposta = query.FieldByName("IMPOSTA");
        Field& codiceIva = query.FieldByName("CODICEIVA");
        Field& descrizioneRiga = query.FieldByName("PNOTAMOV_DESCR");
        Field& nriga = query.FieldByName("NRIGA");
        Field& codiceInterno = query.FieldByName("CODICEINTERNO");
        Field& data = query.FieldByName("DATAREGISTRAZIONE");
        Field& numero = query.FieldByName("NREGISTRAZIONE");
        Field& descrizioneTestata = query.FieldByName("PNOTA_DESCR");
        Field& protocollo = query.FieldByName("NPROTOCOLLO");
        Field& documento = query.FieldByName("NDOCUMENTO");
        Field& dataDocumento = query.FieldByName("DATADOCUMENTO");
        Field& causale = query.FieldByName("CAUSALE");
        for (; !query.Eof(); query.Next()) {
            PartitarioLinea linea;
            linea.CodiceInterno = codiceInterno.AsInteger();
            linea.DataRegistrazione = data.AsDate();
            // Lines of an entry without number come first, as the server orders NULL.
            linea.NRegistrazione = numero.IsNull() ? std::numeric_limits<qint64>::min() : numero.AsInt64();
            linea.NRiga = nriga.AsInteger();
            linea.DareAvere = dareAvere.AsString();
            linea.Importo = codiceIva.AsInteger() >= 1 ? imposta.AsFloat() : totale.AsFloat();
            linea.DescrizioneRiga = descrizioneRiga.AsString();
            linea.DescrizioneTestata = descrizioneTestata.AsString();
            linea.NProtocollo = protocollo.AsInteger();
            linea.NDocumento = documento.AsString();
            linea.DataDocumento = dataDocumento.AsDate();
            linea.Causale = causale.Value();
            linee.push_back(std::move(linea));
        }
    }
    query.Close();
    if (linee.empty())
        return;
    std::sort(linee.begin(), linee.end(), [](const PartitarioLinea& a, const PartitarioLinea& b) {
        return std::tie(a.DataRegistrazione, a.NRegistrazione, a.NRiga)
            < std::tie(b.DataRegistrazione, b.NRegistrazione, b.NRiga);
    });
    LeggiAltreRighe(partitario.Conto);

    partitario.NumeroRighe = int32_t(linee.size());
    int indice = 0;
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
        partitario.Righe = {apertura};
        indice = 1;
    } else {
        partitario.Righe.clear();
    }
    partitario.Righe.resize(indice + partitario.NumeroRighe);
    if (BarraProgresso)
        BarraProgresso->setValue(0);

    bool numero = false;
    int ordineDescSupp = modulo_.Hub().ValoreTabX("OrdineDescSupp", false).trimmed().toInt(&numero);
    if (!numero)
        ordineDescSupp = 0;

    int contatore = 0;
    for (const PartitarioLinea& linea : linee) {
        ++contatore;
        if (BarraProgresso) {
            const int posizione = int(std::lround(contatore * 100.0 / partitario.NumeroRighe));
            if (BarraProgresso->value() != posizione)
                BarraProgresso->setValue(posizione);
        }
        TPartitario_Riga& riga = partitario.Righe[indice++];
        riga.CodiceInternoReg = linea.CodiceInterno;
        riga.DataRegistrazione = linea.DataRegistrazione;
        riga.NRegistrazione = linea.NRegistrazione == std::numeric_limits<qint64>::min() ? 0 : int32_t(linea.NRegistrazione);
        const std::optional<Causale>& causale = LeggiCausale(linea.Causale);
        riga.Causale = causale ? causale->Descrizione : QStringLiteral("Causale sconosciuta");

        const QString testata = linea.DescrizioneTestata;
        const QString descrizioneRiga
            = linea.DescrizioneRiga == QLatin1String("Arrotondata imposta") ? QString() : linea.DescrizioneRiga;
        QString supplementare;
        switch (ordineDescSupp) {
        case 0: supplementare = PartitarioUnisci(testata, descrizioneRiga); break;
        case 1: supplementare = PartitarioUnisci(descrizioneRiga, testata); break;
        case 2: supplementare = descrizioneRiga.isEmpty() ? testata : descrizioneRiga; break;
        default: break;
        }
        riga.DescrizioneSupplementare = PartitarioSenzaACapo(supplementare).left(30);

        if (linea.DareAvere == QLatin1String("D")) {
            riga.Dare = linea.Importo;
            partitario.TotaleDare += linea.Importo;
        } else if (linea.DareAvere == QLatin1String("A")) {
            riga.Avere = linea.Importo;
            partitario.TotaleAvere += linea.Importo;
        }
        riga.SaldoProg = PartitarioAlCentesimo(partitario.TotaleDare - partitario.TotaleAvere);
        riga.ControPartita = ControPartita(linea.CodiceInterno, linea.NRiga, linea.DareAvere);

        QString operazione;
        if (causale) {
            if (causale->AutoCompDescrSint)
                operazione = causale->DescrizioneSintetica;
            if (causale->AutoCompNumDoc && !linea.NDocumento.isEmpty())
                operazione = (operazione + QStringLiteral(" n.") + linea.NDocumento).trimmed();
            if (causale->AutoCompDataDoc && linea.DataDocumento.isValid()) {
                if (!operazione.isEmpty())
                    operazione += causale->AutoCompSepNumData.isEmpty() ? QStringLiteral(" ") : causale->AutoCompSepNumData;
                operazione += DateToStr(linea.DataDocumento);
            }
        }
        if (operazione.isEmpty())
            operazione = riga.Causale;
        if (!riga.DescrizioneSupplementare.isEmpty())
            operazione = (operazione + QLatin1Char(' ') + riga.DescrizioneSupplementare).trimmed();
        riga.DescrizioneOperazione = PartitarioSenzaACapo(operazione).left(60);

        riga.NProtocollo = linea.NProtocollo;
        riga.DataDocumento = linea.DataDocumento;
        riga.NumeroDocumento = linea.NDocumento;
    }
    ImpostaTipoCliFor(partitario);
}
