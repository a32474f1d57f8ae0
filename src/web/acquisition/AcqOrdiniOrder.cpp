/*
 * Prepares the rows of a customer order from the article archive: it finds the article, turns its
 * notes into description rows, fills in missing prices and computes the row amount. The base
 * component creates and owns the queries and writes parameters, with null for empty values.
 * Inizializza or CreaDa must run first, since the rest works through `DocF`. InfoOrdine and
 * Cliente must be set before prices are completed, and CalcolaImporto comes after that, as it uses
 * the price and discounts.
 */
#include "web/acquisition/AcqOrdiniOrder.h"

#include <cmath>

#include "documents/core/DataModuleDocF.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

EAcquisizioneOrder::EAcquisizioneOrder(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{
}

// Values that come out of arithmetic are seldom exactly zero, so anything within 1E-12 counts as
// zero, whatever its sign.
bool ZeroRiga(double valore) { return std::fabs(valore) <= 1E-12; }

// ---- base component

void TAcqOrdiniOrderComponent::Inizializza(TDataModuleDocF& docF) { DocF = &docF; }

// The component owns the query and the caller gets a reference, which stays valid as more are
// added because the list holds pointers. The query is bound to the transaction set at this moment,
// so `Transazione` must be assigned before.
Query& TAcqOrdiniOrderComponent::CreaSQL(bool controlloParametri)
{
    auto statement = std::make_unique<Query>(&DocF->Hub()->IBDatabase1, Transazione);
    statement->SetParamCheck(controlloParametri);
    statements_.push_back(std::move(statement));
    return *statements_.back();
}

void TAcqOrdiniOrderComponent::ImpostaParamStringa(Param& parametro, const QString& valore)
{
    if (valore.isEmpty())
        parametro.SetNull();
    else
        parametro.SetString(SostituisciApice(valore, QStringLiteral("´")));
}

void TAcqOrdiniOrderComponent::ImpostaParamFloat(Param& parametro, bool nullSeZero, double valore)
{
    if (nullSeZero && ZeroRiga(valore))
        parametro.SetNull();
    else
        parametro.SetFloat(valore);
}

void TAcqOrdiniOrderComponent::ImpostaParamIntero(Param& parametro, int valore, bool nullSeZero)
{
    if (nullSeZero && valore == 0)
        parametro.SetNull();
    else
        parametro.SetInteger(valore);
}

// ---- row adapter

void TAcqOrdiniOrderRigheAdapter::Inizializza(TDataModuleDocF& docF)
{
    TAcqOrdiniOrderComponent::Inizializza(docF);
    RiportaNote = docF.Hub()->ValoreTabX("AbilitaRiportoNoteArtOrdC", false) == "1";
    SoloTagNote = docF.Hub()->ValoreTabX("AbilitaTagRiportoNoteArt", false) == "1";
}

// Takes the document module, transaction, order and customer from another adapter. The article
// query is not taken over: this adapter creates its own at the first search.
void TAcqOrdiniOrderRigheAdapter::CreaDa(TAcqOrdiniOrderRigheAdapter& costruttore)
{
    Inizializza(*costruttore.DocF);
    Transazione = costruttore.Transazione;
    InfoOrdine = costruttore.InfoOrdine;
    Cliente = costruttore.Cliente;
}

// Never returns null: an article that is not found raises EAcquisizioneOrder with its code and
// extension. The query is built at the first call and then reused with new parameters.
std::unique_ptr<TInfoAnaMag> TAcqOrdiniOrderRigheAdapter::CercaArticolo(const QString& codice, const QString& estensione)
{
    if (!sqlArticolo_) {
        sqlArticolo_ = &CreaSQL(true);
        // COALESCE lets an empty extension match articles that have null there.
        sqlArticolo_->SetSQL(QStringList{"SELECT", "  *", "FROM", "  ANAMAG", "WHERE", "  CODICE=" + ParametroCodice("CODICE"),
            "  AND", "  COALESCE(ESTENSIONE,'')=" + ParametroCodice("ESTENSIONE")});
    }
    Query& q = *sqlArticolo_;
    q.ParamByName("CODICE").SetString(codice);
    q.ParamByName("ESTENSIONE").SetString(estensione);
    std::unique_ptr<TInfoAnaMag> articolo;
    try {
        q.Open();
        if (!q.Eof()) {
            articolo = std::make_unique<TInfoAnaMag>();
            articolo->CODICE = codice;
            articolo->ESTENSIONE = estensione;
            articolo->DESCRIZIONE1 = q.FieldByName("DESCRIZIONE1").AsString();
            articolo->TIPOARTICOLO = q.FieldByName("TIPOARTICOLO").AsString();
            articolo->UDM = q.FieldByName("UDM").AsString();
            articolo->CODIVA = qint16(q.FieldByName("CODIVA").AsInteger());
            articolo->STATUS = qint16(q.FieldByName("STATUS").AsInteger());
            articolo->NOTE = q.FieldByName("NOTE").AsString();
        }
    } catch (...) {
        // The query outlives this call, so it is closed on failure too, ready for the next search.
        q.Close();
        throw;
    }
    q.Close();
    if (!articolo)
        throw EAcquisizioneOrder(QStringLiteral("Non trovato articolo cod. \"%1\", est. \"%2\"").arg(codice, estensione));
    return articolo;
}

namespace {

// Word wrap at a width, breaking after the last blank, tab or carriage return
// within the width; the blanks and tabs after a break are dropped, a passage
// between quotes is never broken, a line without a break point stays whole.
// Lines end with a carriage return.
QString AvvolgiTesto(const QString& testo, int larghezza)
{
    QString risultato;
    int inizioRiga = 0;
    int puntoRottura = -1;
    QChar apice;
    for (int i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (apice.isNull() && c == '\r') {
            risultato += testo.mid(inizioRiga, i - inizioRiga + 1);
            inizioRiga = i + 1;
            puntoRottura = -1;
            continue;
        }
        if (c == '\'' || c == '"') {
            if (apice.isNull())
                apice = c;
            else if (apice == c)
                apice = QChar();
        } else if (apice.isNull() && (c == ' ' || c == '\t')) {
            puntoRottura = i;
        }
        // With width 6, "aaaa bbbb cccc" passes the limit at the second b and breaks after the
        // first blank, giving "aaaa ", "bbbb " and "cccc". The blank at the break stays on the
        // line it ends. A word longer than the width runs on to the next blank.
        if (apice.isNull() && i - inizioRiga + 1 > larghezza && puntoRottura >= inizioRiga) {
            risultato += testo.mid(inizioRiga, puntoRottura - inizioRiga + 1) + '\r';
            int j = puntoRottura + 1;
            while (j < testo.size() && (testo[j] == ' ' || testo[j] == '\t'))
                ++j;
            inizioRiga = j;
            puntoRottura = -1;
            // The scan never goes back, as there is no later break point between the break and
            // `i`. It moves forward only when the dropped blanks reach past `i`.
            i = std::max(i, j - 1);
        }
    }
    return risultato + testo.mid(inizioRiga);
}

} // namespace

// Splits a note into rows wrapped at 50 characters. With `soloTag` only the text between the first
// pair of tags counts, and a missing tag or a closing one before the opening gives no rows. Empty
// lines inside the note are kept as empty rows.
QStringList TAcqOrdiniOrderRigheAdapter::RigheNota(const QString& nota, bool soloTag)
{
    QString testo = nota;
    if (soloTag) {
        static const QString apertura = QStringLiteral("<DESCRAGG>");
        const int inizio = testo.indexOf(apertura, 0, Qt::CaseInsensitive);
        const int fine = testo.indexOf(QStringLiteral("</DESCRAGG>"), 0, Qt::CaseInsensitive);
        if (inizio < 0 || fine < 0 || fine < inizio + apertura.size())
            testo.clear();
        else
            testo = testo.mid(inizio + apertura.size(), fine - inizio - apertura.size());
    }
    if (testo.isEmpty())
        return {};
    // The pair is replaced first; otherwise each "\r\n" would become two line ends and add an
    // empty row.
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace('\n', '\r');
    return AvvolgiTesto(testo, 50).split('\r');
}

// Each line of the note becomes an order row of its own with just a description, marked in NOTE as
// an additional one.
void TAcqOrdiniOrderRigheAdapter::AggiungiNoteArticolo(const TInfoAnaMag& articolo, TInfoRigaOrdCList& lista)
{
    if (!RiportaNote)
        return;
    for (const QString& riga : RigheNota(articolo.NOTE, SoloTagNote)) {
        auto nota = std::make_shared<TInfoRigaOrdC>();
        nota->DESCRIZIONE = riga;
        nota->NOTE = QStringLiteral("<DESC. AGG.>");
        lista.Aggiungi(std::move(nota));
    }
}

// Fills only what the row leaves empty or zero, so values that came with the order win over the
// price rules; a price of zero therefore counts as missing. The quantity must already be set,
// since it is passed to the price search. A blocked article returns false with the row untouched.
bool TAcqOrdiniOrderRigheAdapter::CompletaPrezziRiga(const TInfoAnaMag& articolo, TInfoRigaOrdC& riga)
{
    if (articolo.Bloccato())
        return false;
    // The agent of the zone comes first, then the customer's own. If neither exists the text stays
    // empty and the row's agent ends up as 0.
    QString agente = DocF->RicavaAgenteZona(articolo.CODICE, articolo.ESTENSIONE, Cliente->CODICE);
    if (agente.isEmpty() && Cliente->AGENTE != 0)
        agente = QString::number(Cliente->AGENTE);
    // The customer's usual VAT code takes precedence over the article's.
    const int codIva = Cliente->CODIVAABITUALE != 0 ? Cliente->CODIVAABITUALE : articolo.CODIVA;

    // Without price rules the record stays empty: what comes from it is 0.
    TArticolo prezzi;
    prezzi.Codice = articolo.CODICE;
    prezzi.Estensione = articolo.ESTENSIONE;
    DocF->Mag().PrezzoArticolo(Cliente->CODICE, DateToStr(InfoOrdine->DATADOCUMENTO), FloatToStr(riga.QUANTITAINCIFRE),
        agente, prezzi);

    if (riga.UDM.isEmpty())
        riga.UDM = articolo.UDM;
    if (ZeroRiga(riga.PREZZOUNITARIO))
        riga.PREZZOUNITARIO = double(prezzi.PrezzoVendita);
    if (ZeroRiga(riga.SCONTO))
        riga.SCONTO = double(prezzi.Sconto1);
    if (ZeroRiga(riga.SCONTO2))
        riga.SCONTO2 = double(prezzi.Sconto2);
    if (ZeroRiga(riga.SCONTO3))
        riga.SCONTO3 = double(prezzi.Sconto3);
    if (riga.CODIVA == 0)
        riga.CODIVA = qint16(codIva);
    // The commission is taken from the row, then from the price rules, and last from the agent's
    // base percentage.
    if (ZeroRiga(riga.PERCPROVVIGIONE)) {
        riga.PERCPROVVIGIONE = double(prezzi.Provvigione);
        if (std::fabs(riga.PERCPROVVIGIONE) <= 1E-16)
            riga.PERCPROVVIGIONE = DocF->PercProvvigioneBaseAgente(agente);
    }
    if (riga.AGENTE == 0)
        riga.AGENTE = agente.toInt();
    return true;
}

// Expects price, quantity and discounts already in the row. The result is rounded to the decimals
// the warehouse module keeps for totals.
void TAcqOrdiniOrderRigheAdapter::CalcolaImporto(TInfoRigaOrdC& riga)
{
    riga.IMPORTO = Arrotonda(DocF->ImportoRigaOrdC(riga.PREZZOUNITARIO, riga.QUANTITAINCIFRE, riga.SCONTO, riga.SCONTO2,
                                 riga.SCONTO3),
        DocF->Mag().DecimaliImportiTot);
}
