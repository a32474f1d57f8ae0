// The save of a journal entry: the checks in their order, then the lines and
// the header in one commit, then the entry's VAT protocol number.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <cmath>
#include <stdexcept>

#include "accounting/journal/PartitaEdit2.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/FattRa.h"
#include "framework/DecodificaRitardata.h"
#include "framework/PezzoSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_PartitaEdit2.h"

namespace {

// Differences below this are the dust of binary sums, not an amount.
constexpr double Polvere = 1e-9;

// The whole text must convert: "2024" passes, "20a4" fails. An empty text fails as well, so the
// callers test for emptiness first.
bool Intero(const QString& testo)
{
    bool ok = false;
    testo.toLongLong(&ok);
    return ok;
}

// A whole number of the header bound as the number read: the engine would
// read a text by its own rules ("1.000" as 1). The fields a user types are
// checked before.
QVariant InteroONull(const QString& testo)
{
    // A blank field becomes a null, not a zero. A text LeggiInteroDigitato cannot read is handed
    // on trimmed, so it reaches the statement as typed instead of silently turning into a null.
    qint64 valore = 0;
    if (testo.trimmed().isEmpty())
        return {};
    return LeggiInteroDigitato(testo, valore) ? QVariant(valore) : QVariant(testo.trimmed());
}

// LeggiImportoTestata reads an empty text as 0, so emptiness is tested first: a blank amount is
// stored as null, a typed "0" as 0. An unreadable text would become null too, which is why
// Memorizza refuses such texts before it gets here.
QVariant ImportoONull(const QString& testo, ColonnaNumerica colonna = ColonnaImportoDoppio)
{
    double valore = 0;
    if (testo.trimmed().isEmpty() || !TPartitaEdit2Frame::LeggiImportoTestata(testo, valore, colonna))
        return {};
    return valore;
}

} // namespace

// The result is false in every case, so a check can end with `return Rifiuta(...)`. The focus
// moves after the message has been shown, and a control that is not visible is left alone.
bool TPartitaEdit2Frame::Rifiuta(const QString& testo, QWidget* focus)
{
    Dialogs().ShowMessage(MessageKind::Warning, testo);
    if (focus && focus->isVisible())
        focus->setFocus();
    return false;
}

