// "Ritenuta" of the journal: the withholding-tax record of the selected
// supplier invoice, created from the registration the first time and opened
// in the withholding-tax invoices form.

#include <cmath>

#include "accounting/journal/PartitaForm.h"
#include "accounting/withholding/FattRaForm.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/FattRa.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// Works in three stages: check the registration, find or create the FATTRA record, then open it by
// ID in TFattRaForm. Nothing is written until Salva, so every earlier return leaves the data as it
// was. The record is looked up first and calculated only when missing; one that already exists is
// opened as stored, without being recalculated from the registration.
void TPartitaForm::FramePartitaEdit1_1ButtonRitenutaClick()
{
    AggiornaVisualizzazione();
    if (!ControllaRegistrazione(false, true))
        return;
    // Date, number and supplier together identify the invoice. The same three values look up
    // FATTRA, look up FATTURECAR and are stored in the new record, so the next press finds what
    // this one saved. Changing one use without the others would create a second record.
    const QDate dataDocumento = QueryPNota.FieldValue("DATADOCUMENTO").toDate();
    const QString numero = QueryPNota.FieldText("NDOCUMENTO");
    const QString fornitore = QueryPNota.FieldText("CODICEFORNITORE");
    // The lambda returns nothing, so "return avviso(...)" in this void method shows the message
    // and leaves in one statement.
    const auto avviso = [](const QString& testo) { Dialogs().ShowMessage(MessageKind::Warning, testo); };
    if (QueryPNota.FieldText("CAUSALE").isEmpty())
        return avviso("Attenzione: causale non definita");
    if (!dataDocumento.isValid())
        return avviso("Attenzione: non è stata impostata la data della fattura");
    if (numero.isEmpty())
        return avviso("Attenzione: non è stato impostato il numero della fattura");
    if (fornitore.isEmpty())
        return avviso("Attenzione: fornitore non definito");

    // Key of the registration for the two sums over PNOTAMOV below. toLongLong gives 0 when the
    // text is not a number.
    const qint64 codice = CodiceCorrente.toLongLong();
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // The left joins keep the supplier's row even when it has no FORNRA record or no withholding
    // reason. An empty result therefore means only that the supplier code is not in FORNITO, which
    // is what the warning below says.
    query.SetSQL(QStringList {"SELECT", "  C.PERCIMPDAASSARIT,", "  C.PERCENTUALERITACC,", "  C.ENASARCO,", "  C.PERCENASARCO",
        "FROM", "  FORNITO A", "  LEFT JOIN FORNRA B ON", "  A.CODICE=B.CODICE", "  LEFT JOIN CAURITA C ON",
        "  B.CAUSALERITENUTA=C.CODICE", "WHERE", "  A.CODICE=:FORNITORE"});
    query.ParamByName("FORNITORE").SetString(fornitore);
    query.Open();
    if (query.Eof())
        return avviso("Attenzione: il fornitore " + QM + fornitore + QM + " non è codificato");
    const double percImponibile = query.FieldByName("PERCIMPDAASSARIT").AsFloat();
    const double percRitenuta = query.FieldByName("PERCENTUALERITACC").AsFloat();
    // The percentage counts only when the ENASARCO flag is not zero; otherwise 0 is carried into
    // the record, whatever PERCENASARCO holds.
    const double percEnasarco = query.FieldByName("ENASARCO").AsInteger() != 0 ? query.FieldByName("PERCENASARCO").AsFloat() : 0;
    query.Close();

    // Instalment 1 of the invoice: one record however often the button is
    // pressed.
    query.SetSQL(QStringList {"SELECT", "  ID", "FROM", "  FATTRA", "WHERE", "  DATAFATTURA=:DATA", "  AND",
        "  NUMEROFATTURA=:NUMERO", "  AND", "  FORNITORE=:FORNITORE", "  AND", "  RATA=1"});
    query.ParamByName("DATA").SetDate(dataDocumento);
    query.ParamByName("NUMERO").SetString(numero);
    query.ParamByName("FORNITORE").SetString(fornitore);
    query.Open();
    // 0 stands for "no record yet" and is what opens the creating branch below.
    qint64 id = query.Eof() ? 0 : query.FieldByName("ID").AsInt64();
    query.Close();

    if (id == 0) {
        // Stays 0 when the setting yields no integer key, and then nothing is deducted from the
        // taxable amount further down.
        double bollo = 0;
        qint64 codiceBollo = 0;
        if (ChiaveIntera(hub_->ValoreTabX("FTE_CodIVABollo", false).trimmed(), codiceBollo)) {
            query.SetSQL(QStringList {"SELECT", "  SUM(IMPONIBILE) AS VALORE", "FROM", "  PNOTAMOV", "WHERE",
                "  CODICEREGISTRAZIONE=:CODICE", "  AND", "  CODICEIVA=:CODICEIVA"});
            query.ParamByName("CODICE").SetInt64(codice);
            query.ParamByName("CODICEIVA").SetInt64(codiceBollo);
            query.Open();
            // A SUM without GROUP BY returns exactly one row even when no movement matches, so
            // there is no Eof test here, unlike the lookup in FATTURECAR.
            bollo = query.FieldByName("VALORE").AsFloat();
            query.Close();
        }
        query.SetSQL(QStringList {"SELECT", "  IMPORTOCONTRIBUTOCASSAPREV,", "  IMPONIBILECASSAPREV", "FROM", "  FATTURECAR",
            "WHERE", "  DATADOCUMENTO=:DATA", "  AND", "  NDOCUMENTO=:NUMERO", "  AND", "  CODICEFORNITORE=:FORNITORE"});
        query.ParamByName("DATA").SetDate(dataDocumento);
        query.ParamByName("NUMERO").SetString(numero);
        query.ParamByName("FORNITORE").SetString(fornitore);
        query.Open();
        // An invoice without a row in FATTURECAR gives 0 for both amounts, and a zero
        // imponibileCassa also switches off the comparison made after the calculation.
        const double contributoCassa = query.Eof() ? 0 : query.FieldByName("IMPORTOCONTRIBUTOCASSAPREV").AsFloat();
        const double imponibileCassa = query.Eof() ? 0 : query.FieldByName("IMPONIBILECASSAPREV").AsFloat();
        query.Close();
        // The tax is summed with its sign, debit rows adding and credit rows subtracting: 220 on D
        // and 20 on A give 200. The inner join leaves out movements whose VAT code is not in
        // CODIVA.
        query.SetSQL(QStringList {"SELECT", "  SUM(", "    CASE A.DAREAVERE", "      WHEN 'D' THEN +COALESCE(A.IMPOSTA,0)",
            "      WHEN 'A' THEN -COALESCE(A.IMPOSTA,0)", "    ELSE", "      0", "    END", "  ) AS IMPOSTA", "FROM",
            "  PNOTAMOV A", "  INNER JOIN CODIVA B ON", "  A.CODICEIVA=B.CODICE", "WHERE", "  A.CODICEREGISTRAZIONE=:CODICE"});
        query.ParamByName("CODICE").SetInt64(codice);
        query.Open();
        const double iva = query.FieldByName("IMPOSTA").AsFloat();
        query.Close();

        TRitenuteAcconto ritenute(*DataModuleContab);
        TFattRa fattura;
        // The reset has to precede the assignments, and it also decides the value of the fields
        // that are not assigned below.
        ritenute.ResetFattRa(fattura);
        fattura.DataFattura = dataDocumento;
        fattura.NumeroFattura = numero;
        fattura.Fornitore = fornitore;
        fattura.Rata = 1;
        bool intero = false;
        // An empty or non-numeric setting counts as method 0, which takes the bollo off: 1000 with
        // a bollo of 2 gives fees of 998. Method 1 keeps the full 1000. With another number
        // Compensi stays as the reset left it.
        int metodo = hub_->ValoreTabX("MetodoComponesiRitAcc", false).trimmed().toInt(&intero);
        if (!intero)
            metodo = 0;
        const double imponibile = QueryPNota.FieldValue("IMPONIBILE").toDouble();
        if (metodo == 0)
            fattura.Compensi = Arrotonda(imponibile - bollo, 2);
        else if (metodo == 1)
            fattura.Compensi = imponibile;
        fattura.Iva = iva;
        fattura.Rimborsi = bollo;
        fattura.AltreSommeNonSogg = contributoCassa;
        fattura.PercDaAssaRitenuta = percImponibile;
        fattura.PercRitenuta = percRitenuta;
        fattura.PercEnasarco = percEnasarco;
        if (hub_->ValoreTabX("MetodoDataPagamentoRitAcc", false) == "1")
            fattura.DataPagamento = dataDocumento;
        // Runs once the amounts and percentages are in place; the ImportoRitenuta compared below
        // is read after this call.
        ritenute.CalcolaImporti(fattura, false);
        if (imponibileCassa != 0) {
            // Cross-check against the original invoice: 20 per cent of 1040 expects 208, so a
            // calculated 200 differs by 8 and brings up the warning. A difference of exactly 1.00
            // passes. The user is only told; the record is saved either way.
            const double attesa = fattura.PercRitenuta / 100 * imponibileCassa;
            if (Arrotonda(std::fabs(fattura.ImportoRitenuta - attesa), 2) > 1.00)
                avviso("Sospetto calcolo erato importo ritenuta (" + FormatFloat("###,###,##0.00", fattura.ImportoRitenuta)
                    + ") desunto da confronto con dati fattura originale (" + FormatFloat("###,###,##0.00", attesa) + ")");
        }
        // When saving fails the method ends here, since there is no ID to open the form with. A
        // DbError supplies its own message, other exceptions their what() text.
        try {
            ritenute.Salva(fattura, hub_->IBTransaction1);
        } catch (const std::exception& errore) {
            const auto* db = dynamic_cast<const DbError*>(&errore);
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'inserimento della ritenuta d'acconto.\r"
                    + (db ? db->Message() : QString::fromUtf8(errore.what())));
            return;
        }
        // The ID is taken from the structure after Salva, so the form below opens a new record the
        // same way as an existing one.
        id = fattura.ID;
    }

    {
        // The inner block destroys the form before the journal's query is looked at again.
        TFattRaForm ritenute(this, DataModuleContab);
        if (ritenute.SelezionaFattRa(QString::number(id)))
            Dialogs().ExecModal(ritenute);
        else
            avviso("Ritenuta con ID " + QString::number(id) + " non trovata");
    }
    // A query found closed at this point is reopened and put back on the current registration, so
    // that the user returns to the same row.
    if (!QueryPNota.Active()) {
        QueryPNota.Open();
        Posiziona(CodiceCorrente);
    }
}
