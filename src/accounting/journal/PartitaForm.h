#pragma once

#include <QDateTime>
#include <memory>

#include "framework/FormAnagrafica.h"

class QMenu;
class QStackedWidget;
class TDataModuleContabF;
class TPartitaEdit1Frame;
class TPartitaEdit2Frame;

// The double-entry journal: the registrations (PNOTA) in the list grid
// beside the view of the selected one, or the page on which one is inserted
// or edited. A registration is changed only under the accounting module's
// lock and only when no date lock, printed journal or closing covers it.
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
    void FramePartitaEdit1_1ButtonScadenzeClick();

    QueryDataSet& QueryPNota = Lista;
    std::shared_ptr<TDataModuleContabF> DataModuleContab;

    QStackedWidget *NotebookPartita, *Pagina1_NotebookEdit, *Pagina1_NotebookGrid;
    QWidget *Pagina1_Registrazioni_Panel, *Ricerche_PanelGrid;
    TRIVAvod* GridPNota;
    TPartitaEdit1Frame* FramePartitaEdit1_1;
    TPartitaEdit2Frame* FramePartitaEdit2_1;
    QMenu* PopupMenuPartita;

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
    QString AggiungiSQLLista(QStringList& sql, bool selezioneAttiva) override;
    void LegaParametriLista(QueryDataSet& lista) override;
    void MostraModo(int modo) override;
    void FormClose() override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Inizializzazione();
    void Collega();
    // The checks before a registration is changed, in order, each refusal a
    // warning: a row selected, its lock (released at once when asked),
    // then with `tutti` the date lock, the printed journal and the closing.
    bool ControllaRegistrazione(bool tutti, bool rilasciaBlocco);
    // The highest protocol of a register in a year (null when none).
    QVariant UltimoProtocollo(const QString& tipo, int numero, int anno);
    int ContaScadenzeContabilizzate(qint64 codice);
    void RipristinaScadenzeContabilizzate(qint64 codice);

    // The registration the selection stands on (ImpostaRicercaRegistrazioneSingola).
    QString registrazioneSingola_;
    bool registrazioneSingolaInLista_ = false;
};
