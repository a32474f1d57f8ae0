#pragma once

#include "masterdata/common/CliForForm.h"

class TFrameClientiButtonEdit1;
class TFrameClientiPagina1Edit1;
class TFrameClientiPagina1Edit2;
class TFrameClientiInfoEdit1;
class TFrameClientiInfoEdit2;
class TFrameClientiPagina2Edit1;
class TFrameClientiPagina2Edit2;
class TFrameClientiButtonEdit2;
class TFrameClientiRicerche;

// The customer register. Besides the common register it looks customers up
// by VAT number for the web customers, refuses blocked customers and shows
// a customer's notice when one is chosen, offers the new customer made from
// a VAT number, and keeps the search page from a caller that only shows one
// customer.
class TClientiForm : public TCliForForm {
public:
    TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub);

    void SettaPerRicercaPI(const QString& partitaIva);
    bool SettaPerConsultazione(const QString& codice);

    void ButtonNuovoClick() override;
    void FrameClientiPagina2Edit2_1ButtonDuplicaClick();
    // The customer's file folder, found or made, opened in the file manager.
    void FrameClientiButtonEdit1_1ButtonFileClienteClick();

    QueryDataSet& QueryClienti = Lista;
    TRIVAvod*& GridClienti = GridLista;
    QTabBar*& TabSetClienti = TabSet;
    QStackedWidget*& NoteBookClienti = NoteBook;
    QStackedWidget*& NoteBookClientiEdit = NoteBookEdit;
    QWidget*& PanelClientiGridPagina1 = PanelGridPagina1;
    QWidget*& PanelClientiGridRicerche = PanelGridRicerche;
    TFrameClientiButtonEdit1* const FrameClientiButtonEdit1_1;
    TFrameClientiButtonEdit2* const FrameClientiButtonEdit2_1;
    TFrameClientiRicerche* const FrameClientiRicerche1;
    // The frames of the pages, built when first needed or asked for.
    TFrameCliForProgressivi* FrameClientiProgressivi_1() { return Progressivi1(); }
    TFrameCliForProgressivi* FrameClientiProgressivi_2() { return Progressivi2(); }
    TFrameClientiPagina1Edit1* FrameClientiPagina1Edit1_1();
    TFrameClientiPagina1Edit2* FrameClientiPagina1Edit2_1();
    TFrameClientiPagina2Edit1* FrameClientiPagina2Edit1_1();
    TFrameClientiPagina2Edit2* FrameClientiPagina2Edit2_1();
    TFrameClientiInfoEdit1* FrameClientiInfoEdit1_1();
    TFrameClientiInfoEdit2* FrameClientiInfoEdit2_1();

protected:
    bool RitornoAmmesso() override;
    bool VerificaContoEsterna(bool& eliminabile) override;

private:
    TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, TFrameClientiButtonEdit1* consultazione,
        TFrameClientiButtonEdit2* editazione, TFrameClientiRicerche* ricerche);
};
