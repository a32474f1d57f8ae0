// Totals and VAT of invoices and daily takings, written back into the header.

#include "documents/core/DataModuleDocF.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// Amounts travel as the text of the number with a decimal point, so that
// the database stores the decimal value itself, not a binary neighbour.
QString totaliTesto(double value)
{
    // A decimal comma becomes a point: "1234,5" is sent as "1234.5".
    return FloatToStr(value).replace(',', '.');
}

// Adds ",COLUMN=NULL" or ",COLUMN=:COLUMN" with its value.
struct TotaliAssegnazioni {
    QStringList righe;
    // Holds the parameters only; a column set by Nullo has a row in the statement but no entry
    // here.
    std::vector<std::pair<QString, QString>> valori;

    void Nullo(const QString& colonna) { righe << "," + colonna + "=NULL"; }
    void Testo(const QString& colonna, const QString& valore)
    {
        righe << "," + colonna + "=:" + colonna;
        valori.emplace_back(colonna, valore);
    }
    void Importo(const QString& colonna, double valore) { Testo(colonna, totaliTesto(valore)); }
    // The assignment ID=ID changes nothing, but it lets the rows that follow start with a comma
    // and keeps the statement valid with no rows. One column gives "UPDATE FATTURE SET ID=ID
    // ,TOTALEIVA=:TOTALEIVA WHERE ID=:ID".
    void Prepara(Query& update, const QString& tabella, int id)
    {
        // Set before the SQL, so that the names with a colon are recognised as parameters when the
        // text is assigned.
        update.SetParamCheck(true);
        update.SetSQL(QStringList{"UPDATE " + tabella + " SET", "ID=ID"} + righe + QStringList{"WHERE", "  ID=:ID"});
        for (const auto& [colonna, valore] : valori)
            update.ParamByName(colonna).SetString(valore);
        update.ParamByName("ID").SetInteger(id);
    }
};

} // namespace

// One VAT code of a document: the sum of its rows, and its slot's taxable
// amount and VAT.
struct TDataModuleDocF::SlotIva {
    int codIva = 0;
    double aliquota = 0; // 0 also for a code missing from CODIVA
    // Already cut to the length given to GruppiIva; written as the exemption text when the rate is
    // not above 0.
    QString descrizioneRidotta;
    // The rounded sum of the rows, before discount and charges.
    double imponibile = 0;
    // The sum after the discount, plus the charges in the one slot that carries them.
    double imponibileSlot = 0;
    double imposta = 0;
};

bool TDataModuleDocF::CalcolaImportiTotaliFattura(const QString& id, bool commit)
{
    return CalcolaImportiTotaliFatturaInTransazione(id, commit, &hub_->IBTransaction1);
}

bool TDataModuleDocF::CalcolaImportiTotaliFatturaCar(const QString& id, bool commit)
{
    return CalcolaImportiTotaliFatturaCarInTransazione(id, commit, &hub_->IBTransaction1);
}

bool TDataModuleDocF::CalcolaTotIvatoCorrisp(const QString& id, bool commit)
{
    return CalcolaTotIvatoCorrispInTransazione(id, commit, &hub_->IBTransaction1);
}

bool TDataModuleDocF::CalcolaImportiTotaliFatturaInTransazione(const QString& id, bool commit, Transaction* transazione)
{
    return CalcolaTotaliFattura(false, id, commit, transazione);
}

bool TDataModuleDocF::CalcolaImportiTotaliFatturaCarInTransazione(const QString& id, bool commit, Transaction* transazione)
{
    return CalcolaTotaliFattura(true, id, commit, transazione);
}

