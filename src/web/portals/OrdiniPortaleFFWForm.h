#pragma once

#include <QDate>
#include <QDialog>
#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/Query.h"

class QPlainTextEdit;
class QPushButton;
class TDataModuleDocF;
class TOrdiniPortaleForm;
class TTabXForm;

// The orders of the FFW e-commerce service, published by a web service that
// answers an HTTP GET (basic authentication) with an XML document. The orders
// not yet imported are listed; each is turned into cart rows with free
// barcodes of the web warehouse, a portal order and, through the portal
// order form that owns this form, an ERP order with its stock committed.
// The form also drives the stock-synchronisation program.
class TOrdiniPortaleFFWForm : public QDialog {
public:
    TOrdiniPortaleFFWForm(TOrdiniPortaleForm& owner, std::shared_ptr<TTabXForm> hub);
    ~TOrdiniPortaleFFWForm() override;

    QString MagazzinoFFW;
    QString IndirizzoRichiesta;
    // The ord_ID of the orders still to import, as listed.
    QStringList ElencoOrdiniFFW;
    bool EscludiSegnalazIncagli = false;
    // The last reply, kept only when every order in it is well formed.
    QDomDocument XMLDocumentFFW;

    QPlainTextEdit* MemoLog = nullptr;
    QPushButton* ButtonRicevi = nullptr;
    QPushButton* ButtonChiudi = nullptr;
    QPushButton* ButtonSyncTotale = nullptr;
    QPushButton* ButtonAggGiornaliero = nullptr;

    int AnteprimaOrdini();
    // The id of the ERP order made from one order element, 0 on failure.
    int ScaricaOrdine(const QDomElement& nodo);
    // The unattended receive: every listed order, the stock commitment
    // again for each, a summary row in LOGSCARFFW. Returns the number of
    // orders received.
    int RiceviOrdiniAutomatico();
    int ControllloOrdini();
    int ControllloTempoUltimoSincro();
    int AvviaEseguibile(const QString& eseguibile, const QString& parametri);
    void AppendLog(const QString& testoLog);
    void CaricaEsitoUltimoSincroFFW(bool silenzioso);

    void FormShow();
    void FormClose();
    void ButtonRiceviClick();
    void ButtonChiudiClick();
    void ButtonSyncTotaleClick();
    void ButtonAggGiornalieroClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TOrdiniPortaleForm& portale_;
    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<TDataModuleDocF> docF_;
    Query QueryAux1;
    Query QueryAux2;
    bool chiuso_ = false;

    QString codAgente_;
    QString codCliente_;
    QString tipoRicCodici_;
    QString utente_;
    QString password_;
    QString lineaRiceviWeb_;
    QString lineaB_;
    QString exeExportTotale_;
    QString forzaSincro_;
    QString percorsoFileExport_;
    QString lineaDDTControllo_;
    QString disabilitaControlloDDT_;

    void Memo(const QString& riga);
    // A notice with an OK button.
    void Avviso(const QString& testo);
    // The listed order elements, from the last of the reply to the first,
    // each id once.
    QList<QDomElement> OrdiniDaRicevere() const;
    // The request address with any password in it masked, for logs and messages.
    QString IndirizzoVisibile() const;
    // Free barcodes for one article, none of them among `esclusi`.
    QStringList BarcodeLiberi(const QString& codice, int richiesti, const QStringList& esclusi);
    // The pending-order and delivery-note checks before a synchronisation;
    // false after telling the user what blocks it.
    bool NessunDocumentoInSospeso();
};

// The web service's request address: the base address, the document kind,
// the state asked for (30 for old orders, else 17) and either the last
// update since the last receive or the range from the last receive to
// today. An empty or unreadable last receive counts as day zero (30/12/1899).
QString IndirizzoRichiestaFFW(const QString& base, bool ordiniVecchi, bool recuperaOrdini, const QString& ultimoSincro,
    const QDate& oggi);

// Why an order element of a reply cannot be imported, empty when it can:
// its key, its article rows, their quantities and codes are checked before
// anything is written.
QString VerificaOrdineFFW(const QDomElement& ordine);