// The checks run in a fixed order and the first refusal ends the save. Some only warn, and two ask
// the user to confirm. Up to step 15 the database is only read, so returning false needs no
// rollback; from SalvaMovimenti on, a database error in the lines or header leaves as an exception
// instead.
bool TPartitaEdit2Frame::Memorizza(const QString& codice, int modo)
{
    // Cleared at every attempt, so a true seen by the form belongs to this save and not to an
    // earlier one.
    StubEliminato = false;
    // 1. What is being typed counts: the open cell is posted and, when the
    // user changed it, left, and the header field in use is left, so that
    // their decodings run first. A cell only stood on keeps its value (a
    // stored tax is not recomputed by a save that touched nothing).
    for (QTableWidget* griglia : {GridMovimenti1, GridMovimenti2}) {
        // An open editor is a child widget of the grid. When the grid itself has the focus there
        // is no editor text to post.
        if (QWidget* editor = QApplication::focusWidget(); editor && editor != griglia && griglia->isAncestorOf(editor))
            griglia->setFocus(); // the cell's editor, losing the focus, posts its text
        // Tested after the editor has posted its text, so that a change made by that posting can
        // be seen here.
        if (cellaModificata_.contains(griglia))
            ColExit(griglia, griglia->currentRow(), griglia->currentColumn());
    }
    // No message here: the refusal of the cell has already warned the user.
    if (CellaRifiutata())
        return false;
    // The checks below read Causale and CausaleEsistente, so a causal typed but not yet left has
    // to be looked up before them. An unchanged or disabled field is not looked up again.
    if (ui->EditCausale->text() != causaleEntrata_ && ui->EditCausale->isEnabled())
        AgganciaCausale(ui->EditCausale->text());
    EsciDaPersona();
    TimerPersona->Completa();
    TimerPagamento->Completa();

    // Read once, after the fields have been left. This same value is checked against the lock and
    // the closing, stored in the header and used as the withholding-tax payment date.
    const QDate dataRegistrazione = StrToDateDef(ui->EditDataRegistrazione->text());
    // 2. The date lock.
    if (Hub->ValoreTabX("AbilitaBloccoData", false) == "1") {
        // The lock applies only when the limit parses as a date. The limit day itself is locked:
        // with a limit of 31/03, an entry of 31/03 is refused and one of 01/04 goes on.
        QDate blocco;
        if (TryStrToDate(Hub->ValoreTabX("DataLimiteBlocco", false).trimmed(), blocco) && dataRegistrazione <= blocco)
            return Rifiuta("Attenzione: la registrazione presenta una data precedente alla data blocco "
                + blocco.toString("dd/MM/yyyy"));
    }
    // 3. The last closing.
    const QDate chiusura = Modulo->DataUltimaChiusura();
    // The closing day is included, as with the lock. Without a valid closing date the check is
    // skipped.
    if (chiusura.isValid() && dataRegistrazione <= chiusura)
        return Rifiuta("Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura "
            + chiusura.toString("dd/MM/yyyy"));
    // 4. The causal.
    if (ui->EditCausale->text().trimmed().isEmpty())
        return Rifiuta("Attenzione: causale non definita", ui->EditCausale);
    if (!CausaleEsistente)
        return Rifiuta("Attenzione: la causale impostata non esiste", ui->EditCausale);
    // 5. The VAT-settlement period.
    const QString anno = ui->EditAnnoCompLiqIva->text().trimmed();
    // The year is optional, but once given it needs four characters: "24" is refused, "2024"
    // passes.
    if (!anno.isEmpty() && (anno.length() != 4 || !Intero(anno)))
        return Rifiuta("Attenzione: specificare un anno di competenza valido per la liquidazione IVA", ui->EditAnnoCompLiqIva);
    const QString mese = ui->EditMeseCompLiqIva->text().trimmed();
    // Two characters are required, so March has to be typed "03"; "3" is refused.
    if (!mese.isEmpty() && (mese.length() != 2 || !Intero(mese)))
        return Rifiuta("Attenzione: specificare un mese di competenza valido per la liquidazione IVA", ui->EditMeseCompLiqIva);
    // 6. The amount.
    double importo = 0;
    const QString testoImporto = ui->EditImporto->text().trimmed();
    // An empty amount passes this reading as 0. The next two checks tell a missing amount from a
    // typed zero, and apply only when the causal demands an amount.
    if (!LeggiImportoTestata(testoImporto, importo))
        return Rifiuta("Attenzione: non è stato impostato un valore numerico valido per importo", ui->EditImporto);
    if (Causale.ControlloImporti && testoImporto.isEmpty())
        return Rifiuta("Attenzione: è necessario impostare un importo", ui->EditImporto);
    if (Causale.ControlloImporti && importo == 0)
        return Rifiuta("Attenzione: è necessario impostare un importo non nullo", ui->EditImporto);
    // The taxable amount and the exchange rate are stored as typed: a text
    // that is no number is refused, never stored as none.
    double numero = 0;
    // An empty field is accepted here. The value read into numero serves the check alone; the
    // header reads the edit again through ImportoONull.
    if (!LeggiImportoTestata(ui->EditImponibile->text(), numero))
        return Rifiuta("Inserire un imponibile valido", ui->EditImponibile);
    // A currency is worth something: a rate below zero is no rate.
    if (!LeggiImportoTestata(ui->EditCambio->text(), numero, ColonnaCambio) || numero < 0)
        return Rifiuta("Attenzione: impostare un cambio valido", ui->EditCambio);
    int pagamento = 0;
    // Only the readability of the text matters here: pagamento is not used afterwards, and the
    // header binds the field through InteroONull.
    if (!ui->EditPagamento->text().trimmed().isEmpty() && !LeggiInteroDigitato(ui->EditPagamento->text(), pagamento))
        return Rifiuta(NumeroNonValido("Pagamento"), ui->EditPagamento);
    // 7. The subject.
    const bool persona = Causale.CliFor == 0 || Causale.CliFor == 1;
    const QString codicePersona = ui->EditPersona->text();
    bool fornitoreConRitenuta = false;
    // With any other CliFor the entry has no subject: the look-up is skipped and both subject
    // columns of the header receive an empty text.
    if (persona) {
        const bool cliente = TipoPersona == 0;
        if (codicePersona.isEmpty())
            return Rifiuta(cliente ? "Attenzione: è necessario impostare un cliente" : "Attenzione: è necessario impostare un fornitore",
                ui->EditPersona);
        if (PersonaTroppoLunga())
            return Rifiuta(QString("Attenzione: il codice %1 impostato è troppo lungo (max %2 car.)")
                               .arg(cliente ? "cliente" : "fornitore")
                               .arg(LarghezzaCodicePersona()),
                ui->EditPersona);
        // Without the third argument LeggiRiga reads on a private transaction, so the look-up
        // stays out of the main one that the save will commit.
        const QVariantList riga = LeggiRiga(
            {cliente ? "SELECT CODICE FROM CLIENTI WHERE CODICE=:CODICE" : "SELECT CODICE, ESISTERITENUTAACC FROM FORNITO WHERE CODICE=:CODICE"},
            {{"CODICE", codicePersona}});
        if (riga.isEmpty())
            return Rifiuta(cliente ? "Attenzione: il cliente impostato non esiste" : "Attenzione: il fornitore impostato non esiste",
                ui->EditPersona);
        // Only the supplier query selects a second column, so the flag is read for suppliers
        // alone. It is used again at step 15.
        fornitoreConRitenuta = !cliente && riga.value(1).toString().trimmed() == "1";
    }
    // 8. The document date.
    QDate dataDocumento;
    const QString testoDataDoc = ui->EditDataDoc->text().trimmed();
    // When the causal asks for no document date, whatever the field holds is ignored.
    // dataDocumento then stays invalid, which skips the duplicate check and the withholding-tax
    // notice and stores a null.
    if (Causale.DataDocumento && !testoDataDoc.isEmpty()) {
        dataDocumento = ui->EditDataDoc->Data();
        if (!dataDocumento.isValid())
            return Rifiuta("Attenzione: è stata impostata una data documento non valida", ui->EditDataDoc);
        // Only a notice: the save goes on after it.
        if (dataRegistrazione < dataDocumento)
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la data registrazione è antecedente alla data documento");
    }
    // 9. The same purchase invoice registered twice.
    const QString tipoRegistro = ui->EditTipoRegIva->text().trimmed();
    const QString numeroRegistro = ui->EditNRegIva->text().trimmed();
    const QString numeroDocumento = ui->EditNDoc->text();
    // The check looks in this register and no other, past this entry alone.
    int registro = 0;
    // Stays 0 when codice is blank; otherwise it carries the entry's own number, so that editing a
    // saved invoice does not report it as its own duplicate.
    qint64 codiceInterno = 0;
    if (!numeroRegistro.isEmpty() && !LeggiInteroDigitato(numeroRegistro, registro))
        return Rifiuta(NumeroNonValido("Reg. Iva"), ui->EditNRegIva);
    if (!codice.trimmed().isEmpty() && !LeggiInteroDigitato(codice, codiceInterno))
        return Rifiuta(NumeroNonValido(ui->LabelCodiceInterno->text()), EditCodiceInterno);
    // The search needs every part of the key: register type and number, document date and number,
    // and a supplier. If one is missing, no duplicate is looked for.
    if (!tipoRegistro.isEmpty() && !numeroRegistro.isEmpty() && dataDocumento.isValid() && !numeroDocumento.isEmpty()
        && Causale.CliFor == 1 && !codicePersona.isEmpty()) {
        const QVariantList tipo = LeggiRiga({"SELECT TIPOIVA FROM TIPOREG WHERE CODICE=:TIPO"}, {{"TIPO", tipoRegistro}});
        if (!tipo.isEmpty() && tipo[0].toString().trimmed() == "C") {
            const QVariantList doppia = LeggiRiga(
                {"SELECT DATAREGISTRAZIONE, NREGISTRAZIONE FROM PNOTA WHERE NDOCUMENTO=:NDOC AND DATADOCUMENTO=:DATADOC",
                    "AND TIPOREGISTROIVA=:TIPO AND NREGISTROIVA=:NUMERO AND CODICEFORNITORE=:FORNITORE AND CODICEINTERNO<>:CODICE"},
                {{"NDOC", ApiceInAccento(numeroDocumento)}, {"DATADOC", dataDocumento}, {"TIPO", tipoRegistro},
                    {"NUMERO", registro}, {"FORNITORE", codicePersona}, {"CODICE", codiceInterno}});
            // Only the first match is shown, with its registration number and date. Confirming
            // lets the save continue.
            if (!doppia.isEmpty()
                && !Dialogs().Confirm("Attenzione: probabile inserimento doppio di una fattura. Proseguire lo stesso?\r\r"
                    "(Vedi registrazione n° " + doppia[1].toString() + " del " + doppia[0].toDate().toString("dd/MM/yyyy") + ")"))
                return false;
        }
    }
    // 10. Accounts and sides of every row.
    bool contiImpropri = false, segniImpropri = false;
    // Both grids are scanned to the end before anything is asked, so several bad rows lead to one
    // question or one refusal.
    for (QTableWidget* griglia : {GridMovimenti1, GridMovimenti2}) {
        const int colonnaConto = griglia == GridMovimenti1 ? M1Conto : M2Conto;
        const int colonnaSegno = griglia == GridMovimenti1 ? M1DareAvere : M2DareAvere;
        for (int riga = 0; riga < griglia->rowCount(); ++riga) {
            // A local copy: whatever DecodificaConto does to it does not reach the cell. An empty
            // account is not judged here but in step 11.
            QString conto = Cella(griglia, riga, colonnaConto), descrizione;
            if (!conto.isEmpty() && !Modulo->DecodificaConto(conto, descrizione))
                contiImpropri = true;
            const QString segno = Cella(griglia, riga, colonnaSegno);
            // The capital letter is written into the cell itself, because the lines are collected
            // from the grids afterwards, here and again in SalvaMovimenti. The change stays on
            // screen even if a later check refuses the save.
            if (segno == "a" || segno == "d")
                ScriviCella(griglia, riga, colonnaSegno, segno.toUpper());
            else if (!segno.isEmpty() && segno != "A" && segno != "D")
                segniImpropri = true;
        }
    }
    // An account that cannot be decoded may be kept if the user insists; a side other than A or D
    // may not, since it is refused below without a question.
    if (contiImpropri
        && !Dialogs().Confirm("Attenzione: rilevati conti impropri nella registrazione, questo potrebbe portare ad irregolarità "
                              "nella stampa bilancio. Memorizzare ugualmente?"))
        return false;
    if (segniImpropri)
        return Rifiuta("Attenzione: rilevati segni impropri nella registrazione");
    // 11. The lines one by one. A VAT-section row without a VAT code would be
    // stored as an account line of no amount: its taxable and tax, shown on
    // screen, would be lost. It is refused on its row instead.
    for (int riga = 0; riga < GridMovimenti2->rowCount(); ++riga) {
        // An empty or non-numeric code converts to 0 and counts as no code. A row with no code but
        // a taxable of 100 and a tax of 22 is refused; one with both amounts at zero goes on to
        // the line checks.
        if (Cella(GridMovimenti2, riga, M2CodiceIva).toInt() > 0
            || (Numero(GridMovimenti2, riga, M2Imponibile) == 0 && Numero(GridMovimenti2, riga, M2Imposta) == 0))
            continue;
        // Rows count from 0 in the grid and from 1 in the message. The cell is selected after the
        // message, so the user lands on the missing code.
        Rifiuta(QString("Attenzione: manca il codice IVA nella riga %1 dei movimenti (sezione IVA)").arg(riga + 1), GridMovimenti2);
        GridMovimenti2->setCurrentCell(riga, M2CodiceIva);
        return false;
    }
    TMovimenti movimenti;
    // Collected after the sides were capitalised. The same list serves the line checks and the
    // squaring.
    OttieniMovimentiDaGriglie(movimenti);
    bool contoErario = false, mancaContoIva = false, contoImpostaNulla = false;
    for (const TPNotaMov& movimento : movimenti) {
        // The empty tests keep an unset tax account from matching a line that has no account.
        if (!movimento.Conto.isEmpty()
            && ((!ContoErarioIVAAcq.isEmpty() && movimento.Conto == ContoErarioIVAAcq)
                || (!ContoErarioIVAVen.isEmpty() && movimento.Conto == ContoErarioIVAVen)))
            contoErario = true;
        // A positive VAT code makes a VAT line, which needs a side but may lack an account: that
        // only raises a notice. An account line needs both account and side.
        const bool iva = movimento.CodiceIva.toInt() > 0;
        if (iva) {
            if (movimento.DareAvere.isEmpty())
                return Rifiuta("Attenzione: manca un segno nei movimenti (sezione IVA)");
            if (movimento.Conto.isEmpty() && movimento.Imposta != 0)
                mancaContoIva = true;
            if (!movimento.Conto.isEmpty() && movimento.Imposta == 0)
                contoImpostaNulla = true;
        } else if (!movimento.Conto.isEmpty()) {
            if (movimento.DareAvere.isEmpty())
                return Rifiuta("Attenzione: manca un segno nei movimenti");
        } else {
            return Rifiuta("Attenzione: manca un conto nei movimenti");
        }
    }
    // 12. Notices.
    if (contoImpostaNulla)
        Dialogs().ShowMessage(MessageKind::Warning, "Avviso: è stato inserito un conto con importo nullo (sezione IVA)");
    // Decided after the loop, because a line on one of the two tax accounts may stand anywhere in
    // the list, and its presence makes this notice needless.
    if (mancaContoIva && !contoErario)
        Dialogs().ShowMessage(MessageKind::Warning, "Avviso: potrebbe mancare un conto nei movimenti (sezione IVA)");
    // 13. The squaring, on the amounts as typed (the shown difference is in
    // cents): a thousandth is tolerated, anything above is not.
    TQuadratura quadratura;
    Modulo->CalcolaQuadratura(movimenti, quadratura);
    // The two balances have to cancel out: 122 on the accounts and -122 on the VAT side give 0.
    // Polvere lets a difference of exactly one thousandth pass even when binary arithmetic puts it
    // slightly above 0.001; 0.002 is refused.
    if (std::fabs(quadratura.SaldoConti + quadratura.SaldoIva) > 0.001 + Polvere)
        return Rifiuta("Attenzione: quadratura non nulla");
    // 14. The VAT section against the amount.
    if (!Causale.TipoRegistroIva.isEmpty() && Causale.TipoRegistroIva != "0" && !Causale.IvaAutomazioni.isEmpty()
        && std::fabs(std::fabs(quadratura.TotaleRigheIva) - std::fabs(importo)) > 0.001 + Polvere)
        return Rifiuta("Attenzione: gli importi movimentati nella sezione IVA non quadrano con l'importo della registrazione");
    // 15. The withholding-tax invoice the payment will need.
    if (!Causale.TipoRegistroIva.isEmpty() && Causale.TipoRegistroIva != "0" && fornitoreConRitenuta && dataDocumento.isValid()
        && !numeroDocumento.isEmpty() && !TRitenuteAcconto(*Modulo).EsisteFattura(numeroDocumento, codicePersona, dataDocumento))
        Dialogs().ShowMessage(MessageKind::Warning, "Avvertimento: Deve essere generata la scadenza della ritenuta d'acconto");

    // 16 and 17. Lines and header in one commit.
    SalvaMovimenti(codice);
    // The lines are already rewritten at this point but not committed. The header goes through the
    // same transaction, so both are kept or both undone.
    PezzoSet testata;
    testata.Valore("DATAREGISTRAZIONE", dataRegistrazione);
    testata.Valore("NREGISTRAZIONE", InteroONull(ui->EditNRegistrazione->text()));
    // Any text other than PRECEDENTE is stored as C.
    testata.Valore("ESERCIZIO", ui->EditEsercizio->text() == "PRECEDENTE" ? "P" : "C");
    testata.Valore("CAUSALE", InteroONull(ui->EditCausale->text()));
    // This column receives the first 30 characters; the full text goes to NOTE below.
    testata.TestoLibero("DESCRIZIONESUPPLEMENTARE", ui->EditDescrSuppl->text().left(30));
    testata.TestoLibero("NDOCUMENTO", numeroDocumento);
    testata.Valore("DATADOCUMENTO", dataDocumento.isValid() ? QVariant(dataDocumento) : QVariant());
    testata.Testo("TIPOREGISTROIVA", tipoRegistro);
    testata.Valore("NREGISTROIVA", InteroONull(numeroRegistro));
    testata.Valore("NPROTOCOLLO", InteroONull(ui->EditNProtocollo->text()));
    // CliFor decides which of the two columns gets the code. The other is written empty, so a
    // subject left from a former causal of the other kind does not survive.
    testata.Testo("CODICECLIENTE", Causale.CliFor == 0 ? codicePersona : QString());
    testata.Testo("CODICEFORNITORE", Causale.CliFor == 1 ? codicePersona : QString());
    testata.Valore("IMPORTO", ImportoONull(testoImporto));
    testata.Valore("IMPONIBILE", ImportoONull(ui->EditImponibile->text()));
    // The currency's code is taken from ComboCodDivisa at the position chosen in ComboDivisa, so
    // the two lists must keep the same order. The first item, or no selection, stores a null.
    const int divisa = ui->ComboDivisa->currentIndex();
    testata.Valore("DIVISA", divisa > 0 ? InteroONull(ui->ComboCodDivisa->itemText(divisa)) : QVariant());
    // Read with the rate's own column, as in the check above, so that both apply the same rules.
    testata.Valore("CAMBIO", ImportoONull(ui->EditCambio->text(), ColonnaCambio));
    testata.Valore("PAGAMENTO", InteroONull(ui->EditPagamento->text()));
    testata.Testo("ANNOCOMPLIQIVA", anno.isEmpty() ? QString() : QString("%1").arg(anno.toInt(), 4, 10, QChar('0')));
    // The padding keeps the leading zero that the number conversion drops: "03" becomes 3 and is
    // written as "03" again.
    testata.Testo("MESECOMPLIQIVA", mese.isEmpty() ? QString() : QString("%1").arg(mese.toInt(), 2, 10, QChar('0')));
    // Note holds the full text when there is one; if it is empty, the text of the edit is used
    // whole.
    testata.TestoLibero("NOTE", Note.isEmpty() ? ui->EditDescrSuppl->text() : Note);
    Query aggiorna(&Hub->IBDatabase1, &Hub->IBTransaction1);
    try {
        AggiornaRecord(aggiorna, "PNOTA", "CODICEINTERNO", codice.toLongLong(), testata);
        // Makes lines and header permanent together. The retaining form keeps the transaction
        // open, and the steps below go on using it.
        Hub->IBTransaction1.CommitRetaining();
    } catch (const DbError& errore) {
        // The failed statement is saved before the rollback and before another query runs.
        SalvaSqlErrato("Errore.sql", aggiorna);
        // Undoes the new header and also the lines SalvaMovimenti deleted and inserted, so the
        // entry has its former lines again.
        if (Hub->IBTransaction1.Active())
            Hub->IBTransaction1.RollbackRetaining();
        QString testo = "Errore interno durante il salvataggio dei dati:\r" + errore.Message();
        if (modo == 1) {
            // The new entry is not kept half-written: its stub goes too, and
            // the form leaves the insertion it can no longer save.
            try {
                // The rollback does not take away a stub row that was committed earlier, so it is
                // deleted by a statement of its own with its own commit.
                Query elimina(&Hub->IBDatabase1, &Hub->IBTransaction1);
                elimina.SetSQL(QStringList {"DELETE FROM PNOTA WHERE CODICEINTERNO=:CODICE"});
                elimina.ParamByName("CODICE").SetInt64(codice.toLongLong());
                elimina.ExecQuery();
                Hub->IBTransaction1.CommitRetaining();
                // Set only once the deletion is committed; if the deletion fails the flag stays
                // false.
                StubEliminato = true;
            } catch (const DbError& annullamento) {
                // Replaces the first error text: the user now needs the number of the row that was
                // left behind.
                testo = "Errore interno durante l'annullamento:\r" + annullamento.Message() + "\r\r"
                    + "Cancellare manualmente il record con CODICEINTERNO " + codice;
            }
        }
        // Thrown for new and edited entries alike, so nothing below runs for an entry that was not
        // stored.
        throw std::runtime_error(testo.toStdString());
    }
    // The withholding-tax invoice this payment settles: its payment date
    // goes with the saved entry, never before.
    if (!FatturaRitenutaDaPagare.isEmpty()) {
        try {
            // The entry is already committed, so an error here is shown without undoing it and the
            // save still succeeds. The member is cleared only after success; after a failure it
            // keeps the invoice for a later save.
            TRitenuteAcconto(*Modulo).ImpostaDataPagamento(FatturaRitenutaDaPagare, Hub->IBTransaction1, dataRegistrazione);
            FatturaRitenutaDaPagare.clear();
        } catch (const std::exception& errore) {
            Dialogs().ShowMessage(MessageKind::Error,
                "Errore durante l'aggiornamento della scadenza ritenuta d'acconto:\r" + QString::fromStdString(errore.what()));
        }
    }
        // 18. The protocol number, drawn only once the entry is stored.
    if (ui->EditNProtocollo->text().trimmed().isEmpty() && !tipoRegistro.isEmpty()) {
        const int32_t protocollo = Modulo->AssegnaNProtocolloPNota(codice, Causale.NumeroProtocollo, Hub->IBTransaction1);
        // Showing the number also fills the field, so the next save finds it there, draws no
        // second one and stores it with the header.
        ui->EditNProtocollo->setText(QString::number(protocollo));
    }
    return true;
}