// Reads discounts and charges from the header, groups the rows by VAT code, lets CalcolaSlotIva
// work out the slots, then writes slots and totals with a single update. Reads and write share one
// transaction, so rows the caller has not committed yet are counted.
bool TDataModuleDocF::CalcolaTotaliFattura(bool acquisto, const QString& id, bool commit, Transaction* transazione)
{
    Transaction& tr = transazione ? *transazione : hub_->IBTransaction1;
    const int idDocumento = StrToInt(id);
    const QString tabella = acquisto ? "FATTURECAR" : "FATTURE";
    const int lunghezzaDescrizione = acquisto ? 12 : 18;

    Query query(&hub_->IBDatabase1, &tr);
    // The two ARTICOLO15 columns are selected for sales only, so they must not be read for a
    // purchase; articolo15 below keeps to the same condition.
    query.SetSQL(QStringList{"SELECT PERCSCONTO, SCONTO2, SPESEBANCARIE, SPESETRASPORTO, SPESEIMBALLO, RITACC, ENASARCO,",
        acquisto ? "ARROTONDAMENTO" : "ARTICOLO15A, ARTICOLO15B, ARROTONDAMENTO", "FROM " + tabella + " WHERE ID=:ID"});
    query.ParamByName("ID").SetInteger(idDocumento);
    query.Open();
    // Without a header row the values are all 0 and the calculation still goes on; the update then
    // matches no row.
    auto valore = [&](const char* colonna) { return query.Eof() ? 0.0 : query.FieldByName(colonna).AsFloat(); };
    const double sconto1 = valore("PERCSCONTO");
    // The second discount applies to what the first leaves: 10 and 5 give 10 + 5 * 90 / 100 = 14.5
    // percent, not 15.
    const double sconto = sconto1 + valore("SCONTO2") * (100 - sconto1) / 100;
    const double spese = valore("SPESEBANCARIE") + valore("SPESETRASPORTO") + valore("SPESEIMBALLO");
    const double ritenute = valore("RITACC") + valore("ENASARCO");
    const double arrotondamento = valore("ARROTONDAMENTO");
    // Enters the document total only, after VAT, so it is never taxed.
    const double articolo15 = acquisto ? 0.0 : valore("ARTICOLO15A") - valore("ARTICOLO15B");
    query.Close();

    std::vector<SlotIva> gruppi = GruppiIva(acquisto ? "RIGHEFATTURECAR" : "RIGHE", "CODICEFATTURA", idDocumento,
        lunghezzaDescrizione, tr);
    // The header has five slots. A sixth code stops the calculation before anything is written,
    // and the old totals stay.
    if (gruppi.size() > 5) {
        Dialogs().ShowMessage(MessageKind::Error, "Superato il numero massimo di codici IVA gestibili");
        return false;
    }
    CalcolaSlotIva(gruppi, acquisto, sconto, spese);

    TotaliAssegnazioni set;
    double merce = 0, imponibile = 0, iva = 0;
    // All five slots are written on each run, so a slot filled earlier by a code that has since
    // left the rows is set back to NULL.
    for (std::size_t n = 0; n < 5; ++n) {
        const QString slot = QString::number(n + 1);
        if (n >= gruppi.size()) {
            for (const char* colonna : {"IMPONIBILE", "CODIVA", "PERCIVA", "IMPOSTA", "ESENZIONE"})
                set.Nullo(colonna + slot);
            continue;
        }
        const SlotIva& gruppo = gruppi[n];
        merce += gruppo.imponibile;
        imponibile += gruppo.imponibileSlot;
        iva += gruppo.imposta;
        set.Importo("IMPONIBILE" + slot, gruppo.imponibileSlot);
        set.Testo("CODIVA" + slot, QString::number(gruppo.codIva));
        // A slot shows either rate and tax or an exemption text; the other side is cleared, so a
        // code whose rate changed leaves no remains.
        if (gruppo.aliquota > 0) {
            set.Importo("PERCIVA" + slot, gruppo.aliquota);
            set.Importo("IMPOSTA" + slot, gruppo.imposta);
            set.Nullo("ESENZIONE" + slot);
        } else {
            set.Nullo("PERCIVA" + slot);
            set.Nullo("IMPOSTA" + slot);
            set.Testo("ESENZIONE" + slot, QString(gruppo.descrizioneRidotta).replace(',', '.'));
        }
    }
    // Taxable 100, VAT 22 and a rounding of -0.01 make a document of 121.99.
    const double documento = imponibile + iva + arrotondamento + articolo15;
    set.Importo("TOTALEMERCE", Arrotonda(merce, 2));
    // The discount is applied here to the whole sum, but in the slots to one code at a time, so
    // the cents can differ. Two codes of 0.33 at 10 percent give 0.59 here and 0.30 + 0.30 = 0.60
    // in the slots.
    set.Importo("NETTOMERCE", Arrotonda(merce - merce / 100 * sconto, 2));
    set.Importo("TOTALEIMPONIBILE", Arrotonda(imponibile, 2));
    set.Importo("TOTALEIVA", Arrotonda(iva, 2));
    set.Importo("TOTALEDOCUMENTO", Arrotonda(documento, 2));
    // The withheld amounts lower only what is to be paid, not the document total.
    set.Importo("TOTNETTODAPAGARE", Arrotonda(documento - ritenute, 2));

    Query update(&hub_->IBDatabase1, &tr);
    set.Prepara(update, tabella, idDocumento);
    return ScriviTotali(update, commit, tr, "Errore interno durante il calcolo degli imponibili e delle imposte");
}

