// Values of serials bought on purchase invoices, carried into the serials
// produced from them one step at a time.

#include <QDate>
#include <QSet>
#include <vector>

#include "documents/core/CollSeriali.h"
#include "documents/core/DataModuleDocF.h"
#include "documents/warehouse/DataModuleMagF.h"
#include "documents/core/ValoriSeriali.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "session/Utilita.h"

namespace {

// Appends the ancestors of the serial; `linea` holds the serials of the
// line of descent being walked, so that a production history that loops
// back on itself ends instead of recursing for ever.
void CercaAscendenti(Query& query, const QString& seriale, QSet<QString>& linea, TCollSeriali& ascendenze)
{
    // The caller prepares the statement; here just the parameter changes from one level to the
    // next.
    query.ParamByName("SERIALE").SetString(seriale);
    query.Open();
    // The rows are copied and the query closed before going deeper, because the recursive call
    // opens this same query object for the next serial.
    QStringList ascendenti;
    for (; !query.Eof(); query.Next())
        ascendenti << query.Fields(0).AsString();
    query.Close();
    linea.insert(seriale);
    for (const QString& ascendente : ascendenti) {
        // The pair is recorded even when the ancestor is empty or already on the line; only the
        // descent stops. If A is made from B and B from A, the walk from A gives the pairs (B, A)
        // and (A, B) and then ends, since A is still on the line.
        ascendenze.push_back({ascendente, seriale});
        if (!ascendente.isEmpty() && !linea.contains(ascendente))
            CercaAscendenti(query, ascendente, linea, ascendenze);
    }
    // Taken off on the way back, so that a serial reached through two separate branches is walked
    // in both. The list can therefore hold the same pair more than once, and its readers must
    // allow for that.
    linea.remove(seriale);
}

// What the reading phase learns about a root serial, kept in memory so that the writing phase
// needs no open query. The defaults matter: a root that is skipped keeps both difference flags
// false and is not written.
struct TValoreSeriale {
    QString Seriale;
    QString Articolo;
    // Unit value taken from the invoice row, already rounded.
    double Valore = 0;
    // The movement's price differs from the invoice value.
    bool PrezzoMagDiverso = false;
    int IdMovimento = 0;
    QString Magazzino;
    QString Apertura;
    // The serial's own starting value differs from the invoice value.
    bool ValoreInizialeDiverso = false;
};

} // namespace

// Replaces the content of `ascendenze` with the pairs of ancestor and descendant found by walking
// the production history upwards from the serial, depth first and with the latest production date
// first.
void TDataModuleDocF::CalcolaAscendenze(const QString& seriale, TCollSeriali& ascendenze)
{
    ascendenze.clear();
    Transaction transazione(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &transazione);
    // The serial breaks ties between the materials of one launch, so that
    // the ancestry reads the same every time.
    query.SetSQL("SELECT B.SERIALE FROM RSTOPRODUZ A LEFT JOIN STOPRODUZMATER B ON A.IDLANCIOMATER=B.IDLANCIO "
                 "LEFT JOIN STOPRODUZ C ON A.CODICEPRODUZ=C.CODICE WHERE A.SERIALE=:SERIALE "
                 "ORDER BY C.DATA DESC, B.SERIALE");
    QSet<QString> linea;
    CercaAscendenti(query, seriale, linea, ascendenze);
    // A serial that was not produced gets one pair with an empty ancestor. RicalcolaValoriStep
    // then still finds it and treats it as a root.
    if (ascendenze.empty())
        ascendenze.push_back({QString(), seriale});
    // Nothing was written, so the transaction is simply dropped.
    transazione.Rollback();
}

