#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui_IntScadEdit2Frame.h"

class DataSet;
class TDataModuleViduRozF;
class TTabXForm;

// The edit frame of a due-date query profile: its filters and print
// options in plain controls, checked and saved into the profile row.
class TIntScadEdit2Frame : public QWidget, public Ui::TIntScadEdit2Frame {
public:
    explicit TIntScadEdit2Frame(QWidget* parent = nullptr);

    // Given by the form before Inizializza.
    std::shared_ptr<TTabXForm> Hub;
    TDataModuleViduRozF* Modulo = nullptr;
    DataSet* Sorgente = nullptr; // the form's profile list
    unsigned char Tipo = 0;
    QString NomeTabella;

    void Inizializza();
    void AbilitaControlli(bool abilita);
    void SettaPerInserimento(const QString& id);
    void SettaPerEditazione();
    // Checks the controls and writes them into the profile row; mode 1 is
    // the first save of a new profile, whose row goes when the save fails.
    // Throws std::runtime_error with the message to show when the database
    // refuses the write.
    bool Memorizza(const QString& id, int modo);
    void RadioTipoReportApplicaModifica();

    void TimerPersonaTimer();
    void TimerBancaTimer();
    void TimerPagamentoTimer();
    void TimerNsBancaTimer();
    void ButtonCodicePersonaClick();
    void ButtonCodiceBancaAppoggioClick();
    void ButtonCodicePagamentoClick();
    void ButtonCodiceNsBancaClick();

    QTimer TimerPersona, TimerBanca, TimerPagamento, TimerNsBanca;

private:
    bool CodiceEsistente(QLineEdit* edit, const QString& tabella, const QString& nome, const QString& avvisoMancante);
};
