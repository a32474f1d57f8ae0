// The standard rows of an ORDER session and the bill-of-materials explosion.

#include "documents/core/DataModuleDocF.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"
#include "web/acquisition/AcqOrdiniOrder.h"

namespace {

// Just the exact text "1" counts as on; any other text, an empty one included, reads as off.
bool AttivoTabXOrder(TDataModuleDocF& docF, const char* chiave) { return docF.Hub()->ValoreTabX(chiave, false) == "1"; }

// The explosion options as the messages name them; only option 3 (explode
// with prices) is carried out and has no name.
const char* const NomiOpzioniEsplosione[8] = {"Solo impianto", "Esplodi senza prezzi", "", "Esplodi solo distinta",
    "Solo impianto prezzo Imp.", "Prodotto senza esplosione", "Esplodi senza prezzi / Scarico senza Esplosione",
    "Esplodi con prezzi / Scarico senza Esplosione"};

} // namespace

// ---- splitter

void TSplitterDistinta::Inizializza(TDataModuleDocF& docF)
{
    TAcqOrdiniOrderRigheAdapter::Inizializza(docF);
    // With this setting on, DaEsplodere asks for article type K as well as a bill of materials;
    // with it off, having a bill is enough.
    SoloTipoK = AttivoTabXOrder(docF, "CasiEsplDistArt");
    DescrStdArticoliComposti = docF.Hub()->ValoreTabX("DescrStdArticoliComposti", false);
    // Code and extension work as a pair: ComponenteNullo compares both to recognise placeholder
    // lines of a bill.
    CodCompNullo = docF.Hub()->ValoreTabX("CodCompNulloInDistinta", false);
    EstCompNullo = docF.Hub()->ValoreTabX("EstCompNulloInDistinta", false);
}

// Tells whether the article is to be split and, on the way, leaves Articolo and Componenti filled
// for it. Esplodi and the row methods read those fields instead of taking the article as an
// argument, so this has to run and return true for the same article right before Esplodi.
bool TSplitterDistinta::DaEsplodere(const QString& codice, const QString& estensione)
{
    Articolo = CercaArticolo(codice, estensione);
    if (!CaricaDistinta(codice, estensione))
        return false;
    return !SoloTipoK || Articolo->TIPOARTICOLO == "K";
}

// Replaces Componenti with the bill of one article and returns whether it has lines. Null
// components count too, so a bill made up of placeholders alone still returns true and explodes
// into nothing more than its header rows.
bool TSplitterDistinta::CaricaDistinta(const QString& codice, const QString& estensione)
{
    Componenti.clear();
    // The statement is built at the first call and reused, with two parameters changing from
    // article to article. The Close at the end leaves it ready for the next Open.
    if (!sqlDistinta_) {
        sqlDistinta_ = &CreaSQL(true);
        sqlDistinta_->SetSQL(QStringList{"SELECT", "  *", "FROM", "  DISTINT", "WHERE",
            "  CODICEARTICOLO=" + ParametroCodice("CODICEARTICOLO"), "  AND",
            "  ESTENSIONECODICE=" + ParametroCodice("ESTENSIONECODICE")});
    }
    Query& q = *sqlDistinta_;
    q.ParamByName("CODICEARTICOLO").SetString(codice);
    // An empty extension is searched as "0"; any other is passed on as it is.
    q.ParamByName("ESTENSIONECODICE").SetString(estensione.isEmpty() ? QStringLiteral("0") : estensione);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TInfoDistint componente;
        componente.CODICECOMPONENTE = q.FieldByName("CODICECOMPONENTE").AsString();
        componente.ESTENSIONECODICECOMP = q.FieldByName("ESTENSIONECODICECOMP").AsString();
        componente.DESCRIZIONECOMPONENTE = q.FieldByName("DESCRIZIONECOMPONENTE").AsString();
        componente.QUANTITACOMPONENTE = q.FieldByName("QUANTITACOMPONENTE").AsFloat();
        componente.PREZZO = q.FieldByName("PREZZO").AsFloat();
        Componenti.append(componente);
    }
    q.Close();
    return !Componenti.isEmpty();
}

// A line with no code is null whatever the settings say. Otherwise code and extension must both
// equal the configured pair, so the configured code with another extension is still exploded as a
// real component.
bool TSplitterDistinta::ComponenteNullo(const TInfoDistint& componente) const
{
    return componente.CODICECOMPONENTE.isEmpty()
        || (componente.CODICECOMPONENTE == CodCompNullo && componente.ESTENSIONECODICECOMP == EstCompNullo);
}

// Appends the header rows, then those of each component that is not null, in the order they were
// read. The quantity is that of the composed article and is stored first because RigaComponente
// multiplies by it.
void TSplitterDistinta::Esplodi(TInfoRigaOrdCList& lista, double quantita)
{
    Quantita = quantita;
    TInfoRigaOrdCList lavoro;
    RigaTestata(lavoro);
    lista.AggiungiRighe(lavoro);
    for (int i = 0; i < Componenti.size(); ++i) {
        if (ComponenteNullo(Componenti[i]))
            continue;
        // The work list is reused, so it is emptied for each component; otherwise rows already
        // copied to lista would be added again. It can stay empty when RigaComponente gives no
        // row.
        lavoro.Clear();
        RigaComponente(i, lavoro);
        lista.AggiungiRighe(lavoro);
    }
}

