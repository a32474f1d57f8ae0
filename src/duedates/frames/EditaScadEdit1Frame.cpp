/*
 * Fills a read-only view from the current row of a session list. MostraRecord copies the row into
 * the fields; the descriptions behind the codes follow later, from timer handlers that read the
 * code back out of its field. The form has to set the public members first and then call
 * Inizializza, which adapts captions and buttons to customers or suppliers and to history mode. In
 * history mode a further handler reads the live instalment, so that its present state can be
 * compared with the stored row.
 */
#include "duedates/frames/EditaScadEdit1Frame.h"

#include "duedates/frames/ScadenzeControlli.h"
#include "duedates/session/IntScadSQL.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"

// Each delayed lookup is set up by handing Ritarda its timer, the code field, the labels that
// depend on it and the handler to run.
TEditaScadEdit1Frame::TEditaScadEdit1Frame(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    for (QGroupBox* gruppo : { RadioTipoDocumento, RadioPagato })
        RadioSolaLettura(*gruppo);
    for (QCheckBox* check : { CheckEmessaRichiestaPagamento, CheckRaggruppato, CheckContabilizzato, CheckContabInsoluto,
             CheckContabPagIns })
        CheckSolaLettura(*check);
    MemoNote->setReadOnly(true);
    MemoNote->setMaximumHeight(fontMetrics().height() * 5);
    MemoDescrizioneBanca->setReadOnly(true);
    Ritarda(TimerPersona, EditCodicePersona, { StaticRagSoc, StaticIndirizzo, StaticCitta }, [this] { TimerPersonaTimer(); });
    Ritarda(TimerPagamento, EditPagamento, { StaticPagamento }, [this] { TimerPagamentoTimer(); });
    Ritarda(TimerNsBanca, EditNsBanca, { StaticNsBanca }, [this] { TimerNsBancaTimer(); });
    // No labels are passed here, because TimerCodiceTimer clears its own state labels before it
    // looks anything up.
    Ritarda(TimerCodice, EditCodice, {}, [this] { TimerCodiceTimer(); });
    // The payment type is decoded from lists already in memory, so it needs no timer and follows
    // the text at once.
    connect(EditTipoPagamento, &QLineEdit::textChanged, this, &TEditaScadEdit1Frame::EditTipoPagamentoChange);
}

// Reads Hub, Tipo and Storico, so they must be set before the call. The payment type lists loaded
// here also have to be in place before a row is shown, or its type would have no description.
void TEditaScadEdit1Frame::Inizializza()
{
    CaricaTipiPagamento(Hub->IBDatabase1, codiciTipoPagamento_, descrizioniTipoPagamento_);
    const bool clienti = Tipo == ScadenzeClienti;
    LabelCodicePersona->setText(clienti ? "Cod. Cliente" : "Cod. Fornitore");
    for (QPushButton* pulsante : { ButtonSegnaInsoluto, ButtonContabilizzaInsoluto, ButtonSegnaPagInsoluto, ButtonContabPagInsoluto })
        pulsante->setVisible(clienti);
    LabelIDGiroEffettoBanca->setVisible(clienti);
    EditIDGiroEffettoBanca->setVisible(clienti);
    ButtonGiroEffettiBanca->setVisible(clienti);
    ButtonContabilizzaDistinta->setVisible(Storico);
    PanelStatusCorrente->setVisible(Storico);
    // A history row cannot be changed from here, so the commands that edit it are switched off
    // once; AbilitaControlli leaves them alone in this mode.
    if (Storico)
        for (QPushButton* pulsante : { ButtonEdit, ButtonEditaBanche, ButtonRaggruppa, ButtonRagruppaTutto, ButtonSegnaInsoluto,
                 ButtonContabilizzaInsoluto, ButtonSegnaViduRozata, ButtonSegnaPagInsoluto, ButtonContabPagInsoluto,
                 ButtonProponiNsBanca })
            pulsante->setEnabled(false);
    AbilitaCodPersAlternativo = Hub->ValoreTabX("AbilitaCodPersAlternativo", false) == "1";
}

