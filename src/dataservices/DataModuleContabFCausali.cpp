// Posting causals and the journal lines they propose, the stored lines of an
// entry and the balance check of a set of lines.

#include "dataservices/DataModuleContabF.h"

#include <optional>

#include "session/Utilita.h"

namespace {

// Codes of CAUSALI, CODIVA and PNOTA are numbers; anything else names no row.
bool CausaliCodiceNumerico(const QString& codice, qint64& valore)
{
    // Surrounding blanks are tolerated, so " 12 " gives 12; an empty text or "12a" gives false.
    bool ok = false;
    valore = codice.trimmed().toLongLong(&ok);
    return ok;
}

QString CausaliLatoOpposto(const QString& lato)
{
    if (lato == "D")
        return "A";
    if (lato == "A")
        return "D";
    return {};
}

// Debits count as positive. Whatever is not "D" counts as a credit, an empty side included.
double CausaliSegno(const QString& lato)
{
    return lato == "D" ? 1.0 : -1.0;
}

} // namespace

bool TDataModuleContabF::DecodificaCausale(const QString& codice, TCausale& causale)
{
    // The reset comes before the checks, so a false result leaves no data of a previously loaded
    // causal in the record.
    ResetCausale(causale);
    qint64 valore = 0;
    if (codice.isEmpty() || !CausaliCodiceNumerico(codice, valore))
        return false;

    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  *", "FROM", "  CAUSALI", "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetInt64(valore);
    query.Open();
    if (query.Eof())
        return false;

    auto testo = [&](const char* colonna) { return query.FieldByName(colonna).AsString(); };
    auto intero = [&](const char* colonna) { return int16_t(query.FieldByName(colonna).AsInteger()); };
    auto flag = [&](const char* colonna) { return query.FieldByName(colonna).AsInteger() == 1; };

    // The code is kept as the caller wrote it, not as the number used in the query.
    // GeneraPNotaMovCausale takes an empty Codice as the sign that no causal is loaded.
    causale.Codice = codice;
    causale.Descrizione = testo("DESCRIZIONE");
    causale.TipoMovimento = intero("TIPOMOVIMENTO");
    causale.TipoRegistroIva = testo("TIPOREGISTROIVA");
    causale.NRegistroIva = intero("NREGISTROIVA");
    causale.NumeroProtocollo = flag("NUMEROPROTOCOLLO");
    causale.Divisa = flag("DIVISA");
    causale.CodicePagamento = flag("CODICEPAGAMENTO");
    causale.DataDocumento = flag("DATADOCUMENTO");
    causale.NumeroDocumento = flag("NUMERODOCUMENTO");
    causale.NumeroFattura = flag("NUMEROFATTURA");
    // 0 selects customers, 1 suppliers and 2 neither; if both flags are set, the customer wins.
    causale.CliFor = flag("CLIENTE") ? 0 : flag("FORNITORE") ? 1 : 2;
    causale.IvaAutomazioni = testo("IVAAUTOMAZIONI");
    causale.DaCliFor = testo("DACLIFOR");
    causale.DescrizioneAggiuntiva = flag("DESCRIZIONEAGGIUNTIVA");
    causale.ControlloImporti = flag("CONTROLLOIMPORTI");
    causale.Imponibile = flag("IMPONIBILE");
    for (int n = 1; n <= 7; ++n) {
        TContoCausale& slot = causale.Conti[n - 1];
        slot.Conto = query.FieldByName(QString("CONTO%1").arg(n)).AsString();
        slot.Da = query.FieldByName(QString("DA%1").arg(n)).AsString();
        slot.TipoImporto = int16_t(query.FieldByName(QString("TIPOIMPORTO%1").arg(n)).AsInteger());
    }
    causale.MovimentaCPartita = intero("MOVIMENTACPARTITA");
    causale.DescrizioneSintetica = testo("DESCRIZIONESINTETICA");
    causale.CliForMovPrincipale = flag("CLIFORMOVPRINCIPALE");
    causale.PulsanteScadenzario = testo("PULSANTESCADENZARIO");
    causale.AutoCompDescrSint = flag("AUTOCOMPDESCRSINT");
    causale.AutoCompNumDoc = flag("AUTOCOMPNUMDOC");
    causale.AutoCompSepNumData = testo("AUTOCOMPSEPNUMDATA");
    causale.AutoCompDataDoc = flag("AUTOCOMPDATADOC");
    return true;
}