// The header carries a description but no article code, quantity or price of its own; those are
// set on the component rows.
void TSplitterDistinta_EsplodiConPrezzi::RigaTestata(TInfoRigaOrdCList& lista)
{
    auto riga = std::make_shared<TInfoRigaOrdC>();
    // With the prefix "Composto" and article "A10" the text starts as "Composto A10"; with no
    // prefix it is just "A10".
    riga->DESCRIZIONE = DescrStdArticoliComposti.isEmpty() ? Articolo->CODICE
                                                          : DescrStdArticoliComposti + " " + Articolo->CODICE;
    if (!EstCompNullo.isEmpty())
        riga->DESCRIZIONE = Articolo->DESCRIZIONE1 + "-" + EstCompNullo;
    lista.Aggiungi(riga);
    AggiungiNoteArticolo(*Articolo, lista);
}

// Prices come from the component's own article, with the price on the bill as a fallback. The
// notes are added last so that they follow the row they belong to.
void TSplitterDistinta_EsplodiConPrezzi::RigaComponente(int indice, TInfoRigaOrdCList& lista)
{
    const TInfoDistint& componente = Componenti[indice];
    auto riga = std::make_shared<TInfoRigaOrdC>();
    riga->CODICEARTICOLO = componente.CODICECOMPONENTE;
    riga->ESTENSIONECODICE = componente.ESTENSIONECODICECOMP;
    riga->DESCRIZIONE = componente.DESCRIZIONECOMPONENTE;
    // Bill quantities are per unit of the composed article: 2 pieces per unit in an order for 3
    // units give 6.
    riga->QUANTITAINCIFRE = componente.QUANTITACOMPONENTE * Quantita;
    const auto articolo = CercaArticolo(componente.CODICECOMPONENTE, componente.ESTENSIONECODICECOMP);
    // A blocked component article gives no row.
    if (!CompletaPrezziRiga(*articolo, *riga))
        return;
    // This fallback must stay ahead of CalcolaImporto, or the amount would be worked out before
    // the bill's price is in the row.
    if (ZeroRiga(riga->PREZZOUNITARIO))
        riga->PREZZOUNITARIO = componente.PREZZO;
    CalcolaImporto(*riga);
    lista.Aggiungi(riga);
    AggiungiNoteArticolo(*articolo, lista);
}

// ---- standard converter

void TConvertitoreRigheOrderStd::Inizializza(TDataModuleDocF& docF)
{
    TAcqOrdiniOrderRigheAdapter::Inizializza(docF);
    ArtSingoliPrezziSconti = AttivoTabXOrder(docF, "AcqOrderArtSingoliPrezziSconti");
    int valore = 0;
    // Text that is not a whole number counts as 0. Only the value 1 changes the query in
    // ConvertiRighe; the others keep the join on code and extension.
    UtilizzoEstCod = TryStrToInt(docF.Hub()->ValoreTabX("UtilizzoEstCod", false), valore) ? valore : 0;
}

// Decides whether composed articles are exploded and prepares the splitter. The disabling setting
// wins over the enabling one. Once explosion is on, a missing or unsuitable option raises an
// exception instead of falling back to plain rows.
void TConvertitoreRigheOrderStd::ConfiguraEsplosione()
{
    EsplosioneAttiva = false;
    if (!AttivoTabXOrder(*DocF, "AbilitaTagSpecialiDistinte") || AttivoTabXOrder(*DocF, "DisabilitaDistinteOrdini"))
        return;
    EsplosioneAttiva = true;
    const quint8 opzioni = OpzioniEsplosione();
    if (!AttivoTabXOrder(*DocF, "AbilitaPersPulsantiRipDist") || opzioni == 0)
        throw EAcquisizioneOrder("E' attiva l'esplosione distinta prodotti finiti ma non è stata configurata un'opzione "
                                 "predefinita di esplosione (che deve essere unica)");
    ImpostaOpzioniEsplosione(opzioni);
}

// Packs the eight settings into bits, option n in bit n-1: options 1 and 3 give 1 + 4 = 5, and
// none gives 0, which ConfiguraEsplosione refuses.
quint8 TConvertitoreRigheOrderStd::OpzioniEsplosione()
{
    quint8 opzioni = 0;
    for (int n = 1; n <= 8; ++n)
        if (AttivoTabXOrder(*DocF, QStringLiteral("AbilitaPulsanteRipDist%1").arg(n).toUtf8().constData()))
            opzioni |= quint8(1u << (n - 1));
    return opzioni;
}