void TEditaScadEdit1Frame::AbilitaControlli(bool abilita)
{
    // Skipped for history, as AbilitaControlli(true) would otherwise switch on again the buttons
    // that Inizializza has disabled.
    if (!Storico) {
        for (QPushButton* pulsante : { ButtonEdit, ButtonRaggruppa, ButtonTuttoRichiesta, ButtonTuttoPagato,
                 ButtonContabilizzaPagato, ButtonSegnaInsoluto, ButtonContabilizzaInsoluto, ButtonSegnaViduRozata,
                 ButtonSegnaPagInsoluto, ButtonContabPagInsoluto })
            pulsante->setEnabled(abilita);
        if (Tipo == ScadenzeClienti)
            ButtonGiroEffettiBanca->setEnabled(abilita);
    }
    ButtonContabilizzaDistinta->setEnabled(abilita);
    ButtonChiudi->setEnabled(abilita);
}

void TEditaScadEdit1Frame::SettaTotScadenze()
{
    // With no list, or a closed one, the total is 0, and the mask still prints that as a digit
    // instead of a blank.
    const int totale = Sorgente && Sorgente->Active() ? Sorgente->ContaRecord() : 0;
    LabelTotScad->setText("Tot. Scad.: " + FormatFloat("###,##0", totale));
}

void TEditaScadEdit1Frame::ImpostaCaptionContabilizza(bool emissione)
{
    // Alt+C is "&Chiudi"'s: the posting has a key of its own.
    ButtonContabilizzaPagato->setText(emissione ? "Contab.&tutto emesso" : "Contab.&tutto il pag.");
}

void TEditaScadEdit1Frame::MostraRecord()
{
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    // Without a current row every column reads as empty text, so the same assignments that show a
    // row also blank the view.
    const auto testo = [&](const char* colonna) { return riga ? Sorgente->FieldText(colonna) : QString(); };
    const struct {
        QLineEdit* edit;
        const char* colonna;
    } campi[] = {
        { EditDataDocumento, "DATADOCUMENTO" }, { EditNDocumento, "NUMERODOCUMENTO" },
        { EditLineaDocumento, "LINEADOCUMENTO" }, { EditIDDocumento, "IDDOCUMENTO" }, { EditCodice, "CODICEINTERNO" },
        { EditCodicePersona, "CODICEPERSONA" }, { EditDataScadenza, "DATASCADENZA" }, { EditNRata, "NUMERORATA" },
        { EditTotRate, "TOTALERATE" }, { EditImportoRata, "IMPORTORATA" }, { EditImportoDoc, "IMPORTODOCUMENTO" },
        { EditCodiceBanca, "CODICEBANCAAPPOGGIO" }, { MemoDescrizioneBanca, "DESCRIZIONEBANCA" },
        { EditABI, "CODICEBANCAABI" }, { EditCAB, "CODICESPORTELLOCAB" }, { EditCIN, "CIN" },
        { EditContoCorrente, "NCONTOCORRENTE" }, { EditIBAN, "CODICEIBAN" }, { EditPagamento, "CODICEPAGAMENTO" },
        { EditTipoPagamento, "TIPOPAGAMENTO" }, { EditNsBanca, "CODICENSBANCA" },
        { EditCodiceIntRaggrupp, "CODICEINTRAGGRUPP" }, { EditIDContabilizzato, "ID_CONTABILIZZATO" },
        { EditIDContabInsoluto, "ID_CONTABILIZZATO_INS" }, { EditIDContabPagIns, "ID_CONTABILIZZATO_PAGINS" },
    };
    for (const auto& campo : campi)
        campo.edit->setText(testo(campo.colonna));
    const struct {
        QLineEdit* edit;
        const char* colonna;
    } importi[] = { { EditImportoRata, "IMPORTORATA" }, { EditImportoDoc, "IMPORTODOCUMENTO" } };
    // The amounts get a second pass to replace the raw text with the session's format. A nonempty
    // text proves that there is a current row, so Sorgente can be read here; a NULL amount stays
    // blank.
    for (const auto& importo : importi)
        if (!importo.edit->text().isEmpty())
            importo.edit->setText(ImportoSessione(Sorgente->FieldValue(importo.colonna).toDouble()));
    // Supplier sessions have no giro of bills.
    EditIDGiroEffettoBanca->setText(Tipo == ScadenzeClienti ? testo("ID_GIRO_EFFETTO_A_BANCA") : QString());
    MemoNote->setPlainText(testo("NOTE"));
    // Without a row the index is -1; with a row whose column is empty, toInt gives 0.
    ImpostaIndiceRadio(*RadioTipoDocumento, riga ? testo("TIPODOC").toInt() : -1);
    ImpostaIndiceRadio(*RadioPagato, riga ? testo("PAGATO").toInt() : -1);
    CheckEmessaRichiestaPagamento->setChecked(testo("EMESSARICHIESTAPAGAMENTO") == "1");
    CheckRaggruppato->setChecked(testo("RAGGRUPPATO") == "1");
    CheckContabilizzato->setChecked(testo("CONTABILIZZATO") == "1");
    CheckContabInsoluto->setChecked(testo("CONTABILIZZATO_INS") == "1");
    CheckContabPagIns->setChecked(testo("CONTABILIZZATO_PAGINS") == "1");
}