// Works in two phases: it first compares all the roots with their invoice rows, then writes those
// that differ. The result true means that at least one serial was changed. The descendants are not
// revalued here, which is left to the step for production launches.
bool TDataModuleDocF::RicalcolaValoriStep(const TCollSeriali& ascendenze)
{
    // The roots: serials produced from nothing in the ancestry, each once
    // however many of its descendants list it.
    QSet<QString> prodotti;
    // Every serial that appears as a descendant was produced from something or has the empty
    // ancestor. With the pairs (B, A) and (C, B) the set holds A and B, so C is the only root.
    for (const TCollSeriale& coppia : ascendenze)
        prodotti.insert(coppia.Discendente);
    std::vector<TValoreSeriale> radici;
    QSet<QString> elencate;
    for (const TCollSeriale& coppia : ascendenze) {
        // An ancestor that is itself a product is not a root. An empty ancestor goes through, and
        // its descendant is taken as the root in its place.
        if (!coppia.Ascendente.isEmpty() && prodotti.contains(coppia.Ascendente))
            continue;
        TValoreSeriale radice;
        radice.Seriale = coppia.Ascendente.isEmpty() ? coppia.Discendente : coppia.Ascendente;
        if (!elencate.contains(radice.Seriale)) {
            elencate.insert(radice.Seriale);
            radici.push_back(radice);
        }
    }

    Transaction transazione(&hub_->IBDatabase1);
    Query seriali(&hub_->IBDatabase1, &transazione);
    seriali.SetSQL("SELECT A.CODICEARTICOLO, A.IDDOCCREAZIONE, A.LINEACREAZIONE, A.DATADOC, A.NUMERODOC, "
                   "A.NRIGACREAZIONE, B.TIPO, A.VALORE_INIZIALE FROM SERIALI A LEFT JOIN LINEE B "
                   "ON A.LINEACREAZIONE=B.NOME WHERE A.SERIALE=:SERIALE");
    // A row of quantity 0 has no unit value: its serial is left as it is.
    Query righe(&hub_->IBDatabase1, &transazione);
    righe.SetSQL("SELECT IMPORTO/NULLIF(QUANTITA, 0) AS VALORE, RIFMOVMAG FROM RIGHEFATTURECAR "
                 "WHERE CODICEFATTURA=:CODICEFATTURA AND NRIGA=:NRIGA");
    Query movimenti(&hub_->IBDatabase1, &transazione);
    movimenti.SetSQL("SELECT A.RIFNRIGADOC, A.PREZZO, A.MAGAZZINO, " + TDataModuleMagF::UltimaAperturaSql("A.MAGAZZINO")
        + " AS IDAPERTURA FROM MOVMAG A WHERE A.ID=:ID");

    for (TValoreSeriale& radice : radici) {
        seriali.ParamByName("SERIALE").SetString(radice.Seriale);
        seriali.Open();
        // Only serials created by a line of type FCAR have a purchase invoice row to read. The
        // others, like those not found, keep their flags false and drop out of the writing phase.
        if (seriali.Eof() || seriali.FieldByName("TIPO").AsString() != "FCAR") {
            seriali.Close();
            continue;
        }
        radice.Articolo = seriali.FieldByName("CODICEARTICOLO").AsString();
        const QVariant riga = seriali.FieldByName("NRIGACREAZIONE").Value();
        righe.ParamByName("CODICEFATTURA").SetValue(seriali.FieldByName("IDDOCCREAZIONE").Value());
        righe.ParamByName("NRIGA").SetValue(riga);
        righe.Open();
        if (!righe.Eof() && !righe.FieldByName("VALORE").IsNull()) {
            // Rounded before the comparisons, so that they are made on the very figure that would
            // be stored. An amount of 40 for a quantity of 8 gives 5.
            radice.Valore = ArrotondaPari(righe.FieldByName("VALORE").Value().toDouble(), Mag().Decimali);
            radice.ValoreInizialeDiverso
                = !ValoriUguali(radice.Valore, seriali.FieldByName("VALORE_INIZIALE").Value().toDouble());
            // The movement is looked up only for a positive id. Without one the movement fields
            // stay at their defaults, which the step below refuses if the serial's value has to
            // change.
            const int idMovimento = righe.FieldByName("RIFMOVMAG").AsInteger();
            if (idMovimento > 0) {
                movimenti.ParamByName("ID").SetValue(idMovimento);
                movimenti.Open();
                if (!movimenti.Eof()) {
                    radice.IdMovimento = idMovimento;
                    radice.Magazzino = movimenti.FieldByName("MAGAZZINO").AsString();
                    radice.Apertura = movimenti.FieldByName("IDAPERTURA").AsString();
                    // The movement must point to the same row number as the serial. If they
                    // disagree the whole run stops, and since this is still the reading phase no
                    // root has been written yet.
                    if (movimenti.FieldByName("RIFNRIGADOC").AsInteger() != riga.toInt())
                        throw EAvviso("Impossibile riconciliare il seriale " + QM + radice.Seriale + QM + " con il "
                            + "documento N° " + QM + seriali.FieldByName("NUMERODOC").AsString() + QM + " del "
                            + seriali.FieldByName("DATADOC").AsString() + ", linea " + QM
                            + seriali.FieldByName("LINEACREAZIONE").AsString() + QM);
                    radice.PrezzoMagDiverso
                        = !ValoriUguali(movimenti.FieldByName("PREZZO").Value().toDouble(), radice.Valore);
                }
                movimenti.Close();
            }
        }
        righe.Close();
        seriali.Close();
    }
    // The reading transaction ends here because each step below opens and commits its own.
    transazione.Rollback();

    bool cambiato = false;
    for (const TValoreSeriale& radice : radici) {
        // One difference is enough: the step writes both the movement price and the serial's
        // values, which brings both back in line.
        if (!radice.PrezzoMagDiverso && !radice.ValoreInizialeDiverso)
            continue;
        // Each root is committed by itself. An exception on the third root, for example, leaves
        // the first two changed, and a new run finds those equal and passes over them.
        StepCambioValoriSuFatturaAcquisto(radice.IdMovimento, radice.Seriale, radice.Valore, radice.Articolo,
            radice.Magazzino, radice.Apertura);
        cambiato = true;
    }
    return cambiato;
}

