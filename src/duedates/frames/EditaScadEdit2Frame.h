#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui_EditaScadEdit2Frame.h"

class DataSet;
class TDataModuleViduRozF;
class TTabXForm;
struct TBanca;
struct TPagamento;

// The row editor of an editing session: one session row in plain controls,
// checked and written into EDITASCA.
class TEditaScadEdit2Frame : public QWidget, public Ui::TEditaScadEdit2Frame {
public:
    explicit TEditaScadEdit2Frame(QWidget* parent = nullptr);

    // Given by the form before Inizializza.
    std::shared_ptr<TTabXForm> Hub;
    TDataModuleViduRozF* Modulo = nullptr;
    DataSet* Sorgente = nullptr;
    unsigned char Tipo = 0;

    void Inizializza();
    void AbilitaControlli(bool abilita);
    void SettaPerEditazione();
    // Checks the controls and writes the row; false after a refusal. Throws
    // std::runtime_error with the message to show when the write fails.
    bool Memorizza(const QString& sessione, const QString& codice);
    void AgganciaBanca(const TBanca& banca);
    void AgganciaPagamento(const TPagamento& pagamento);

    void ButtonBancaClick();
    void ButtonPagamentoClick();
    void ButtonNsBancaClick();
    void ButtonIBANClick();
    void EditCodiceBancaExit();
    void EditPagamentoExit();
    void EditNsBancaExit();
    void EditIBANExit();
    void EditCodicePersonaAlternativoChange();
    void TimerPersonaTimer();
    void TimerPagamentoTimer();
    void TimerNsBancaTimer();

    QTimer TimerPersona, TimerPagamento, TimerNsBanca;
    bool AbilitaCodPersAlternativo = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString bancaEntrata_, pagamentoEntrato_; // the texts when the fields were entered
};