TDataModuleContabF::DatiIvaCausale TDataModuleContabF::LeggiIvaCausale(const QString& codiceIva)
{
    // Trovato stays false for an empty code, a code that is not a number and a code without a row.
    // Callers must test it, since a rate of 0 can also come from an existing row.
    DatiIvaCausale dati;
    qint64 valore = 0;
    if (codiceIva.isEmpty() || !CausaliCodiceNumerico(codiceIva, valore))
        return dati;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  COALESCE(ALIQUOTA,0) AS ALIQUOTA,",
        "  COALESCE(PERCINDETRAIBILITA,0) AS PERCINDETRAIBILITA,", "  DESCRIZIONERIDOTTA", "FROM", "  CODIVA",
        "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetInt64(valore);
    query.Open();
    if (!query.Eof()) {
        dati.Trovato = true;
        dati.Aliquota = query.FieldByName("ALIQUOTA").AsFloat();
        dati.PercIndetraibilita = query.FieldByName("PERCINDETRAIBILITA").AsFloat();
        dati.DescrizioneRidotta = query.FieldByName("DESCRIZIONERIDOTTA").AsString();
    }
    return dati;
}

void TDataModuleContabF::GeneraPNotaMovCausale(const TCausale& causale, const QString& codiceCliFor,
    double totale, double imponibile, TMovimenti& movimenti)
{
    // The caller's lines are replaced, not extended. The new ones come from two sources: the
    // customer or supplier with its usual counterpart account, then the slots of the causal in
    // their order.
    movimenti.clear();
    if (causale.Codice.isEmpty())
        return;

    QString contoCliFor, contropartita, descrizioneCliFor;
    // True while the customer or supplier line is still to be written. It goes first when
    // CliForMovPrincipale is set, otherwise right after the counterpart line, or after all the
    // slots when there is no counterpart line.
    bool cliForPendente = false;
    if (causale.CliFor != 2 && !codiceCliFor.isEmpty()) {
        std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
        Query query(&hub_->IBDatabase1, transazione.get());
        query.SetSQL({"SELECT", "  CONTO,", "  CONTROPARTITAABITUALE", "FROM",
            causale.CliFor == 0 ? "  CLIENTI" : "  FORNITO", "WHERE", "  CODICE=:CODICE"});
        query.ParamByName("CODICE").SetString(codiceCliFor);
        query.Open();
        // A record without an account still sets the flag: the block below is skipped, and its
        // line is written last with an empty account.
        if (!query.Eof()) {
            contoCliFor = query.FieldByName("CONTO").AsString();
            contropartita = query.FieldByName("CONTROPARTITAABITUALE").AsString();
            cliForPendente = true;
        }
    }

    // Appending may move the lines already in the list, so a reference to an earlier line must not
    // be used after this call.
    auto scriviCliFor = [&] {
        AggiungiMovimento(movimenti);
        TPNotaMov& riga = movimenti.last();
        riga.Conto = contoCliFor;
        riga.DescrizioneConto = descrizioneCliFor;
        riga.DareAvere = causale.DaCliFor;
        riga.ImportoTotale = totale;
        cliForPendente = false;
    };

    if (!contoCliFor.isEmpty()) {
        // Puts the account into canonical form and fills the description in place; scriviCliFor
        // reads both variables, so this has to run before it.
        DecodificaConto(contoCliFor, descrizioneCliFor);
        if (causale.CliForMovPrincipale)
            scriviCliFor();
        // The counterpart takes the side opposite to the customer or supplier: the taxable amount
        // with 1, the total with 2, and no amount with a higher value.
        if (causale.MovimentaCPartita >= 1 && !contropartita.isEmpty()) {
            AggiungiMovimento(movimenti);
            TPNotaMov& riga = movimenti.last();
            riga.Conto = contropartita;
            DecodificaConto(riga.Conto, riga.DescrizioneConto);
            riga.DareAvere = CausaliLatoOpposto(causale.DaCliFor);
            if (causale.MovimentaCPartita == 1)
                riga.ImportoTotale = imponibile;
            else if (causale.MovimentaCPartita == 2)
                riga.ImportoTotale = totale;
            if (cliForPendente)
                scriviCliFor();
        }
    }

    // The VAT code of the automatic lines is read only when a slot needs it.
    std::optional<DatiIvaCausale> iva;
    // The result is kept even when the code was not found, so several VAT slots cost one read at
    // most.
    auto datiIva = [&]() -> const DatiIvaCausale& {
        if (!iva)
            iva = LeggiIvaCausale(causale.IvaAutomazioni);
        return *iva;
    };

    for (const TContoCausale& slot : causale.Conti) {
        if (slot.Conto.isEmpty() && slot.TipoImporto < 1)
            continue;
        const int tipo = slot.TipoImporto;
        // A slot with an account but a kind outside 1 to 11 adds no line.
        if (tipo < 1 || tipo > 11)
            continue;
        AggiungiMovimento(movimenti);
        TPNotaMov& riga = movimenti.last();
        riga.Conto = slot.Conto;
        riga.DareAvere = slot.Da;
        // Kinds 2, 4 and 5 make VAT lines, which carry a VAT code, its description and rate in
        // place of the account description. If the VAT code is not found, the line keeps only its
        // account and side.
        if (tipo == 2 || tipo == 4 || tipo == 5) {
            if (!riga.Conto.isEmpty()) {
                QString ignorata;
                DecodificaConto(riga.Conto, ignorata);
            }
            const DatiIvaCausale& dati = datiIva();
            if (dati.Trovato) {
                riga.CodiceIva = causale.IvaAutomazioni;
                riga.DescrizioneIva = dati.DescrizioneRidotta;
                riga.Aliquota = dati.Aliquota;
                // Only kind 5 proposes amounts: 1000 at 22% gives a tax of 220. Kinds 2 and 4
                // leave them unset.
                if (tipo == 5) {
                    riga.Imponibile = imponibile;
                    riga.Imposta = Arrotonda(imponibile * dati.Aliquota / 100, 2);
                }
            }
            continue;
        }
        if (!riga.Conto.isEmpty())
            DecodificaConto(riga.Conto, riga.DescrizioneConto);
        switch (tipo) {
        case 3: riga.ImportoTotale = imponibile; break;
        case 6: riga.ImportoTotale = totale; break;
        // What remains of the total beyond the taxable amount: 1220 and 1000 give 220.
        case 11:
            riga.ImportoTotale
                = ArrotondaSomma(static_cast<long double>(totale) - imponibile, DecimaliContabili, {totale, imponibile});
            break;
        case 7:
        case 8:
        case 9:
        // These kinds split the cost when part of the VAT cannot be deducted. With 1000 taxable,
        // 22% VAT and 40% not deductible, the tax is 220, of which 88 is not deductible and 132
        // is. Kind 9 takes 132, kind 10 takes 1088, and kinds 7 and 8 take 544 each, so 9 with 10,
        // or 9 with 7 and 8, add up to 1220.
        case 10: {
            const DatiIvaCausale& dati = datiIva();
            if (!dati.Trovato)
                break;
            const double imposta = Arrotonda(imponibile * dati.Aliquota / 100, 2);
            const double indetraibile = imposta / 100 * dati.PercIndetraibilita;
            const double detraibile = (100 - dati.PercIndetraibilita) * imposta / 100;
            riga.ImportoTotale = tipo == 9 ? detraibile
                : tipo == 10               ? imponibile + indetraibile
                                           : imponibile / 2 + indetraibile / 2;
            break;
        }
        default: break; // kind 1: the account without an amount
        }
    }

    if (cliForPendente)
        scriviCliFor();
}