// Rows without a VAT code are left out and reach no total. The left join keeps a code that CODIVA
// lacks. The order, largest sum first, matters to CalcolaSlotIva, which relies on it to place the
// charges.
std::vector<TDataModuleDocF::SlotIva> TDataModuleDocF::GruppiIva(const QString& tabellaRighe, const QString& colonnaDocumento,
    int id, int lunghezzaDescrizione, Transaction& transazione)
{
    // The query is a member reused between calls, so the transaction must be set again each time.
    Query& query = gruppiIva_;
    query.SetTransaction(&transazione);
    // The rows summed by code first, then each code's rate read once: a
    // code is one row of CODIVA, so the groups are those of the rows'
    // codes, and the rate is not read again for every row.
    query.SetSQL(QStringList{"SELECT A.CODIVA, B.ALIQUOTA, B.DESCRIZIONERIDOTTA, A.IMPONIBILE",
        "FROM (SELECT CODIVA, SUM(IMPORTO) AS IMPONIBILE FROM " + tabellaRighe,
        "WHERE " + colonnaDocumento + "=:ID AND CODIVA IS NOT NULL GROUP BY CODIVA) A",
        "LEFT JOIN CODIVA B ON A.CODIVA=B.CODICE", "ORDER BY A.IMPONIBILE DESC"});
    query.ParamByName("ID").SetInteger(id);
    std::vector<SlotIva> gruppi;
    for (query.Open(); !query.Eof(); query.Next()) {
        SlotIva gruppo;
        gruppo.codIva = query.FieldByName("CODIVA").AsInteger();
        gruppo.aliquota = Arrotonda(query.FieldByName("ALIQUOTA").AsFloat(), 2);
        gruppo.descrizioneRidotta = query.FieldByName("DESCRIZIONERIDOTTA").AsString().left(lunghezzaDescrizione);
        gruppo.imponibile = Arrotonda(query.FieldByName("IMPONIBILE").AsFloat(), 2);
        gruppi.push_back(gruppo);
    }
    query.Close();
    return gruppi;
}

