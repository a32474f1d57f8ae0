// A production launch brought into line with the composition written in the
// notes of the production-order row ("comanda") it was launched for.

#include <QDate>
#include <algorithm>
#include <vector>

#include "documents/core/DataModuleDocF.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "documents/core/ValoriSeriali.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "session/Utilita.h"

namespace {

// An article of a launch or of the note: raw material or product.
struct TInfoArt {
    QString Codice;
    QString Seriale;
    // Value of one unit, not of the whole quantity.
    double Valore = 0;
    // Zero means that no quantity was stated; the calculation of a single product then uses the
    // quantity of the order row.
    double Quantita = 0;
    // Set when the value must be written back; the writing loops pass over entries without it.
    bool Cambiato = false;
    // The movement id, warehouse and opening are filled in for the articles of a launch. They stay
    // empty for those read from the note.
    QString IdMovimento;
    QString Magazzino;
    QString Apertura;
    // Made from the production-order row itself, whose value the note does
    // not state: never a value to take.
    bool DallaRiga = false;
};

// Sets just the four descriptive fields. The movement data stay empty and DallaRiga false until a
// caller fills them in.
TInfoArt VoceArticolo(const QString& codice, const QString& seriale = {}, double valore = 0, double quantita = 0)
{
    TInfoArt voce;
    voce.Codice = codice;
    voce.Seriale = seriale;
    voce.Valore = valore;
    voce.Quantita = quantita;
    return voce;
}

// A labour item has no serial and no warehouse movement: it is recognised by its code alone.
struct TInfoLav {
    QString Codice;
    double Valore = 0;
    bool Cambiato = false;
    double Quantita = 0;
};

// What the note of the production-order row says.
struct ComposizioneComanda {
    std::vector<TInfoArt> Materie;
    std::vector<TInfoLav> Lavorazioni;
    std::vector<TInfoArt> Prodotti;
};

// Text that is not a number counts as 0, so a tag with a damaged figure does not stop the reading
// of the note.
double NumeroTagComanda(const QString& testo)
{
    return StrToFloatDef(testo, 0);
}

// A note naming finished products ("FIN:" tags) describes a row that is
// itself the raw material; any other describes a row that is the product.
ComposizioneComanda LeggiComposizione(const QString& note, const QString& articolo, const QString& seriale, double quantita)
{
    ComposizioneComanda c;
    // Looked up on the whole note before the tags are read one by one, because it decides in which
    // list the order row goes and how each later tag is understood.
    const bool finiti = note.contains("<FIN:");
    std::vector<TInfoArt>& dallaRiga = finiti ? c.Materie : c.Prodotti;
    // The serial is kept only when the row is a raw material, since materials are matched by
    // serial and products by article code.
    dallaRiga.push_back(VoceArticolo(articolo, finiti ? seriale : QString(), 0, quantita));
    dallaRiga.back().DallaRiga = true;
    for (const QString& tag : TagNoteComposizione(note)) {
        if (tag.startsWith("LAV:")) {
            const QString resto = tag.mid(4);
            // The note gives code and value of the labour; its quantity is taken to be that of the
            // order row.
            c.Lavorazioni.push_back({CampoTag(resto, 1), NumeroTagComanda(CampoTag(resto, 2)), false, quantita});
        } else if (tag.startsWith("Q UDM2:")) {
            // A quantity tag belongs to the entry opened last, so the order of the tags counts.
            // The list chosen here is the one that does not hold the order row, whose quantity is
            // therefore not touched. The first quantity other than 0 wins: after ART:X, the tags Q
            // UDM2:5 and Q UDM2:7 leave X with 5.
            std::vector<TInfoArt>& voci = finiti ? c.Prodotti : c.Materie;
            if (!voci.empty() && !voci.back().Codice.isEmpty() && voci.back().Quantita == 0)
                voci.back().Quantita = NumeroTagComanda(tag.mid(7));
        } else if (finiti) {
            // In a note with finished products, ART: and SER: tags are passed over, because the
            // material is already known from the order row.
            if (tag.startsWith("FIN:")) {
                const QString resto = tag.mid(4);
                c.Prodotti.push_back(VoceArticolo(CampoTag(resto, 1), QString(), NumeroTagComanda(CampoTag(resto, 2))));
            }
        } else if (tag.startsWith("ART:")) {
            // Opens a new material with no serial, value or quantity yet; the tags that follow
            // complete it.
            c.Materie.push_back(VoceArticolo(tag.mid(4)));
        } else if (tag.startsWith("SER:")) {
            // The serial tag completes the last material opened, and only once: a second serial
            // after the same ART: tag is ignored, and so is one that comes before any material.
            if (!c.Materie.empty() && !c.Materie.back().Codice.isEmpty() && c.Materie.back().Seriale.isEmpty()) {
                const QString resto = tag.mid(4);
                c.Materie.back().Seriale = CampoTag(resto, 1);
                c.Materie.back().Valore = NumeroTagComanda(CampoTag(resto, 2));
            }
        }
    }
    return c;
}

// The first entry whose key matches, null when none does.
template <typename Voce, typename Chiave>
const Voce* PrimaVoce(const std::vector<Voce>& voci, Chiave chiave, const QString& valore)
{
    // The result points into the vector passed in, so it holds only as long as that vector is not
    // changed. The key is a pointer to member, which lets one search serve codes and serials
    // alike.
    const auto trovata = std::find_if(voci.begin(), voci.end(), [&](const Voce& v) { return v.*chiave == valore; });
    return trovata == voci.end() ? nullptr : &*trovata;
}

} // namespace

