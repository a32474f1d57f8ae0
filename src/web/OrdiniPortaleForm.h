#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/Query.h"

class QComboBox;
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

    QComboBox* ComboLineaRicFFW = nullptr;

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

private:
    // Saves the failing statement where support looks for it and shows the
    // confirmation's error for the order.
    void ErroreConferma(const Query& query, const QString& prefisso, const QString& idSessione);
    void InizializzaLinee();
};