// Fills the taxable amount and tax of the groups in place. For purchases it also reorders them,
// and the caller numbers the header slots in the order left here.
void TDataModuleDocF::CalcolaSlotIva(std::vector<SlotIva>& gruppi, bool acquisto, double sconto, double spese)
{
    // The slot that carries the charges.
    std::size_t slotSpese = gruppi.size(); // none
    if (acquisto) {
        // The sort is stable, so equal rates keep the larger sum first. The charges therefore go
        // to the smallest sum among those at the lowest rate.
        std::stable_sort(gruppi.begin(), gruppi.end(), [](const SlotIva& a, const SlotIva& b) { return a.aliquota > b.aliquota; });
        if (!gruppi.empty())
            slotSpese = gruppi.size() - 1; // the lowest rate
    } else if (!gruppi.empty()) {
        // The first group has the largest sum, thanks to the order of GruppiIva.
        int codiceSpese = gruppi.front().codIva;
        // Through the module's own settings: an import reads it once per run.
        if (ValoreTabX("CriterioCodIVASpese", false) == "1") {
            // Starting from -1 lets a rate of 0 be chosen when there is no higher one. The strict
            // comparison leaves a tie to the first group, the one with the larger sum.
            double migliore = -1;
            for (const auto& gruppo : gruppi)
                if (gruppo.aliquota > migliore) {
                    migliore = gruppo.aliquota;
                    codiceSpese = gruppo.codIva;
                }
        }
        slotSpese = std::find_if(gruppi.begin(), gruppi.end(), [&](const auto& g) { return g.codIva == codiceSpese; }) - gruppi.begin();
    }
    for (std::size_t n = 0; n < gruppi.size(); ++n) {
        SlotIva& gruppo = gruppi[n];
        // The charges are added after the discount and so are not reduced by it. With 200 of rows,
        // 14.5 percent and charges of 10, the slot is 171 + 10 = 181, and at 22 percent its tax is
        // 39.82.
        double s = Arrotonda(gruppo.imponibile - gruppo.imponibile / 100 * sconto, 2);
        if (n == slotSpese)
            s = Arrotonda(s + spese, 2);
        gruppo.imponibileSlot = s;
        gruppo.imposta = gruppo.aliquota > 0 ? Arrotonda(gruppo.aliquota * (s / 100), 2) : 0;
    }
}

// Computes with the sales rules and returns the totals without writing anything. No discount is
// applied, and the limit of five codes is not checked here.
TDataModuleDocF::TotaliIva TDataModuleDocF::TotaliIvaVendita(const QString& tabellaRighe, const QString& colonnaDocumento,
    const QString& id, double spese, Transaction* transazione)
{
    std::vector<SlotIva> gruppi = GruppiIva(tabellaRighe, colonnaDocumento, StrToInt(id), 18,
        transazione ? *transazione : hub_->IBTransaction1);
    CalcolaSlotIva(gruppi, false, 0, spese);
    TotaliIva totali;
    for (const SlotIva& gruppo : gruppi) {
        totali.imponibile += gruppo.imponibileSlot;
        totali.iva += gruppo.imposta;
        // One entry for each VAT code: two codes with the same rate give two entries, not a merged
        // one.
        totali.ivaPerAliquota.append({gruppo.aliquota, gruppo.imposta});
    }
    // Charges without any row to carry them are counted nowhere, as on the invoice.
    totali.imponibile = Arrotonda(totali.imponibile, 2);
    totali.iva = Arrotonda(totali.iva, 2);
    return totali;
}

