#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/data/QueryDataSet.h"
#include "platform/db/Query.h"

class QLineEdit;
class QPushButton;
class ListaOrdiniPortale;
class TRIVAvod;
class TDataModuleDocF;
class TDataModuleCliForF;
class TTabXForm;

// The orders the ORDER portal marked "CONFERMATO" in PS_ORDINI: confirming
// one makes an ERP customer order on the line of warehouse 1 (one row per
// ordered unit) and the portal order "AUTORIZZATO"; cancelling makes the
// selected ones "ANNULLATO". Everything runs on the hub's main transaction.
class TOrdiniPortaleOrderForm : public QDialog {
public:
    TOrdiniPortaleOrderForm(QWidget* owner, TDataModuleDocF& docF, TDataModuleCliForF* cliForF);
    ~TOrdiniPortaleOrderForm() override;

    QString Linea;
    QString TipoDoc;
    QString PrimoIdOrdC;
    QString UltimoIdOrdC;
    bool StoreBelvio = false;
    QStringList OrdiniSelezionati;

    QueryDataSet QueryOrdini;
    TRIVAvod* GridOrdini = nullptr;
    QLineEdit* EditCodiceCli = nullptr;
    QLineEdit* EditNumeroLotto = nullptr;
    QPushButton* ButtonCliente = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* ButtonNumeroLottoInc = nullptr;
    QPushButton* ButtonConferma = nullptr;
    QPushButton* ButtonAnnulla = nullptr;
    QPushButton* ButtonDettagli = nullptr;
    QPushButton* ButtonChiudi = nullptr;
    QPushButton* ButtonAggiorna = nullptr;
    QPushButton* ButtonSeleziona = nullptr;
    QPushButton* ButtonDeseleziona = nullptr;

    bool ConfermaOrdine(const QString& idSessione);
    bool AnnullaOrdine(const QString& idSessione);

    void GridOrdiniDblClick();
    void ButtonAggiornaClick();
    void ButtonSelezionaClick();
    void ButtonDeselezionaClick();
    void ButtonConfermaClick();
    void ButtonAnnullaClick();
    void ButtonDettagliClick();
    void ButtonClienteClick();
    void ButtonNumeroLottoIncClick();
    void FormClose();

    // The integer at the start of a text, as the run time reads one:
    // leading blanks and a sign allowed, reading stops at the first other
    // character keeping the digits read; an empty text is 0.
    static int ValoreLotto(const QString& testo);

protected:
    void done(int result) override;

private:
    void Inizializzazione();
    void QueryOrdiniBeforeOpen();
    QString TestoRiga(const char* campo);
    // Saves the failing statement where support looks for it and shows the
    // error of the order.
    void ErroreOrdine(const Query& query, const QString& prefisso, const QString& idSessione);
    void RiapriLista();

    std::shared_ptr<TTabXForm> hub_;
    TDataModuleDocF& docF_;
    Query QueryAux1;
    Query QueryAux2;
    std::unique_ptr<ListaOrdiniPortale> lista_;
};
