#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui_EditaScadEdit1Frame.h"

class QueryDataSet;
class TDataModuleViduRozF;
class TTabXForm;

// The view frame of an editing session: the current row of the session
// list, read-only, with its codes decoded, the session's command buttons and
// the row count; in history mode also the current states of the live
// instalment.
class TEditaScadEdit1Frame : public QWidget, public Ui::TEditaScadEdit1Frame {
public:
    explicit TEditaScadEdit1Frame(QWidget* parent = nullptr);

    // Given by the form before Inizializza.
    std::shared_ptr<TTabXForm> Hub;
    TDataModuleViduRozF* Modulo = nullptr;
    QueryDataSet* Sorgente = nullptr;
    unsigned char Tipo = 0;
    bool Storico = false;

    void Inizializza();
    void AbilitaControlli(bool abilita);
    void SettaTotScadenze();
    void ImpostaCaptionContabilizza(bool emissione);
    // Shows the current row of the session list (nothing when it is empty).
    void MostraRecord();

    void EditTipoPagamentoChange();
    void TimerPersonaTimer();
    void TimerPagamentoTimer();
    void TimerNsBancaTimer();
    void TimerCodiceTimer();

    QTimer TimerPersona, TimerPagamento, TimerNsBanca, TimerCodice;
    bool AbilitaCodPersAlternativo = false;

private:
    QStringList codiciTipoPagamento_, descrizioniTipoPagamento_;
};