bool TDataModuleDocF::CalcolaTotIvatoCorrispInTransazione(const QString& id, bool commit, Transaction* transazione)
{
    Transaction& tr = transazione ? *transazione : hub_->IBTransaction1;
    const int idDocumento = StrToInt(id);
    double imponibile = 0, ivato = 0;
    Query query(&hub_->IBDatabase1, &tr);
    // The setting chooses between adding up rows whose prices already include VAT and adding VAT
    // to the sums by code; the two can differ by cents.
    if (hub_->ValoreTabX("MetodoTotaliIvatiCorrisp", false) == "1") {
        const int decimali = mag_->DecimaliImportiTot;
        query.SetSQL(QStringList{"SELECT B.ALIQUOTA, A.CODIVA, A.IMPORTO,",
            "(ABS(CAST((COALESCE(A.PREZZOUNITARIO,0)*(1-COALESCE(A.SCONTO,0)/100)*(1-COALESCE(A.SCONTO2,0)/100)*"
            "(1-COALESCE(A.SCONTO3,0)/100)*((100+COALESCE(B.ALIQUOTA,0))/100)) AS DECIMAL(15,6)))) AS PREZZO,",
            "A.PREZZOUNITARIO, A.QUANTITAINCIFRE", "FROM RCORRISP A LEFT JOIN CODIVA B ON A.CODIVA=B.CODICE",
            "WHERE A.CODICEDOCUMENTO=:ID", "ORDER BY A.NRIGA"});
        query.ParamByName("ID").SetInteger(idDocumento);
        for (query.Open(); !query.Eof(); query.Next()) {
            if (query.FieldByName("CODIVA").AsString().isEmpty())
                continue;
            // The unit price is rounded before it is multiplied. With two decimals, a price of 10
            // less 10 percent at 22 percent VAT is 10.98, and a quantity of 3 gives 32.94.
            const double prezzo = Arrotonda(query.FieldByName("PREZZO").AsFloat(), decimali);
            double riga = Arrotonda(query.FieldByName("QUANTITAINCIFRE").AsFloat() * prezzo, decimali);
            // The SQL takes the absolute price, so the sign of a negative unit price is put back
            // after the rounding.
            if (query.FieldByName("PREZZOUNITARIO").AsFloat() < 0)
                riga = -riga;
            ivato += riga;
            imponibile += query.FieldByName("IMPORTO").AsFloat();
        }
        ivato = Arrotonda(ivato, 2);
    } else {
        query.SetSQL(QStringList{"SELECT A.CODIVA, B.ALIQUOTA, SUM(A.IMPORTO) AS IMPONIBILE",
            "FROM RCORRISP A LEFT JOIN CODIVA B ON A.CODIVA=B.CODICE", "WHERE A.CODICEDOCUMENTO=:ID AND A.CODIVA IS NOT NULL",
            "GROUP BY A.CODIVA, B.ALIQUOTA", "ORDER BY IMPONIBILE DESC"});
        query.ParamByName("ID").SetInteger(idDocumento);
        // VAT is rounded for each group, then added: 100 at 22 percent and 50 at 10 percent give
        // 22 + 5, so the total with VAT is 177.
        double iva = 0;
        for (query.Open(); !query.Eof(); query.Next()) {
            const double gruppo = query.FieldByName("IMPONIBILE").AsFloat();
            const int aliquota = query.FieldByName("ALIQUOTA").AsInteger();
            imponibile += gruppo;
            if (aliquota >= 0)
                iva += Arrotonda(gruppo / 100 * aliquota, 2);
        }
        ivato = Arrotonda(imponibile + iva, 2);
    }
    query.Close();

    TotaliAssegnazioni set;
    set.Importo("TOTALEIMPONIBILE", Arrotonda(imponibile, 2));
    set.Importo("TOTALEIVATO", ivato);
    Query update(&hub_->IBDatabase1, &tr);
    set.Prepara(update, "CORRISP", idDocumento);
    return ScriviTotali(update, commit, tr, "Errore interno durante il calcolo dei totali");
}

// With commit false the transaction is left to the caller, on failure too: nothing is rolled back
// here, and the false result is the sign to act on.
bool TDataModuleDocF::ScriviTotali(Query& update, bool commit, Transaction& transazione, const QString& messaggio)
{
    try {
        update.ExecQuery();
        if (commit)
            transazione.CommitRetaining();
        return true;
    } catch (const std::exception&) {
        SalvaSqlErrato("errore.sql", update);
        // The rollback undoes all uncommitted work on this transaction, including what the caller
        // did before asking for the totals.
        if (commit)
            transazione.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, messaggio);
        return false;
    }
}
