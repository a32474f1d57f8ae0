#pragma once

#include "masterdata/common/CliForForm.h"

class TFrameFornitoButtonEdit1;
class TFrameFornitoInfoEdit1;
class TFrameFornitoPagina1Edit1;
class TFrameFornitoPagina1Edit2;
class TFrameFornitoInfoEdit2;
class TFrameFornitoPagina2Edit1;
class TFrameFornitoPagina2Edit2;
class TFrameFornitoButtonEdit2;
class TFrameFornitoRicerche;

// The supplier register. Besides the common register it adds its two
// columns of our own bank and block to FORNITO when an older company
// database lacks them; a supplier is returned without checks.
class TFornitoForm : public TCliForForm {
public:
    TFornitoForm(QWidget* owner, std::shared_ptr<TTabXForm> hub);

    void ButtonNuovoClick() override;
    // Shows one supplier: the copy to the clipboard is off.
    bool SettaPerConsultazione(const QString& codice);

    QueryDataSet& QueryFornito = Lista;
    TRIVAvod*& GridFornito = GridLista;
    QTabBar*& TabSetFornito = TabSet;
    QStackedWidget*& NoteBookFornito = NoteBook;
    QStackedWidget*& NoteBookFornitoEdit = NoteBookEdit;
    QWidget*& PanelFornitoGridPagina1 = PanelGridPagina1;
    QWidget*& PanelFornitoGridRicerche = PanelGridRicerche;
    TFrameFornitoButtonEdit1* const FrameFornitoButtonEdit1_1;
    TFrameFornitoButtonEdit2* const FrameFornitoButtonEdit2_1;
    TFrameFornitoRicerche* const FrameFornitoRicerche1;
    // The frames of the pages, built when first needed or asked for.
    TFrameCliForProgressivi* FrameFornitoProgressivi_1() { return Progressivi1(); }
    TFrameCliForProgressivi* FrameFornitoProgressivi_2() { return Progressivi2(); }
    TFrameFornitoPagina1Edit1* FrameFornitoPagina1Edit1_1();
    TFrameFornitoPagina1Edit2* FrameFornitoPagina1Edit2_1();
    TFrameFornitoPagina2Edit1* FrameFornitoPagina2Edit1_1();
    TFrameFornitoPagina2Edit2* FrameFornitoPagina2Edit2_1();
    TFrameFornitoInfoEdit1* FrameFornitoInfoEdit1_1();
    TFrameFornitoInfoEdit2* FrameFornitoInfoEdit2_1();

protected:
    bool VerificaContoEsterna(bool& eliminabile) override;

private:
    TFornitoForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, TFrameFornitoButtonEdit1* consultazione,
        TFrameFornitoButtonEdit2* editazione, TFrameFornitoRicerche* ricerche);
    void AggiungiColonneMancanti();
};
