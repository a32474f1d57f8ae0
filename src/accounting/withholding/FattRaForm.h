#pragma once

#include <QDate>
#include <QTimer>
#include <memory>

#include "framework/FormAnagrafica.h"

class QStackedWidget;
class TDataModuleContabF;
class TFattRaEdit1Frame;
class TFattRaEdit2Frame;
class TFattRaRicercheFrame;

// The withholding-tax invoices (FATTRA): one row per instalment of a
// supplier invoice whose fees bear the withholding tax, listed beside the
// view of the current one, completed on the edit page, and posted into the
// journal by the giro of the withheld tax. A row is edited under the
// accounting module's lock.
class TFattRaForm : public TFormAnagrafica {
public:
    // The caller's accounting module (never freed here) and its hub.
    TFattRaForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo);
    ~TFattRaForm() override;

    // The list restricted to one invoice: true when it holds it.
    bool SelezionaFattRa(const QString& id);
    void SettaPagina(int pagina);
    // The list read again in a new snapshot, on the row it stood on.
    void AggiornaVisualizzazione();

    void FrameFattRaEdit1ButtonNuovoClick();
    void FrameFattRaEdit1ButtonEliminaClick();
    void FrameFattRaEdit1ButtonEditClick();
    void FrameFattRaEdit1ButtonRicercheClick();
    void FrameFattRaEdit1ButtonGiroRitenutaClick();
    void FrameFattRaEdit1ButtonGiroRitenutaMassivoClick();
    void FattRaRicercheFrame1ButtonAttivaSelClick();
    void FattRaRicercheFrame1ButtonAnnullaSelClick();
    void FattRaRicercheFrame1ButtonRitornaClick();
    void FattRaRicercheFrame1ButtonChiudiClick();

    QueryDataSet& QueryFattRa = Lista;
    std::shared_ptr<TDataModuleContabF> DataModuleContab;

    QStackedWidget *NotebookFattRa, *NotebookEdit;
    QWidget *PanelGridPagina1, *PanelGridRicerche;
    TRIVAvod* GridFattRa;
    TFattRaEdit1Frame* FrameFattRaEdit1;
    TFattRaEdit2Frame* FrameFattRaEdit2;
    TFattRaRicercheFrame* FattRaRicercheFrame1;
    // The deadline filter is applied a pause after its last change.
    QTimer TimerFiltro;

protected:
    bool ScriviRecord(const PezzoSet& record) override;
    bool PrendiBlocco(const QVariant& chiave) override;
    void RilasciaBlocco() override;
    QString MessaggioStubNonEliminato(const QString& errore) const override;
    QString AggiungiSQLLista(QStringList& sql, bool selezioneAttiva) override;
    void LegaParametriLista(QueryDataSet& lista) override;
    void MostraModo(int modo) override;
    void FormClose() override;

private:
    void Inizializzazione();
    void Collega();
    // The current row's ID under a probe of its lock; false after a warning.
    bool ProvaBlocco();
    // A posted row: its registration shown, or a lost reference mended.
    void MostraGiro(qint64 codice);
    bool RegistrazioneEsiste(qint64 codice);
    // The check pass over the rows of the list not yet posted, then, when
    // none is refused, the posting pass.
    void GiroMassivo(const QDate& data);

    bool criteriInLista_ = false;
    QDate filtroInLista_;
};