// Replaces all the lines: the old ones are deleted and the grids' rows inserted anew. The caller
// must commit; until then a rollback brings the old lines back.
bool TPartitaEdit2Frame::SalvaMovimenti(const QString& codice)
{
    Query query(&Hub->IBDatabase1, &Hub->IBTransaction1);
    // Builds the exception and leaves the throw to the catch blocks. Its rollback covers
    // everything pending on the main transaction, not just the lines.
    const auto fallito = [&](const QString& testo, const DbError& errore) {
        SalvaSqlErrato("Errore.sql", query);
        if (Hub->IBTransaction1.Active())
            Hub->IBTransaction1.RollbackRetaining();
        return std::runtime_error((testo + "\r" + errore.Message()).toStdString());
    };
    try {
        // Deleting first also restarts the numbering: the insert takes the highest NRIGA plus one,
        // and with no rows left COALESCE turns the null into 0.
        query.SetSQL(QStringList {"DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=:CODICE"});
        query.ParamByName("CODICE").SetInt64(codice.toLongLong());
        query.ExecQuery();
    } catch (const DbError& errore) {
        throw fallito("Errore interno durante l'azzeramento dei movimenti:", errore);
    }
    TMovimenti movimenti;
    OttieniMovimentiDaGriglie(movimenti);
    try {
        // Each insert sees the ones before it in the same transaction, so the lines are numbered
        // 1, 2, 3 in the order of the list.
        query.SetSQL({"INSERT INTO PNOTAMOV(CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,",
            "IMPORTOTOTALE, DESCRIZIONESUPPLEMENTARE) VALUES(:CODICE, (SELECT COALESCE(MAX(NRIGA),0)+1 FROM PNOTAMOV",
            "WHERE CODICEREGISTRAZIONE=:CODICE), :CONTO, :DAREAVERE, :IMPONIBILE, :CODICEIVA, :IMPOSTA, :IMPORTOTOTALE,",
            ":DESCRIZIONESUPPLEMENTARE)"});
        // Account lines come first: the collected lines are in that order.
        for (const TPNotaMov& movimento : movimenti) {
            // A line fills one set of amounts. A VAT line of 100 plus 22 stores IMPONIBILE 100,
            // IMPOSTA 22 and IMPORTOTOTALE 0; an account line of 122 stores IMPORTOTOTALE 122 and
            // zeros in the VAT columns, code included.
            const bool iva = movimento.CodiceIva.toInt() > 0;
            query.ParamByName("CODICE").SetInt64(codice.toLongLong());
            // Empty texts go in as nulls, here as for the side and the description.
            query.ParamByName("CONTO").SetValue(movimento.Conto.isEmpty() ? QVariant() : QVariant(movimento.Conto));
            query.ParamByName("DAREAVERE").SetValue(movimento.DareAvere.isEmpty() ? QVariant() : QVariant(movimento.DareAvere));
            query.ParamByName("IMPONIBILE").SetFloat(iva ? movimento.Imponibile : 0);
            query.ParamByName("CODICEIVA").SetInteger(iva ? movimento.CodiceIva.toInt() : 0);
            query.ParamByName("IMPOSTA").SetFloat(iva ? movimento.Imposta : 0);
            query.ParamByName("IMPORTOTOTALE").SetFloat(iva ? 0 : movimento.ImportoTotale);
            query.ParamByName("DESCRIZIONESUPPLEMENTARE")
                .SetValue(movimento.DescrizioneSupplementare.isEmpty() ? QVariant() : QVariant(movimento.DescrizioneSupplementare));
            query.ExecQuery();
        }
    } catch (const DbError& errore) {
        throw fallito("Errore interno durante il salvataggio dei movimenti:", errore);
    }
    // Both grids return to their first row and keep the current column, or take column 0 when
    // there was none. The grid's signals are blocked during the move, so handlers connected to
    // them do not take it for the user's.
    for (QTableWidget* griglia : {GridMovimenti1, GridMovimenti2})
        if (const QSignalBlocker blocco(griglia); griglia->rowCount() > 0)
            griglia->setCurrentCell(0, griglia->currentColumn() < 0 ? 0 : griglia->currentColumn());
    // Failures leave as exceptions, so true is the only value returned.
    return true;
}