// Brings the launch that produced the serial in line with its order note in three stages: it reads
// launch, movements and note, compares the values in memory, then writes those that changed. False
// means that the serial has no production or that nothing differed; a condition that prevents the
// work is reported by EAvviso.
bool TDataModuleDocF::StepCambioValoriSuComandaProduzione(const QString& seriale)
{
    // Both causals are needed to find the movements, so a missing setting stops the step before a
    // transaction is opened.
    const QString causaleScarico = hub_->ValoreTabX("CausaleScaricoProduzione", false);
    if (causaleScarico.isEmpty())
        throw EAvviso("Causale scarico produzione non configurata");
    const QString causaleCarico = hub_->ValoreTabX("CausaleCaricoProduzione", false);
    if (causaleCarico.isEmpty())
        throw EAvviso("Causale carico produzione non configurata");

    // A transaction freed while active commits: when the step stops on an
    // error, what is pending is rolled back first.
    Transaction transazione(&hub_->IBDatabase1);
    try {
        Query query(&hub_->IBDatabase1, &transazione);
        // The joins are LEFT joins so that a production whose document or line is missing still
        // gives a row. It is then reported below with a precise message, instead of looking like a
        // serial that was not produced.
        query.SetSQL("SELECT A.CODICEPRODUZ, A.IDLANCIOMATER, B.IDDOC, C.TIPO, A.NRIGADOC FROM RSTOPRODUZ A "
                     "LEFT JOIN STOPRODUZ B ON A.CODICEPRODUZ=B.CODICE LEFT JOIN LINEE C ON B.LINEADOC=C.NOME "
                     "WHERE A.SERIALE=:SERIALE");
        query.ParamByName("SERIALE").SetString(seriale);
        query.Open();
        if (query.Eof()) {
            transazione.Rollback();
            return false;
        }
        // The keys are kept in variables because the same query object is reopened for each later
        // reading. They stay QVariant so that they can be bound again without a conversion.
        const QVariant produzione = query.FieldByName("CODICEPRODUZ").Value();
        const QVariant lancio = query.FieldByName("IDLANCIOMATER").Value();
        const QVariant documento = query.FieldByName("IDDOC").Value();
        const QString tipo = query.FieldByName("TIPO").AsString();
        const QVariant rigaDoc = query.FieldByName("NRIGADOC").Value();
        query.Close();
        const QString p = produzione.toString();
        const QString l = lancio.toString();

        Query movimenti(&hub_->IBDatabase1, &transazione);
        // The movement is identified by causal, production reference, article and serial together.
        // Its warehouse and opening are read along with it because the recalculation after the
        // write needs them.
        movimenti.SetSQL("SELECT A.ID, A.MAGAZZINO, " + TDataModuleMagF::UltimaAperturaSql("A.MAGAZZINO")
            + " AS IDAPERTURA FROM MOVMAG A WHERE A.CAUSALE=:CAUSALE AND A.INFO1=:INFO1"
              " AND A.CODICEARTICOLO=:CODICEARTICOLO AND A.NUMEROSERIALE=:NUMEROSERIALE");
        auto cercaMovimento = [&](const QString& causale, TInfoArt& voce) {
            movimenti.ParamByName("CAUSALE").SetString(causale);
            // The movement carries the production code behind a fixed prefix: production 12 is
            // looked for as RIFL12.
            movimenti.ParamByName("INFO1").SetString("RIFL" + p);
            movimenti.ParamByName("CODICEARTICOLO").SetString(voce.Codice);
            movimenti.ParamByName("NUMEROSERIALE").SetString(voce.Seriale);
            movimenti.Open();
            // A launch article without its movement stops the step while nothing has been written,
            // since its value could not be carried into the stock.
            if (movimenti.Eof())
                throw EAvviso("La produzione " + p + " presenta un'irregolarità nei movimenti");
            voce.IdMovimento = movimenti.FieldByName("ID").AsString();
            voce.Magazzino = movimenti.FieldByName("MAGAZZINO").AsString();
            voce.Apertura = movimenti.FieldByName("IDAPERTURA").AsString();
            movimenti.Close();
        };

        // The launch's products or raw materials (article, serial, value,
        // quantity), each with its warehouse movement of the causal.
        const auto voci = [&](const QString& sql, const QString& causale) {
            std::vector<TInfoArt> lette;
            // The two statements passed in must use the parameters P and L and give article,
            // serial, value and quantity in this order, because the columns are read by position.
            query.SetSQL(sql);
            query.ParamByName("P").SetValue(produzione);
            query.ParamByName("L").SetValue(lancio);
            for (query.Open(); !query.Eof(); query.Next()) {
                lette.push_back(VoceArticolo(query.Fields(0).AsString(), query.Fields(1).AsString(),
                    query.Fields(2).AsFloat(), query.Fields(3).AsFloat()));
                // The movement search has a query of its own, so the outer one can stay open on
                // its current row.
                cercaMovimento(causale, lette.back());
            }
            query.Close();
            return lette;
        };
        // Products are paired with the loading causal and materials with the unloading one.
        // Swapping the two would make the movement search fail or find the wrong movement.
        std::vector<TInfoArt> prodotti = voci("SELECT ARTICOLO, SERIALE, VALORE_UNITARIO_DA_COMANDA, QUANTITARICHIESTA FROM "
                                              "RSTOPRODUZ WHERE CODICEPRODUZ=:P AND IDLANCIOMATER=:L",
            causaleCarico);
        std::vector<TInfoArt> materie = voci(
            "SELECT CODICEMATER, SERIALE, VALORE, QUANTITA FROM STOPRODUZMATER WHERE IDLANCIO=:L AND CODICEPRODUZ=:P",
            causaleScarico);

        std::vector<TInfoLav> lavorazioni;
        // Labour is read apart from the articles because it has no movement to look up.
        query.SetSQL("SELECT CODICELAV, VALORE, QUANTITA FROM STOPRODUZLAV WHERE IDLANCIO=:L AND CODICEPRODUZ=:P");
        query.ParamByName("L").SetValue(lancio);
        query.ParamByName("P").SetValue(produzione);
        for (query.Open(); !query.Eof(); query.Next())
            lavorazioni.push_back({query.Fields(0).AsString(), query.Fields(1).AsFloat(), false, query.Fields(2).AsFloat()});
        query.Close();

        // The type is empty when the document line is not in LINEE or has no type there. Without
        // it the table holding the order rows cannot be chosen.
        if (tipo.isEmpty())
            throw EAvviso("La comanda collegata alla produzione " + p + " fa riferimento ad una linea non codificata");
        // The rows table comes from this system's own list, never from the data.
        RigheDocumento righe;
        if (!RigheDocumentoDiTipo(tipo, righe))
            throw EAvviso("La comanda collegata alla produzione " + p + " fa riferimento ad una linea di tipo "
                + QM + tipo + QM + " non gestito");
        // The quantity column has a different name from table to table, so it is given the fixed
        // name QTA for the reading below.
        query.SetSQL("SELECT SERIALE, CODICEARTICOLO, NOTE, " + righe.Quantita + " AS QTA FROM " + righe.Tabella + " WHERE "
            + righe.Chiave + "=:CHIAVE AND NRIGA=:NRIGA");
        query.ParamByName("CHIAVE").SetValue(documento);
        query.ParamByName("NRIGA").SetValue(rigaDoc);
        query.Open();
        if (query.Eof())
            throw EAvviso("La comanda collegata alla produzione " + p + " non è stata trovata");
        const QString note = query.FieldByName("NOTE").AsString();
        // An empty note says nothing about the composition. Going on would revalue a single
        // product without any check against the order.
        if (note.isEmpty())
            throw EAvviso("La riga " + rigaDoc.toString() + " della comanda collegata " + "alla produzione " + p
                + " non ha informazioni nelle note");
        const double qta = query.FieldByName("QTA").AsFloat();
        const ComposizioneComanda comanda = LeggiComposizione(note, query.FieldByName("CODICEARTICOLO").AsString(),
            query.FieldByName("SERIALE").AsString(), qta);
        query.Close();

        bool cambiato = false;
        const bool unProdotto = prodotti.size() == 1;
        for (TInfoLav& lavorazione : lavorazioni) {
            // Labour is matched by code, and where the note repeats a code its first value counts.
            // Items that the note does not mention keep the value they have.
            const TInfoLav* nota = PrimaVoce(comanda.Lavorazioni, &TInfoLav::Codice, lavorazione.Codice);
            if (nota && !ValoriUguali(lavorazione.Valore, nota->Valore)) {
                lavorazione.Valore = nota->Valore;
                lavorazione.Cambiato = cambiato = true;
            }
        }
        for (TInfoArt& materia : materie) {
            // Materials are matched by serial, unlike labour and products. With a stored value of
            // 10 and 12 in the note, the entry becomes 12 and is marked for writing; the new
            // figure then enters the product's cost below, so this loop must run before that
            // calculation.
            const TInfoArt* nota = PrimaVoce(comanda.Materie, &TInfoArt::Seriale, materia.Seriale);
            if (nota && !nota->DallaRiga && !ValoriUguali(materia.Valore, nota->Valore)) {
                materia.Valore = nota->Valore;
                materia.Cambiato = cambiato = true;
            }
        }
        // With several products the costs are not shared out among them: each takes the value that
        // the note states for its article code.
        if (!unProdotto) {
            for (TInfoArt& prodotto : prodotti) {
                const TInfoArt* nota = PrimaVoce(comanda.Prodotti, &TInfoArt::Codice, prodotto.Codice);
                if (nota && !nota->DallaRiga && !ValoriUguali(prodotto.Valore, nota->Valore)) {
                    prodotto.Valore = nota->Valore;
                    prodotto.Cambiato = cambiato = true;
                }
            }
        } else {
            // A single product is always revalued from its costs, changed or not.
            TInfoArt& prodotto = prodotti.front();
            prodotto.Cambiato = cambiato = true;
            // The cost is worked out only if the note also describes exactly one product.
            // Otherwise the product keeps the value read from the launch, which is still written
            // again to the serial and the movement.
            if (comanda.Prodotti.size() == 1) {
                // The quantity stated in the note goes before that of the order row. It is used
                // for the division and is not written back to the launch.
                prodotto.Quantita = comanda.Prodotti.front().Quantita != 0 ? comanda.Prodotti.front().Quantita : qta;
                // Checked before anything is written: a division by zero
                // must not leave half a launch behind.
                if (prodotto.Quantita == 0)
                    throw EAvviso("Impossibile calcolare il valore del prodotto " + QM + prodotto.Seriale + QM
                        + " nella produzione " + p + ": la quantità prodotta è zero");
                // Sum of the costs of the whole launch. Labour of 2 for 10 units and a material of
                // 5 for 8 units give 20 + 40 = 60, and for 10 pieces made the unit value is 60 /
                // 10 = 6.
                double totale = 0;
                for (const TInfoLav& lavorazione : lavorazioni)
                    totale += lavorazione.Valore * lavorazione.Quantita;
                // A material without a quantity of its own counts with the quantity of the order
                // row, so it is not left out of the cost.
                for (const TInfoArt& materia : materie)
                    totale += materia.Valore * (materia.Quantita != 0 ? materia.Quantita : qta);
                // Rounded to three decimals: a total of 100 for 3 pieces becomes 33.333.
                prodotto.Valore = ArrotondaPari(totale / prodotto.Quantita, 3);
            }
        }
        // Reached with false only when the launch does not have exactly one product, since a
        // single product always sets the flag.
        if (!cambiato) {
            transazione.Rollback();
            return false;
        }

        transazione.Restart();
        // All that the writes need is in the vectors by now, so a separate query is enough and
        // none of the readings has to stay open.
        Query scrittura(&hub_->IBDatabase1, &transazione);
        // Carries the value of one article into its movement and then into the progressives. It
        // must be called after the article's own row has been updated, because the commit inside
        // it makes that update final too.
        auto aggiornaMovimento = [&](const TInfoArt& voce) {
            AggiornaValori(scrittura, "UPDATE MOVMAG SET PREZZO=:PREZZO WHERE ID=:ID", {voce.Valore, voce.IdMovimento},
                "Errore interno durante l'aggiornamento del movimento ID " + QM + voce.IdMovimento + QM + ":");
            // Keeps the transaction usable while making the work so far permanent. If a later
            // article fails, the rollback at the end undoes just what came after the last of these
            // commits, so a launch can remain partly updated.
            transazione.CommitRetaining();
            QString errore;
            // This variant is handed the step's own transaction, so the recalculation works with
            // the price just written.
            if (!Mag().RicalcoloProgMagTr(voce.Magazzino, voce.Apertura, QString(), DateToStr(QDate::currentDate()),
                    voce.Codice, QString(), errore, transazione))
                throw EAvviso("Impossibile ricalcolare i progressivi dell'articolo " + QM + voce.Codice + QM
                    + "\r" + errore);
        };
        // Labour comes first, with no commit of its own: the first movement updated below takes it
        // along, or else the final commit does.
        for (const TInfoLav& lavorazione : lavorazioni) {
            if (lavorazione.Cambiato)
                AggiornaValori(scrittura,
                    "UPDATE STOPRODUZLAV SET VALORE=:VALORE WHERE CODICEPRODUZ=:P AND IDLANCIO=:L AND CODICELAV=:CODICELAV",
                    {lavorazione.Valore, produzione, lancio, lavorazione.Codice},
                    "Errore interno durante l'aggiornamento della lavorazione " + QM + lavorazione.Codice + QM
                        + " nel lancio produzione " + l + ":");
        }
        // Materials are written before products, in the same direction in which the value was
        // worked out.
        for (const TInfoArt& materia : materie) {
            if (!materia.Cambiato)
                continue;
            // The row is found by launch and serial, the same key that was used to match it with
            // the note.
            AggiornaValori(scrittura,
                "UPDATE STOPRODUZMATER SET VALORE=:VALORE WHERE CODICEPRODUZ=:P AND IDLANCIO=:L AND SERIALE=:SERIALE",
                {materia.Valore, produzione, lancio, materia.Seriale},
                "Errore interno durante l'aggiornamento della materia " + QM + materia.Seriale + QM
                    + " nel lancio produzione " + l + ":");
            aggiornaMovimento(materia);
        }
        // Each changed product is written in three places that have to agree: the launch row, the
        // serial and the warehouse movement.
        for (const TInfoArt& prodotto : prodotti) {
            if (!prodotto.Cambiato)
                continue;
            AggiornaValori(scrittura,
                "UPDATE RSTOPRODUZ SET VALORE_UNITARIO_DA_COMANDA=:VALORE WHERE CODICEPRODUZ=:P AND IDLANCIOMATER=:L "
                "AND SERIALE=:SERIALE",
                {prodotto.Valore, produzione, lancio, prodotto.Seriale},
                "Errore interno durante l'aggiornamento della produzione prodotto " + QM + prodotto.Seriale
                    + QM + " nel lancio produzione " + l + ":");
            // Starting and temporary value are both set to the new figure, as
            // StepCambioValoriSuFatturaAcquisto does for a purchased serial. A later step that
            // uses this serial as a material starts from its own order note, not from here.
            AggiornaValori(scrittura,
                "UPDATE SERIALI SET VALORE_INIZIALE=:VALORE_INIZIALE, VALORE_TMP=:VALORE_TMP WHERE SERIALE=:SERIALE",
                {prodotto.Valore, prodotto.Valore, prodotto.Seriale},
                "Errore interno durante l'aggiornamento del seriale " + QM + prodotto.Seriale + QM + ":");
            aggiornaMovimento(prodotto);
        }
        // Labour changed alone has had no commit of a material or product
        // to carry it: the step reports it written, so it is.
        transazione.Commit();
        return true;
    } catch (...) {
        // The exception may come after the transaction has already ended, so its state is tested
        // first. The bare throw then passes the original exception on unchanged, with its type and
        // message.
        if (transazione.Active())
            transazione.Rollback();
        throw;
    }
}
