#pragma once

#include <QDateTime>
#include <memory>

#include "framework/FormAnagrafica.h"
#include "platform/db/Transaction.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class TDataModuleContabF;
class TEditData;
class TFramePartitaRicerche;
class TMostraPartitario;
class TPartitaEdit1Frame;
class TPartitaEdit2Frame;

// The double-entry journal: the registrations (PNOTA) in the list grid
// beside the view of the selected one, or the page on which one is inserted
// or edited. A registration is changed only under the accounting module's
// lock and only when no date lock, printed journal or closing covers it.
// Lends the registers the ledger of an account (at library start).
void RegistraPartitarioAnagrafiche();

class TPartitaForm : public TFormAnagrafica {
public:
    // With a module of its own (freed with the form, the last to hold it)...
    TPartitaForm(QWidget* owner, std::shared_ptr<TTabXForm> hub);
    // ... or the caller's module, whose hub it uses.
    TPartitaForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo);
    ~TPartitaForm() override;

    void SettaPagina(int pagina);
    // Registrations dated on or before the lock date cannot be changed.
    bool BloccoData(const QDate& data) const;
    // The row of the printed journal forbids changes under the rule of TABX
    // "BloccaReg": 1 rows above 0 but 1000000, 2 from 1000000, 3 any above 0.
    bool BloccoStampaGiornale(qint64 riga) const;
    // The list read again, on the registration it stood on.
    void AggiornaVisualizzazione();
    // The list restricted to one registration (an internal code), as a
    // selection its user can cancel; a code that is not a number selects
    // nothing.
    void ImpostaRicercaRegistrazioneSingola(const QString& codice);

    void FramePartitaEdit1_1ButtonNuovoClick();
    void FramePartitaEdit1_1ButtonEditClick();
    void FramePartitaEdit1_1ButtonEliminaClick();
    void FramePartitaEdit1_1ButtonGridOnOffClick();
    // The registration remembered by the view's internal-code lock, alone
    // in the list.
    void FramePartitaEdit1_1ButtonTempCodiceInternoClick();
    void FramePartitaEdit1_1ButtonScadenzeClick();
    // The withholding-tax record of the selected supplier invoice, created
    // the first time, then opened in the withholding-tax invoices form.
    void FramePartitaEdit1_1ButtonRitenutaClick();

    // Search page.
    void FramePartitaRicerche1ButtonAttivaSelClick();
    void FramePartitaRicerche1ButtonAnnullaSelClick();
    void FramePartitaRicerche1ButtonRitornaClick();
    void FramePartitaRicerche1ButtonChiudiClick();

    // The ledger page: the ledger of an account over the page's period,
    // false (after its message) when it could not be computed or is empty.
    bool CaricaPartitario(const QString& conto);
    // 0 the registrations grid, 1 the ledger grid.
    void SettaModalitaPagina1(int flag);
    int ModalitaPagina1() const { return modalitaPagina1_; }
    void Pagina1_Partitari_ButtonTornaARegClick();
    void Pagina1_Partitari_ButtonRicalcolaClick();
    void Pagina1_Partitari_ButtonStampaClick();
    void FramePartitaEdit1_1ButtonMovimenti1_PartitarioClick();
    void FramePartitaEdit1_1ButtonMovimenti1_PartitarioGenClick();
    // The invoice the registration came from, in the document viewer.
    void FramePartitaEdit1_1ButtonVisualizzaDocClick();
    // "Registrazione insoluti": the user's unpaid-bills profile of the
    // due-date form set to the customer and date chosen, and that form.
    void Nuovaregistrazioneinsoluto1Click();
    // "Giro bolla doganale": the first two account lines of a customs bill
    // turned round in a registration of the giro causal.
    void Girobolladoganale1Click();
    // "Incasso cliente" (0, F12) and "Pagamento fornitore" (1, F11).
    void IncassoPagamento(int tipo);
    // "Reverse charge": the settings and the purchase checked, then the
    // form that writes its compensating registrations.
    void Reversecharge1Click();
    // "Fatture fornitore INTRA": the intra-EU invoice form, and the
    // registration it wrote selected.
    void FatturefornitoreINTRA1Click();

    QueryDataSet& QueryPNota = Lista;
    std::shared_ptr<TDataModuleContabF> DataModuleContab;

    QStackedWidget *NotebookPartita, *Pagina1_NotebookEdit, *Pagina1_NotebookGrid;
    QWidget *Pagina1_Registrazioni_Panel, *Ricerche_PanelGrid;
    TRIVAvod* GridPNota;
    TPartitaEdit1Frame* FramePartitaEdit1_1;
    TPartitaEdit2Frame* FramePartitaEdit2_1;
    QMenu* PopupMenuPartita;
    TFramePartitaRicerche* FramePartitaRicerche1;

    // The ledger page.
    QueryDataSet QueryPartitario; // on a transaction of its own
    TRIVAvod* GridPartitario;
    QLabel *Pagina1_Partitari_LabelConto, *Pagina1_Partitari_LabelTotMov;
    QPushButton *Pagina1_Partitari_ButtonRicalcola, *Pagina1_Partitari_ButtonTornaAReg, *Pagina1_Partitari_ButtonStampa;
    TEditData *Pagina1_Partitari_EditDataInizio, *Pagina1_Partitari_EditDataFine;
    QCheckBox* Pagina1_Partitari_CheckTotInizioAnno;
    QLineEdit *Pagina1_Partitari_EditTotDare, *Pagina1_Partitari_EditTotAvere, *Pagina1_Partitari_EditSaldoDare,
        *Pagina1_Partitari_EditSaldoAvere;
    QTimer* Pagina1_Partitari_Timer;

    // Read at opening from TABX (and the closings), as the guard uses them.
    QDate DataBlocco;           // null: no date lock
    int RegolaBollato = 0;      // "BloccaReg"
    QDate DataUltimaChiusura;   // null: no closing
    QDateTime UltimaDataVideo;  // proposes the date of a new registration

protected:
    // The edit frame checks and writes the registration itself.
    bool ScriviRecord(const PezzoSet& record) override;
    bool PrendiBlocco(const QVariant& chiave) override;
    void RilasciaBlocco() override;
    QString MessaggioStubNonEliminato(const QString& errore) const override;
    void MostraModo(int modo) override;
    void FormClose() override;

private:
    // A new registration whose row could not be inserted: neither the row
    // nor its mark left pending.
    void AnnullaNuovaRegistrazione();
    // The form's keys (F7, F8, F10, F11, F12), from any control.
    void CollegaTasti();
    void Inizializzazione();
    // A list column's width for so many digits: the lists' short columns
    // leave the amounts in view beside the dates.
    int LarghezzaCifre(int cifre) const;
    void Collega();
    // The checks before a registration is changed, in order, each refusal a
    // warning: a row selected, its lock (released at once when asked),
    // then with `tutti` the date lock, the printed journal and the closing.
    bool ControllaRegistrazione(bool tutti, bool rilasciaBlocco);
    int ContaScadenzeContabilizzate(qint64 codice);
    void RipristinaScadenzeContabilizzate(qint64 codice);
    void CostruisciPartitari(QWidget* pagina);
    void CollegaPartitari();
    // The ledger row moved: its registration is shown a moment later.
    void PartitarioRigaCambiata();
    void Pagina1_Partitari_TimerTimer();

    int modalitaPagina1_ = 0;
    Transaction transazionePartitario_;
    std::unique_ptr<TMostraPartitario> mostraPartitario_;
    QString codiceInternoPartitario_; // the registration of the ledger row followed
};
