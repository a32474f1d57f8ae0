#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "accounting/intra/RegistrazioniIntra.h"

class QLineEdit;
class QTimer;
class TDataModuleContabF;
class TTabXForm;

namespace Ui {
class FtFornIntraForm;
}

// An invoice or credit note of a supplier of another EU country, entered
// once and booked three times (purchase on the supplier, sale on a chosen
// customer, giro between them) with the supplier's instalments. Nothing is
// written until every check of OK has passed.
class TFtFornIntraForm : public QDialog {
public:
    TFtFornIntraForm(QWidget* owner, const QDate& dataRegistrazione, std::shared_ptr<TDataModuleContabF> modulo);
    ~TFtFornIntraForm() override;

    // After OK: the internal code of the purchase registration.
    QString Risultato() const { return risultato_; }

    void ButtonTipoFatturaClick();
    void ButtonCodIVAFornitoreClick();
    void ButtonCodIVAClienteClick();
    void ButtonDataRegistroClick();
    void ButtonFornitoreClick();
    void ButtonEditaForClick();
    void ButtonPagamentoForClick();
    void ButtonClienteClick();
    void ButtonEditaCliClick();
    void ButtonPagamentoCliClick();
    void ButtonOkClick();
    void ButtonCancelClick();
    void ComboTipoFatturaSelect();
    void ComboDivisaSelect();
    void EditCodiceFornitoreExit();
    void EditCodiceClienteExit();
    void EditPagamentoForExit();
    void EditPagamentoCliExit();
    void EditCodIVAFornitoreExit();
    void EditCodIVAClienteExit();
    void EditNDocumentoExit();
    void EditDataDocumentoExit();
    void EditCodiceFornitoreKeyUp(int key);
    void EditCodiceClienteKeyUp(int key);
    void TimerFornitoreTimer();
    void TimerClienteTimer();
    void TimerPagamentoForTimer();
    void TimerPagamentoCliTimer();
    void TimerCodIVAFornitoreTimer();
    void TimerCodIVAClienteTimer();

    void AgganciaPagamentoFornitore();
    void AgganciaPagamentoCliente();
    bool DecodificaFornitore();
    bool DecodificaCliente();
    bool DecodificaPagamentoFornitore();
    bool DecodificaPagamentoCliente();
    bool DecodificaCodIVAFornitore();
    bool DecodificaCodIVACliente();
    void CheckNumProtocolloForn();
    void CheckNumProtocolloCli();

    std::unique_ptr<Ui::FtFornIntraForm> ui;
    QTimer *TimerFornitore, *TimerCliente, *TimerPagamentoFor, *TimerPagamentoCli, *TimerCodIVAFornitore,
        *TimerCodIVACliente;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // A lookup of the data module from the edit's text: the choice goes into
    // the edit and is decoded.
    void Ricerca(QLineEdit* edit, void (TDataModuleContabF::*ricerca)(const QString&, QString&),
        bool (TFtFornIntraForm::*decodifica)());
    struct Lato; // the controls of the supplier's or the customer's side
    Lato Fornitore();
    Lato Cliente();
    bool DecodificaSoggetto(const Lato& lato);
    bool DecodificaPagamento(QLineEdit& edit, QLineEdit& descrizione);
    bool DecodificaCodIVA(QLineEdit& edit, QLineEdit& aliquota, QLineEdit& descrizione);
    void AgganciaPagamento(const Lato& lato);
    void EsciSoggetto(const Lato& lato);
    void CompletaCodice(QLineEdit& edit, const char* parametro);
    void RicercaSoggetto(const Lato& lato);
    void EditaSoggetto(const Lato& lato);
    void CheckNumProtocollo(QLineEdit& tipo, QLineEdit& numero, QWidget& avviso);
    void MostraCausale(const QString& codice, QLineEdit& edit, QLineEdit& descrizione, QLineEdit* codiceIva,
        QLineEdit* tipoRegistro, QLineEdit* numeroRegistro);
    void VerificaScadenze();
    // The checks of OK in order; true with every value the posting needs.
    bool Controlla(TDatiFtIntra& dati);

    std::shared_ptr<TDataModuleContabF> modulo_;
    TTabXForm& hub_;
    QString risultato_;
    QString fornitoreEntrata_, clienteEntrata_, pagamentoForEntrata_, pagamentoCliEntrata_;
};
