#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "duedates/session/IntScadSQL.h"
#include "duedates/session/SessioneScadenze.h"
#include "framework/FinestraAnnullabile.h"
#include "platform/data/QueryDataSet.h"

class QStackedWidget;
class TDataModuleViduRozF;
class TEditaScadEdit1Frame;
class TEditaScadEdit2Frame;
class TIntScadEdit1Frame;
class TIntScadEdit2Frame;
class TRIVAvod;
class TTabXForm;

// The due-date form: the query profiles of the customers' or suppliers'
// instalments (or, in history mode, their historised snapshots) on its first
// page, and the editing session of a profile's instalments on its second.
class TIntScadForm : public QDialog, public TFinestraAnnullabile {
    // First: the members below are built on them.
    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<TDataModuleViduRozF> modulo_;
    bool storico_;
    unsigned char tipo_;

public:
    TIntScadForm(QWidget* owner, bool storico, unsigned char tipo, std::shared_ptr<TTabXForm> hub);
    ~TIntScadForm() override;

    // ---- published components
    QStackedWidget* NotebookIntScad;
    QStackedWidget* IntScad_Notebook;
    QStackedWidget* EditaScad_Notebook;
    TRIVAvod* IntScad_Grid;
    TRIVAvod* EditaScad_Grid;
    QueryDataSet IntScad_Query;
    QueryDataSet EditaScad_Query;
    TIntScadEdit1Frame* FrameIntScadEdit1_1;
    TIntScadEdit2Frame* FrameIntScadEdit2_1;
    TEditaScadEdit1Frame* FrameEditaScadEdit1_1;
    TEditaScadEdit2Frame* FrameEditaScadEdit2_1;

    // ---- state other commands read and set
    unsigned char Tipo() const { return tipo_; }
    bool Storico() const { return storico_; }
    TDataModuleViduRozF& Modulo() const { return *modulo_; }
    QString NomeTabellaInterrogazioni() const { return tabella_; }
    QString IDInterrogazioneCorrente;
    TSessioneScadenze Sessione;
    QString RigaSessioneCorrente;
    int ModoIntScad() const { return modoIntScad_; }
    int ModoEditaScad() const { return modoEditaScad_; }
    bool SessioneModificata = false;
    QDate DataLavoro;
    bool GiroCassaEffetti = false;
    int SituazioneFinestra() const { return situazioni_[0]; }
    int SituazioneGrigliaInterrogazioni() const { return situazioni_[1]; }
    int SituazioneGrigliaSessione() const { return situazioni_[2]; }

    void CaricaIcona();
    // The list shows only that profile; closing its session closes the form.
    void IntScad_InterrogaPerInsoluti(const QString& id);
    void SettaPagina(int pagina);
    void IntScad_SettaggioInterfaccia(int modo);
    void EditaScad_SettaggioInterfaccia(int modo);
    // The current profile's selection, its values bound.
    void ComponiSQLInterrogazione(TTestoSQL& sql);
    int EditaSca_ConteggioInterrogazione(bool soloNonRaggruppate);
    void IntScad_Aggiorna();
    bool IntScad_Memorizzazione();
    bool EditaScad_Memorizzazione();

    // ---- profile commands
    void FrameIntScadEdit1_1ButtonNuovoClick();
    void FrameIntScadEdit1_1ButtonEditClick();
    void FrameIntScadEdit1_1ButtonEliminaClick();
    void FrameIntScadEdit2_1ButtonMemorizzaClick();
    void FrameIntScadEdit2_1ButtonAnnullaClick();
    // The RiBa file of the profile's instalments.
    void FrameIntScadEdit1_1ButtonEsportaClick();
    // Copies the profile and the instalments it selects under a new history header.
    void FrameIntScadEdit1_1ButtonStoricizzaClick();

