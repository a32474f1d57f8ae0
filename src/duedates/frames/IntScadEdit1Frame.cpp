/*
 * Fills a read-only panel from the current row of Sorgente and turns stored codes into
 * descriptions. Inizializza must run first, once Hub, Tipo and Storico are set, because it loads
 * the payment-type lists and settles which buttons can be used. MostraRecord then copies the row
 * into the controls. The person, bank and payment codes are decoded through Modulo by timer
 * handlers, while the payment type is looked up in the loaded lists as soon as its text changes.
 */
#include "duedates/frames/IntScadEdit1Frame.h"

#include <QStyle>

#include "duedates/frames/ScadenzeControlli.h"
#include "duedates/session/IntScadSQL.h"
#include "platform/data/DataSet.h"
#include "session/TabXForm.h"

TIntScadEdit1Frame::TIntScadEdit1Frame(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    ButtonAggiorna->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    for (QGroupBox* gruppo : { RadioTipoReport, RadioOrdinamento, RadioSelezione, RadioSelezione1 })
        RadioSolaLettura(*gruppo);
    CheckSolaLettura(*CheckNoteCreditoDetr);
    // Each code field is handed over with its timer, the labels its decode fills and the handler
    // to run; the person labels here must match those written in TimerPersonaTimer.
    Ritarda(TimerPersona, EditCodicePersona, { StaticRagSoc, StaticPi, StaticCf, StaticIndirizzo, StaticCitta },
        [this] { TimerPersonaTimer(); });
    Ritarda(TimerBanca, EditCodiceBanca, { StaticBanca }, [this] { TimerBancaTimer(); });
    Ritarda(TimerPagamento, EditCodicePagamento, { StaticPagamento }, [this] { TimerPagamentoTimer(); });
    Ritarda(TimerNsBanca, EditCodiceNsBanca, { StaticNsBanca }, [this] { TimerNsBancaTimer(); });
    // The payment type needs no timer: its description comes from lists already in memory, not
    // from Modulo.
    connect(EditCodiceTipoPagamento, &QLineEdit::textChanged, this, &TIntScadEdit1Frame::EditCodiceTipoPagamentoChange);
}

void TIntScadEdit1Frame::Inizializza()
{
    // The two lists are parallel: position n of one describes the code at position n of the other.
    CaricaTipiPagamento(Hub->IBDatabase1, codiciTipoPagamento_, descrizioniTipoPagamento_);
    LabelCodicePersona->setText(Tipo == ScadenzeClienti ? "Cod. Cliente" : "Cod. Fornitore");
    if (Storico)
        ButtonEditaScadenze->setText("&Dettagli scad.");
    AbilitaControlli(true);
}

void TIntScadEdit1Frame::AbilitaControlli(bool abilita)
{
    // With Storico set these buttons stay disabled whatever abilita says; the second group follows
    // abilita alone.
    for (QPushButton* pulsante : { ButtonNuovo, ButtonElimina, ButtonEdit, ButtonStoricizza })
        pulsante->setEnabled(abilita && !Storico);
    for (QPushButton* pulsante : { ButtonEditaScadenze, ButtonEsporta, ButtonStampa, ButtonSegnalazioniMail, ButtonChiudi })
        pulsante->setEnabled(abilita);
}

void TIntScadEdit1Frame::MostraRecord()
{
    // Without a current row testo gives an empty string, so the fields are cleared instead of
    // keeping the previous profile.
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    const auto testo = [&](const char* colonna) { return riga ? Sorgente->FieldText(colonna) : QString(); };
    EditTitolo->setText(testo("TITOLO"));
    EditDataStampa->setText(testo("DATASTAMPA"));
    EditDataScadenzaIniziale->setText(testo("DATASCADENZAINIZIALE"));
    EditDataScadenzaFinale->setText(testo("DATASCADENZAFINALE"));
    EditDataDocumentoIniziale->setText(testo("DATADOCUMENTOINIZIALE"));
    EditDataDocumentoFinale->setText(testo("DATADOCUMENTOFINALE"));
    EditCodicePersona->setText(testo("CODICECLIFOR"));
    EditCodiceBanca->setText(testo("CODICEBANCA"));
    EditCodicePagamento->setText(testo("CODICEPAGAMENTO"));
    EditCodiceTipoPagamento->setText(testo("CODICETIPOPAGAMENTO"));
    EditCodiceNsBanca->setText(testo("CODICENSBANCA"));
    // The radio groups show the stored values: report "1" to "4", order "0",
    // "2", "3", selection "1" to "4", document kind "0" to "2".
    const auto voce = [&](const char* colonna, const QStringList& valori) { return int(valori.indexOf(testo(colonna))); };
    // A stored value becomes its position in the list: ORDINAMENTO "3" gives 2, and a value not
    // listed, or no row, gives -1.
    ImpostaIndiceRadio(*RadioTipoReport, voce("TIPOREPORT", { "1", "2", "3", "4" }));
    ImpostaIndiceRadio(*RadioOrdinamento, voce("ORDINAMENTO", { "0", "2", "3" }));
    ImpostaIndiceRadio(*RadioSelezione, voce("SELEZIONE", { "1", "2", "3", "4" }));
    ImpostaIndiceRadio(*RadioSelezione1, voce("SELEZIONE1", { "0", "1", "2" }));
    CheckNoteCreditoDetr->setChecked(testo("NOTECREDITODETR") == "1");
    // Must follow the setting of the report group, whose new index it reads.
    RadioTipoReportChange();
}

void TIntScadEdit1Frame::EditCodiceTipoPagamentoChange()
{
    // An unknown code gives -1 and so a blank description, never that of the code shown before.
    const qsizetype indice = codiciTipoPagamento_.indexOf(EditCodiceTipoPagamento->text());
    StaticTipoPagamento->setText(EditCodiceTipoPagamento->text().isEmpty() || indice < 0
            ? QString()
            : descrizioniTipoPagamento_.value(indice));
}

void TIntScadEdit1Frame::RadioTipoReportChange()
{
    // Index 2 is the stored report "3", the one report for which the ordering does not apply.
    RadioOrdinamento->setEnabled(IndiceRadio(*RadioTipoReport) != 2);
}

void TIntScadEdit1Frame::TimerPersonaTimer()
{
    // Stopping first keeps a repeating QTimer from decoding the same text again.
    TimerPersona.stop();
    QStringList dati;
    // A failed decode leaves the labels as they are; a successful one must give at least five
    // entries, in the order of the labels below.
    if (!DecodificaPersona(*Modulo, Tipo, EditCodicePersona->text(), dati))
        return;
    const QList<QLabel*> etichette { StaticRagSoc, StaticPi, StaticCf, StaticIndirizzo, StaticCitta };
    for (int n = 0; n < etichette.size(); ++n)
        etichette[n]->setText(dati[n]);
}

void TIntScadEdit1Frame::TimerBancaTimer()
{
    TimerBanca.stop();
    StaticBanca->setText(DescrizioneBanca(*Modulo, EditCodiceBanca->text()));
}

void TIntScadEdit1Frame::TimerPagamentoTimer()
{
    TimerPagamento.stop();
    StaticPagamento->setText(DescrizionePagamento(*Modulo, EditCodicePagamento->text()));
}

void TIntScadEdit1Frame::TimerNsBancaTimer()
{
    TimerNsBanca.stop();
    StaticNsBanca->setText(DescrizioneBanca(*Modulo, EditCodiceNsBanca->text()));
}