// Accepts the mask 4, option 3 alone. Any other non-zero mask raises an exception whose text
// depends on the loop order: 12 (options 3 and 4) creates the splitter at 3 and fails at 4 asking
// for a single option, while 5 (options 1 and 3) fails at 1, naming that option as not
// implemented.
void TConvertitoreRigheOrderStd::ImpostaOpzioniEsplosione(quint8 opzioni)
{
    Splitter.reset();
    for (int n = 1; n <= 8; ++n) {
        if (!(opzioni & (1u << (n - 1))))
            continue;
        if (n == 3) {
            Splitter = std::make_unique<TSplitterDistinta_EsplodiConPrezzi>();
            Splitter->CreaDa(*this);
            continue;
        }
        // A splitter present here means option 3 was met earlier in this loop, because the reset
        // above dropped any older one.
        if (Splitter)
            throw EAcquisizioneOrder("E' prevista l'esplosione distinta per i prodotti finiti, ma per utilizzare l'esplosione "
                                     "automatica nell'acquisizione ordini order è necessario impostare una sola opzione di "
                                     "esplosione nelle personalizzazioni");
        throw EAcquisizioneOrder(QStringLiteral("E' prevista l'esplosione distinta per i prodotti finiti, ma l'opzione di "
                                                "esplosione \"%1\" configurata nelle personalizzazioni non è implementata")
                                     .arg(QString::fromUtf8(NomiOpzioniEsplosione[n - 1])));
    }
}

// Appends the rows of one portal session to lista in insertion order. A composed article becomes
// header and component rows and its portal price is not used, since Esplodi receives the quantity
// alone; other articles give one row each. Cliente must be set beforehand, as its usual VAT code
// is copied to the plain rows.
void TConvertitoreRigheOrderStd::ConvertiRighe(int idSessione, TInfoRigaOrdCList& lista)
{
    // With one code for every extension the description is that of any row
    // of the code: a join would repeat the portal row once per extension.
    const bool soloCodice = UtilizzoEstCod == 1;
    Query& q = CreaSQL(true);
    QStringList testo{"SELECT", "  A.CODICEARTICOLO             AS CODICEARTICOLO,",
        soloCodice ? "  NULL                      AS ESTENSIONECODICE," : "  A.ESTENSIONEARTICOLO      AS ESTENSIONECODICE,",
        "  COALESCE(A.QUANTITA,0)       AS QUANTITAINCIFRE,", "  COALESCE(A.PREZZOUNITARIO,0) AS PREZZOUNITARIO,"};
    if (soloCodice)
        testo << "  (SELECT FIRST 1 B.DESCRIZIONE1 FROM ANAMAG B WHERE B.CODICE=A.CODICEARTICOLO) AS DESCRIZIONE" << "FROM"
              << "  PS_STOINSCAR A";
    else
        testo << "  B.DESCRIZIONE1               AS DESCRIZIONE" << "FROM" << "  PS_STOINSCAR A" << "  LEFT JOIN ANAMAG B ON"
              << "  A.CODICEARTICOLO=B.CODICE" << "  AND" << "  COALESCE(A.ESTENSIONEARTICOLO,'')=COALESCE(B.ESTENSIONE,'')";
    // Rows whose status or quantity is null or zero are left out, as are negative quantities.
    testo << "WHERE" << "  A.IDSESSIONE=:IDSESSIONE" << "  AND" << "  COALESCE(A.STATUS,0)<>0" << "  AND" << "  QUANTITA>0"
          << "ORDER BY" << "  A.IDINSERIMENTO";
    q.SetSQL(testo);
    q.ParamByName("IDSESSIONE").SetInteger(idSessione);
    for (q.Open(); !q.Eof(); q.Next()) {
        const QString codice = q.FieldByName("CODICEARTICOLO").AsString();
        const QString estensione = q.FieldByName("ESTENSIONECODICE").AsString();
        const double quantita = q.FieldByName("QUANTITAINCIFRE").AsFloat();
        // DaEsplodere comes last in the test because it runs queries, and it loads the article and
        // bill that Esplodi uses straight afterwards.
        if (EsplosioneAttiva && Splitter && Splitter->DaEsplodere(codice, estensione)) {
            Splitter->Esplodi(lista, quantita);
            continue;
        }
        auto riga = std::make_shared<TInfoRigaOrdC>();
        riga->CODICEARTICOLO = codice;
        riga->ESTENSIONECODICE = estensione;
        riga->DESCRIZIONE = q.FieldByName("DESCRIZIONE").AsString();
        riga->QUANTITAINCIFRE = quantita;
        riga->CODIVA = qint16(Cliente->CODIVAABITUALE);
        // The price has to be settled before CalcolaImporto runs on the row.
        PrezziRiga(*riga, q.FieldByName("PREZZOUNITARIO").AsFloat());
        CalcolaImporto(*riga);
        lista.Aggiungi(riga);
    }
    q.Close();
}

// With the setting on, CompletaPrezziRiga fills the prices from the article and the portal price
// is ignored. With it off the portal price is taken as it stands, 0 where the portal had none.
void TConvertitoreRigheOrderStd::PrezziRiga(TInfoRigaOrdC& riga, double prezzoPortale)
{
    if (ArtSingoliPrezziSconti) {
        const auto articolo = CercaArticolo(riga.CODICEARTICOLO, riga.ESTENSIONECODICE);
        CompletaPrezziRiga(*articolo, riga);
    } else {
        riga.PREZZOUNITARIO = prezzoPortale;
    }
}
