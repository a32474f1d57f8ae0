#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "framework/FormAnagrafica.h"

class QStackedWidget;
class QTabBar;
class TDataModuleCliForF;
class TFrameCliForButtonEdit1;
class TFrameCliForButtonEdit2;
class TFrameCliForProgressivi;
class TFrameCliForRicerche;

// The project code of the master-data forms and lookups: it keys their
// saved window positions and grid layouts.
constexpr int ProgettoAnagrafiche = 201;

// What tells the customer register from the supplier register, apart from
// the commands each form adds.
struct SoggettoCliFor {
    QString Nome;            // component names: "TabSet" + Nome, "Grid" + Nome, ...
    QString Tabella;         // "CLIENTI"
    QString Titolo;          // "Anagrafica clienti"
    int SituazioneFinestra = 0;
    int SituazioneGriglia = 0;
    QString MessaggioInUso;
    QString NonInLista;      // "Il cliente cod. "
    QString PaginaEditazione; // name of the editing page of the notebook
    QString ContoConMovimenti;
    QString ContoSenzaMovimenti;
    QString ColonnaDocumenti; // the subject's column in the document tables
    std::vector<std::pair<QString, QString>> Dipendenze; // table, warning
    bool RefreshDaTastiera = true;
    int TipoConto = 0;         // the account dialog's kind: 0 customer, 1 supplier
    QString AltroRegistro;     // "FORNITO": where the acquisition reads
    int SituazioneFormAltro = 0;
    int SituazioneGrigliaAltro = 0;
};

// The customer and supplier registers: a list of the subjects above the
// pages that show the current one (Pagina 1, Pagina 2, Progressivi, Info)
// or edit it, the search page, the two button bars, and the selection
// entry points through which other forms choose a subject. A caller that
// chose reads CODICE (and any other column) from the list query, which
// stands on the chosen subject after the modal run ended Accepted.
class TCliForForm : public TFormAnagrafica {
public:
    ~TCliForForm() override;

    // Entry points of the callers.
    void SettaPerRicerca();
    bool SettaPerEditazione(const QString& codice);
    bool SettaPerInserimento(QString& codice);
    bool SettaPerConsultazione(const QString& codice);
    void AbilitaRitorno(bool visible);
    void AbilitaRefresh(bool visible);
    void DisabilitaEditazione();

    // Commands of the bars and the search page.
    virtual void ButtonNuovoClick() = 0;
    void ButtonEliminaClick();
    void ButtonRicercheClick();
    void RicercheButtonRitornaClick();
    void RicercheButtonChiudiClick();
    // "Duplica" of page 2: the invoice holder, as saved, into destination 1.
    void DuplicaIntestatario(QWidget& pagina2);
    // "Conto" of page 1: the subject saved, edited again, and its ledger
    // account set by the installation's function or the account dialog.
    void ComandoConto(QWidget& pagina1);
    // The acquisition of a new subject's data from the other register:
    // the chosen row's data into the controls of pages 1 and 2.
    void AcquisizioneDaAltroRegistro(QWidget& pagina1, QWidget& pagina2);
    // A new subject from a QR code; the list then stands on it.
    void ButtonQRCodeClick();

    std::shared_ptr<TDataModuleCliForF> DataModuleCliFor;

    TRIVAvod* GridLista;
    QTabBar* TabSet;
    QStackedWidget *NoteBook, *NoteBookEdit, *NoteBookConsultazione, *NoteBookEditazione;
    QWidget *PanelGridPagina1, *PanelGridRicerche;
    TFrameCliForButtonEdit1* BarraConsultazione;
    TFrameCliForButtonEdit2* BarraEditazione;
    TFrameCliForRicerche* RicercheCliFor;

    enum Schede { SchedaPagina1, SchedaPagina2, SchedaProgressivi, SchedaInfo, SchedaRicerche };

    // The totals page's view and edit frames, built when first asked for.
    TFrameCliForProgressivi* Progressivi1();
    TFrameCliForProgressivi* Progressivi2();

protected:
    // The bars and the search frame are the register's own classes.
    TCliForForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, SoggettoCliFor soggetto, TFrameCliForButtonEdit1* consultazione,
        TFrameCliForButtonEdit2* editazione, TFrameCliForRicerche* ricerche);
    // Runs after the frames are wired, before the list opens.
    void Inizializzazione();

    using CreaFrame = std::function<TFrameAnagrafica*()>;
    // The view and edit frames of a page, in the two notebooks, each built
    // (and wired) only when first needed, since most users open a register
    // to read page 1: the view frame when its page first shows, the edit
    // frames of all pages as the first edit starts, in the order of their
    // pages, which is the order they save in; either frame also when first
    // asked for.
    void AggiungiPagina(int scheda, CreaFrame consultazione, CreaFrame editazione, bool salva = true);
    TFrameAnagrafica* FrameConsultazione(int scheda);
    TFrameAnagrafica* FrameEditazione(int scheda);
    void CreaFrameEditazione() override;
    template <class Frame> static Frame* Nominato(Frame* frame, const QString& nome)
    {
        frame->setObjectName(nome);
        return frame;
    }
    // Page 1's edit frame, its "Conto" button wired to ComandoConto.
    TFrameAnagrafica* ConComandoConto(TFrameAnagrafica* pagina1);

    // The subject on the search page may be returned: checks and notices.
    virtual bool RitornoAmmesso() { return true; }
    // The external check of a subject's account before a delete; false
    // when the installation has none (the account is then checked here).
    virtual bool VerificaContoEsterna(bool& eliminabile) = 0;

    void MostraModo(int modo) override;
    void PaginaPrecedente() override;
    void PaginaSuccessiva() override;
    void FormClose() override;

    // Saves the edit without ending a selection run and starts editing
    // again: the commands that need the record as saved.
    bool SalvaERiprendi();

    // "Ricerche" refused without a message (customers opened for consultation).
    bool soloConsultazione_ = false;

private:
    struct Pagina {
        CreaFrame CreaConsultazione, CreaEditazione;
        bool Salva = true;
        TFrameAnagrafica* Consultazione = nullptr;
        TFrameAnagrafica* Editazione = nullptr;
    };

    // The page of the notebook of the mode, its view frame built first.
    void MostraScheda(int scheda);
    void TabSetChange(int scheda);
    void NoteBookPageChanged(int pagina);
    void Collega();

    SoggettoCliFor soggetto_;
    int scheda_ = SchedaPagina1;
    std::array<Pagina, SchedaRicerche> pagine_;
};