// Stores the new value of one purchased serial on its movement and on the serial, then
// recalculates the article's progressives. It returns true or throws EAvviso, so the caller has no
// false to handle.
bool TDataModuleDocF::StepCambioValoriSuFatturaAcquisto(int idMovimento, const QString& seriale, double valore,
    const QString& articolo, const QString& magazzino, const QString& apertura)
{
    // Without its warehouse movement the serial's stock cannot follow the
    // new value: refused before anything is written.
    if (idMovimento <= 0 || magazzino.isEmpty())
        throw EAvviso("Impossibile ricalcolare il valore del seriale " + QM + seriale + QM + "\r"
            + "La riga della fattura di acquisto non ha un movimento di magazzino");
    Transaction transazione(&hub_->IBDatabase1);
    // Movement and serial belong to one transaction: a failure of either update must leave both at
    // the old value.
    try {
        Query movimento(&hub_->IBDatabase1, &transazione);
        movimento.SetSQL("UPDATE MOVMAG SET PREZZO=:PREZZO WHERE ID=:ID");
        movimento.ParamByName("PREZZO").SetValue(valore);
        movimento.ParamByName("ID").SetValue(idMovimento);
        movimento.ExecQuery();
        Query serialeQ(&hub_->IBDatabase1, &transazione);
        // Both values of the serial are set from the one parameter, so they are equal after the
        // step.
        serialeQ.SetSQL("UPDATE SERIALI SET VALORE_INIZIALE=:VALORE, VALORE_TMP=:VALORE WHERE SERIALE=:SERIALE");
        serialeQ.ParamByName("VALORE").SetValue(valore);
        serialeQ.ParamByName("SERIALE").SetString(seriale);
        serialeQ.ExecQuery();
        transazione.Commit();
    } catch (const DbError& errore) {
        // Commit is inside the try block as well, so the transaction may or may not still be open
        // here; it is rolled back only if it is.
        if (transazione.Active())
            transazione.Rollback();
        throw EAvviso("Impossibile ricalcolare il valore del seriale " + QM + seriale + QM + "\r" + errore.Message());
    }
    QString errore;
    // Runs after the commit, from the opening read with the movement up to today. If it fails the
    // new value stays stored, and the exception tells the user that the progressives have not
    // followed.
    if (!Mag().RicalcoloProgMag(magazzino, apertura, QString(), DateToStr(QDate::currentDate()), articolo, QString(),
            errore))
        throw EAvviso("Impossibile ricalcolare i progressivi dell'articolo " + QM + articolo + QM + "\r" + errore);
    return true;
}