void TDataModuleContabF::AggiungiMovimentiCausale(
    TMovimenti& movimenti, const TCausale& causale, double totale, double imponibile, double terzoImporto)
{
    // The third amount goes to one line only, the first slot of kind 1, and to none when the
    // causal moves a counterpart. Further slots of kind 1 get a line without an amount.
    bool terzoUsato = causale.MovimentaCPartita != 0;
    for (const TContoCausale& slot : causale.Conti) {
        if (slot.Conto.isEmpty() && slot.TipoImporto < 1)
            continue;
        if (slot.TipoImporto != 1 && slot.TipoImporto != 3 && slot.TipoImporto != 6)
            continue;
        AggiungiMovimento(movimenti);
        TPNotaMov& riga = movimenti.last();
        // The account is copied as the causal stores it, without passing through DecodificaConto,
        // so the description stays blank.
        riga.Conto = slot.Conto;
        riga.DareAvere = slot.Da;
        if (slot.TipoImporto == 3)
            riga.ImportoTotale = imponibile;
        else if (slot.TipoImporto == 6)
            riga.ImportoTotale = totale;
        else if (!terzoUsato) {
            riga.ImportoTotale = terzoImporto;
            terzoUsato = true;
        }
    }
}

void TDataModuleContabF::OttieniMovimentiPNota(const QString& codiceInterno, TMovimenti& movimenti)
{
    movimenti.clear();
    qint64 codice = 0;
    if (codiceInterno.isEmpty() || !CausaliCodiceNumerico(codiceInterno, codice))
        return;

    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    // The left joins keep a line whose account or VAT code no longer has a row; an inner join
    // would drop it and the entry would seem out of balance.
    query.SetSQL({"SELECT", "  A.CONTO,", "  B.CODICE AS CONTO_CODICE,", "  B.DESCRIZIONE AS CONTO_DESCRIZIONE,",
        "  A.DAREAVERE,", "  A.IMPONIBILE,", "  A.CODICEIVA,", "  C.CODICE AS IVA_CODICE,",
        "  C.DESCRIZIONERIDOTTA AS IVA_DESCRIZIONE,", "  C.ALIQUOTA AS IVA_ALIQUOTA,", "  A.IMPOSTA,",
        "  A.IMPORTOTOTALE,", "  A.DESCRIZIONESUPPLEMENTARE", "FROM", "  PNOTAMOV A", "  LEFT JOIN PCONTI B ON",
        "  A.CONTO=B.CODICE", "  LEFT JOIN CODIVA C ON", "  A.CODICEIVA=C.CODICE", "WHERE",
        "  A.CODICEREGISTRAZIONE=:CODICE", "ORDER BY", "  A.NRIGA"});
    query.ParamByName("CODICE").SetInt64(codice);
    for (query.Open(); !query.Eof(); query.Next()) {
        AggiungiMovimento(movimenti);
        TPNotaMov& riga = movimenti.last();
        riga.Conto = query.FieldByName("CONTO").AsString();
        riga.DareAvere = query.FieldByName("DAREAVERE").AsString();
        riga.DescrizioneSupplementare = query.FieldByName("DESCRIZIONESUPPLEMENTARE").AsString();
        // A nonzero VAT code marks a VAT line, with tax and taxable amount; the other lines carry
        // a single total. CalcolaQuadratura relies on the same division.
        if (query.FieldByName("CODICEIVA").AsInteger() != 0) {
            riga.CodiceIva = query.FieldByName("CODICEIVA").AsString();
            // The joined code is null only when the join found no row, which tells a missing VAT
            // code from one with an empty description.
            if (query.FieldByName("IVA_CODICE").IsNull()) {
                riga.DescrizioneIva = "SCONOSCIUTA";
                riga.Aliquota = 0;
            } else {
                riga.DescrizioneIva = query.FieldByName("IVA_DESCRIZIONE").AsString();
                riga.Aliquota = query.FieldByName("IVA_ALIQUOTA").AsFloat();
            }
            riga.Imposta = query.FieldByName("IMPOSTA").AsFloat();
            riga.Imponibile = query.FieldByName("IMPONIBILE").AsFloat();
        } else {
            riga.DescrizioneConto = query.FieldByName("CONTO_CODICE").IsNull()
                ? QStringLiteral("CONTO NON RICONOSCIUTO")
                : query.FieldByName("CONTO_DESCRIZIONE").AsString();
            riga.ImportoTotale = query.FieldByName("IMPORTOTOTALE").AsFloat();
        }
    }
}

