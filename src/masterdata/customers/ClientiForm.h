#pragma once

#include <memory>

#include "framework/FormAnagrafica.h"

class QStackedWidget;
class QTabBar;
class TDataModuleCliForF;
class TFrameAnagrafica;
class TFrameClientiButtonEdit1;
class TFrameClientiButtonEdit2;
class TFrameClientiPagina1Edit1;
class TFrameClientiPagina1Edit2;
class TFrameClientiProgressivi;
class TFrameClientiRicerche;

// The customer register: the list of the customers over the pages that show
// the current one (consultation) or edit it, the search page, and the
// selection entry points through which other forms choose a customer. A
// caller that chose reads CODICE (and any other column) from QueryClienti,
// which stands on the chosen customer after the modal run ended Accepted.
class TClientiForm : public TFormAnagrafica {
public:
    TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub);
    ~TClientiForm() override;

    // Entry points of the callers.
    void SettaPerRicerca();
    void SettaPerRicercaPI(const QString& partitaIva);
    bool SettaPerEditazione(const QString& codice);
    bool SettaPerInserimento(QString& codice);
    bool SettaPerConsultazione(const QString& codice);
    void AbilitaRitorno(bool visible);
    void AbilitaRefresh(bool visible);
    void DisabilitaEditazione();

    // Commands of the bars and the search page.
    void FrameClientiButtonEdit1_1ButtonNuovoClick();
    void FrameClientiButtonEdit1_1ButtonEliminaClick();
    void FrameClientiButtonEdit1_1ButtonRicercheClick();
    void FrameClientiRicerche1ButtonRitornaClick();
    void FrameClientiRicerche1ButtonChiudiClick();

    QueryDataSet& QueryClienti = Lista;
    std::shared_ptr<TDataModuleCliForF> DataModuleCliFor;

    TRIVAvod* GridClienti;
    QTabBar* TabSetClienti;
    QStackedWidget *NoteBookClienti, *NoteBookClientiEdit, *NoteBookConsultazione, *NoteBookEditazione;
    QWidget *PanelClientiGridPagina1, *PanelClientiGridRicerche;
    TFrameClientiButtonEdit1* FrameClientiButtonEdit1_1;
    TFrameClientiButtonEdit2* FrameClientiButtonEdit2_1;
    TFrameClientiProgressivi *FrameClientiProgressivi_1, *FrameClientiProgressivi_2;
    TFrameClientiPagina1Edit1* FrameClientiPagina1Edit1_1;
    TFrameClientiPagina1Edit2* FrameClientiPagina1Edit2_1;
    TFrameClientiRicerche* FrameClientiRicerche1;

    enum Schede { SchedaPagina1, SchedaPagina2, SchedaProgressivi, SchedaInfo, SchedaRicerche };

protected:
    void MostraModo(int modo) override;
    void PaginaPrecedente() override;
    void PaginaSuccessiva() override;
    void FormClose() override;

private:
    void Inizializzazione();
    void TabSetClientiChange(int scheda);
    void NoteBookClientiPageChanged(int pagina);
    void Collega();

    bool soloConsultazione_ = false;
    int scheda_ = SchedaPagina1;
};
