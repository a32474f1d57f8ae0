#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/data/QueryDataSet.h"
#include "platform/db/Query.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ListaOrdiniPortale;
class TRIVAvod;
class TDataModuleDocF;
class TDataModuleCliForF;
class TTabXForm;

// The orders the portal left waiting ("CONFERMA AGE" in P_ORDINI, their
// carts in P_STOINSCAR) and their confirmation into ERP customer orders.
// The FTP and FFW download forms confirm their orders through this form too.
class TOrdiniPortaleForm : public QDialog {
public:
    TOrdiniPortaleForm(QWidget* owner, TDataModuleDocF& docF, TDataModuleCliForF* cliForF);
    ~TOrdiniPortaleForm() override;

    QString Linea;
    QString TipoDoc;
    QString PrimoIdOrdC;
    QString UltimoIdOrdC;
    QString MagazzinoPortale;
    bool StoreBelvio = false;
    QString LineaB;
    QString TipoDocB;
    QString MagazzinoLineaB;

    QStringList OrdiniSelezionati;

    QueryDataSet QueryOrdini;
    TRIVAvod* GridOrdini = nullptr;
    QPushButton* ButtonConferma = nullptr;
    QPushButton* ButtonAnnulla = nullptr;
    QPushButton* ButtonDettagli = nullptr;
    QPushButton* ButtonCliente = nullptr;
    QPushButton* ButtonChiudi = nullptr;
    QPushButton* ButtonVerificaRegolarita = nullptr;
    QPushButton* ButtonAggiorna = nullptr;
    QPushButton* ButtonSeleziona = nullptr;
    QPushButton* ButtonDeseleziona = nullptr;
    QPushButton* ButtonOrdSAP = nullptr;
    QPushButton* ButtonLineaRicFFW = nullptr;
    QPushButton* ButtonLineaRicFFWHelp = nullptr;
    QPushButton* ButtonOrdiniFFW = nullptr;
    QLineEdit* EditCodiceCli = nullptr;
    QLineEdit* EditOrdSap = nullptr;
    QComboBox* ComboLineaRicFFW = nullptr;
    QCheckBox* CheckBoxImpegnoAutomatico = nullptr;
    QCheckBox* CheckEscludiSegnalazIncagli = nullptr;

    bool VerificaRegolarita(const QString& idSessione, const QString& linea, bool interattivo);
    bool AnnullaOrdine(const QString& idSessione);
    bool ConfermaOrdine(const QString& idSessione);
    bool PosizionaOrdine(const QString& idSessione);

    void FormShow();
    void FormClose();
    void GridOrdiniDblClick();
    void ButtonSelezionaClick();
    void ButtonDeselezionaClick();
    void ButtonAggiornaClick();
    void ButtonConfermaClick();
    void ButtonAnnullaClick();
    void ButtonVerificaRegolaritaClick();
    void ButtonDettagliClick();
    void ButtonClienteClick();
    void ButtonLineaRicFFWHelpClick();
    void CheckBoxImpegnoAutomaticoClick();
    void ButtonOrdiniFFWClick();

    // One portal order into an ERP order: header, one row per active cart
    // barcode with a serial and an article, the portal order "AUTORIZZATO".
    // Atomic: a failure leaves neither header nor rows.
    bool ConfermaOrdineFunc(const QString& idSessione, QString magazzino, const QString& codCliente,
        const QString& ordineSap, const QString& documentoSap, const QString& dataDocumentoSap, const QString& natura,
        const QString& idRifOrig, QString lineaOrigine);
    void CalcolaLineeOrdini(QString magazzino, const QString& natura, const QString& idRifOrig, QString lineaOrigine,
        QString& tipoDoc, QString& linea);
    void ImpegnaOrd(const QString& idOrdC);
    void AppendLog(const QString& testoLog);

    // The warning of line B against another warehouse.
    QString AvvisoMagazzinoLineaB(const QString& magazzinoOrdine) const;

protected:
    std::shared_ptr<TTabXForm> hub_;
    TDataModuleDocF& docF_;
    TDataModuleCliForF* cliForF_;
    Query QueryAux1;
    Query QueryAux2;
    std::unique_ptr<ListaOrdiniPortale> lista_;

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void Inizializzazione();
    void QueryOrdiniBeforeOpen();
    // The line of the current row by the line method; false after its warning.
    bool LineaRigaCorrente(const QString& messaggioLinea);
    QString TestoRiga(const char* campo);
    // Saves the failing statement where support looks for it and shows the
    // confirmation's error for the order.
    void ErroreConferma(const Query& query, const QString& prefisso, const QString& idSessione);
    void InizializzaLinee();
};

// The import driver's road to the portal orders: the portal order list for
// the user's receiving line, shown modally; the host's buffer gets
// "PrimoIdOrdC;UltimoIdOrdC" of the orders confirmed (empty when none) and
// the result is its length. A receiving line of the ORDER portal opens the
// ORDER portal's list instead.
int RiceviOrdiniPortale(TDataModuleDocF& docF, TDataModuleCliForF* cliForF, const QString& linea,
    const QString& tipoDoc, char* buffer);