void TDataModuleContabF::OttieniSegnoContoCParCausale(const TCausale& causale, QString& segno, QString& conto) const
{
    segno.clear();
    conto.clear();
    // The first matching slot wins; without one, both results stay empty.
    for (const TContoCausale& slot : causale.Conti) {
        if (slot.TipoImporto == 2 || slot.TipoImporto == 4 || slot.TipoImporto == 5) {
            segno = slot.Da;
            conto = slot.Conto;
            return;
        }
    }
}

void TDataModuleContabF::CalcolaQuadratura(const TMovimenti& movimenti, TQuadratura& quadratura) const
{
    quadratura = TQuadratura {};
    for (const TPNotaMov& riga : movimenti) {
        const double segno = CausaliSegno(riga.DareAvere);
        // A VAT line adds taxable amount and tax to TotaleRigheIva, which is informative and does
        // not enter the difference. Its tax enters the balance only if the line names an account
        // to post it to.
        if (!riga.CodiceIva.isEmpty()) {
            quadratura.TotaleRigheIva += segno * (riga.Imponibile + riga.Imposta);
            if (!riga.Conto.isEmpty())
                quadratura.SaldoIva += segno * riga.Imposta;
        } else {
            quadratura.SaldoConti += segno * riga.ImportoTotale;
        }
    }
    // Sums of amounts in binary floating point leave dust below the cent
    // (0.1 + 0.2 - 0.3): the check is made on cents.
    quadratura.Differenza = Arrotonda(quadratura.SaldoConti + quadratura.SaldoIva, 2);
    // The side is the one that must be added to square the entry. Debit 1220, credit 1000 and a
    // VAT credit of 220 give 220 - 220 = 0 and no side; without the VAT line, 220 of debit is left
    // over and the side is "A".
    if (quadratura.Differenza > 0)
        quadratura.Segno = "A";
    else if (quadratura.Differenza < 0)
        quadratura.Segno = "D";
}