    // ---- editing session
    void FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    void FrameEditaScadEdit1_1ButtonChiudiClick();
    void FrameEditaScadEdit1_1ButtonEditClick();
    void FrameEditaScadEdit2_1ButtonMemorizzaClick();
    void FrameEditaScadEdit2_1ButtonAnnullaClick();
    void EditaScad_AzzeraSessione();
    // The instalment or profile being edited cancelled, then the editing
    // session closed without writing its changes: its rows emptied, its
    // locks released.
    void AnnullaLavoroInCorso() override;
    void EditaScad_InizializzaSessione();
    // A new editing session of the profile's instalments: emptied, filled
    // and its rows locked. False after the message, or without one when a
    // termination signal stopped it.
    bool PreparaSessioneBloccata();
    // Marks the current instalment (a group row with its members) unpaid
    // (2) or unpaid and then paid (3), after the checks and the question.
    void AssegnaStatoInsoluto(int stato, const QString& gia, const QString& confermaGruppo,
        const QString& confermaSingola, const QString& errore);
    void EditaStad_SalvaSessione();
    // Reopens the session list and makes the row of that internal code
    // current; false when the list does not hold it.
    bool EditaScad_Riapri(const QString& codice);

    // ---- state marks, grouping, banks and postings of the session
    void FrameEditaScadEdit1_1ButtonTuttoRichiestaClick();
    void FrameEditaScadEdit1_1ButtonTuttoPagatoClick();
    void FrameEditaScadEdit1_1ButtonSegnaViduRozataClick();
    void EditaSca_TuttoRichiesta();
    void EditaSca_TuttoPagato();
    void EditaSca_TuttoRichiesta_Sto();
    void EditaSca_TuttoPagato_Sto();
    void FrameEditaScadEdit1_1ButtonRaggruppaClick();
    void FrameEditaScadEdit1_1ButtonRagruppaTuttoClick();
    void FrameEditaScadEdit1_1ButtonEditaBancheClick();
    void FrameEditaScadEdit1_1ButtonProponiNsBancaClick();
    void FrameEditaScadEdit1_1ButtonContabilizzaPagatoClick();

    // ---- unpaid bills
    void FrameEditaScadEdit1_1ButtonSegnaInsolutoClick();
    void FrameEditaScadEdit1_1ButtonContabilizzaInsolutoClick();
    void FrameEditaScadEdit1_1ButtonSegnaPagInsolutoClick();
    void FrameEditaScadEdit1_1ButtonContabPagInsolutoClick();

    // ---- posting of a historised list (bank slip)
    void FrameEditaScadEdit1_1ButtonContabilizzaDistintaClick();

    // ---- giro in cash of bills to the bank
    // Sets GiroCassaEffetti for the session just opened.
    void CheckGiroCassaEffetti();
    void FrameEditaScadEdit1_1ButtonGiroEffettiBancaClick();
    void EditaSta_GiroEffettiBanca();
    void EditaSta_GiroEffettiBanca_Sto();

    // ---- handlers of the lists
    void IntScad_QueryBeforeOpen();
    void IntScad_QueryBeforeClose();
    void EditaScad_QueryBeforeOpen();
    void EditaScad_QueryBeforeClose();

protected:
    // Closing: refused during a session and while a row or profile is edited.
    void done(int result) override;

private:
    void Inizializzazione();
    bool BloccaInterrogazione(const QString& id, bool blocca);
    // Makes the row of the list current, in the grid too.
    void VaiARiga(TRIVAvod* griglia, DataSet& lista, int riga);
    bool VaiAInterrogazione(const QString& id);
    // Marks of the whole session, or of the live rows of a history session.
    void SegnaTutto(const QString& domanda, const QString& colonna, bool soloNonRaggruppate);
    void SegnaTuttoStorico(const QString& domanda, const QString& colonna, bool soloNonRaggruppate);
    // Rows of the history session whose copy no longer matches the live row
    // in the columns compared.
    int DifferenzeStorico(const QStringList& confronto);
    // One giro entry for the session; its marks go to the session rows or,
    // with sulleScadenze, to the live rows.
    void GiroEffettiBanca(bool sulleScadenze);
    // A group member current: asks, then makes its group row current. False
    // when the command stops.
    bool PosizionaSuCapogruppo(const QString& domanda);
    // Warns and answers false unless the payment term exists and is a RiBa.
    bool PagamentoRiba(const QString& pagamento);

    QString tabella_;
    int situazioni_[3] = {};
    int modoIntScad_ = 0;
    int modoEditaScad_ = 0;
    QString idRistretto_;
    bool chiudiConSessione_ = false;
};
