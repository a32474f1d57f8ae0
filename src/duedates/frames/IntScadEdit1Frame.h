#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui_IntScadEdit1Frame.h"

class DataSet;
class TDataModuleViduRozF;
class TTabXForm;

// The view frame of the due-date query profiles: the current profile of the
// form's list, read-only, with the command buttons of the profile page.
class TIntScadEdit1Frame : public QWidget, public Ui::TIntScadEdit1Frame {
public:
    explicit TIntScadEdit1Frame(QWidget* parent = nullptr);

    // Given by the form before Inizializza.
    std::shared_ptr<TTabXForm> Hub;
    TDataModuleViduRozF* Modulo = nullptr;
    DataSet* Sorgente = nullptr;
    unsigned char Tipo = 0;
    bool Storico = false;

    void Inizializza();
    void AbilitaControlli(bool abilita);
    // Shows the current row of the profile list (nothing when it is empty).
    void MostraRecord();

    void EditCodiceTipoPagamentoChange();
    void RadioTipoReportChange();
    void TimerPersonaTimer();
    void TimerBancaTimer();
    void TimerPagamentoTimer();
    void TimerNsBancaTimer();

    QTimer TimerPersona, TimerBanca, TimerPagamento, TimerNsBanca;

private:
    QStringList codiciTipoPagamento_, descrizioniTipoPagamento_;
};