void TEditaScadEdit1Frame::EditTipoPagamentoChange()
{
    // The two lists run in parallel: a code found at position 2 takes the description at position
    // 2. An unknown code gives -1 and leaves the label blank.
    const qsizetype indice = codiciTipoPagamento_.indexOf(EditTipoPagamento->text());
    StaticTipoPagamento->setText(
        EditTipoPagamento->text().isEmpty() || indice < 0 ? QString() : descrizioniTipoPagamento_.value(indice));
}

void TEditaScadEdit1Frame::TimerPersonaTimer()
{
    // A QTimer repeats by default; stopping it first keeps the same code from being looked up
    // again.
    TimerPersona.stop();
    QStringList dati;
    // An unsuccessful lookup writes nothing, and dati is indexed after success alone. Entries 0, 3
    // and 4 are the ones shown.
    if (!DecodificaPersona(*Modulo, Tipo, EditCodicePersona->text(), dati))
        return;
    StaticRagSoc->setText(dati[0]);
    StaticIndirizzo->setText(dati[3]);
    StaticCitta->setText(dati[4]);
}

void TEditaScadEdit1Frame::TimerPagamentoTimer()
{
    TimerPagamento.stop();
    StaticPagamento->setText(DescrizionePagamento(*Modulo, EditPagamento->text()));
}

void TEditaScadEdit1Frame::TimerNsBancaTimer()
{
    TimerNsBanca.stop();
    StaticNsBanca->setText(DescrizioneBanca(*Modulo, EditNsBanca->text()));
}

void TEditaScadEdit1Frame::TimerCodiceTimer()
{
    TimerCodice.stop();
    if (!Storico)
        return;
    // Cleared before any early return, so that the states of the row shown before cannot be taken
    // for those of this one.
    for (QLabel* valore : { StatoEmessa, StatoPagato, StatoContabilizzato, StatoGiro })
        valore->clear();
    const QString codice = EditCodice->text();
    if (codice.isEmpty())
        return;
    const bool clienti = Tipo == ScadenzeClienti;
    // The live row is read in a transaction of its own, apart from the hub's shared one.
    PrivateTransaction transazione(&Hub->IBDatabase1);
    Query query(&Hub->IBDatabase1, &*transazione);
    query.SetSQL(QStringList { "SELECT", "  *", "FROM", clienti ? "  SCADCLI" : "  SCADFOR", "WHERE", "  CODICEINTERNO=:CODICE" });
    query.ParamByName("CODICE").SetInt64(codice.toLongLong());
    query.Open();
    // If the instalment is no longer in the live table, the four states stay blank instead of
    // reading NO.
    if (query.Eof())
        return;
    const auto si = [](bool vero) { return QString(vero ? "SI" : "NO"); };
    const int pagato = query.FieldByName("PAGATO").AsInteger();
    StatoEmessa->setText(si(query.FieldByName("EMESSARICHIESTAPAGAMENTO").AsInteger() == 1));
    // Both 1 and 3 count as paid here; a PAGATO of 2 shows NO.
    StatoPagato->setText(si(pagato == 1 || pagato == 3));
    StatoContabilizzato->setText(si(query.FieldByName("CONTABILIZZATO").AsInteger() == 1));
    // The label stays blank for suppliers, as it was cleared above.
    if (clienti)
        StatoGiro->setText(si(query.FieldByName("ID_GIRO_EFFETTO_A_BANCA").AsInteger() > 0));
}
