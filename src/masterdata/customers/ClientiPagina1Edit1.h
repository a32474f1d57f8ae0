#pragma once

#include <QImage>
#include <QStringList>
#include <memory>

#include "masterdata/common/FrameCampi.h"
#include "masterdata/common/ListaCodificata.h"
#include "platform/db/Query.h"

class QAction;
class QLineEdit;
class TDataModuleCliForF;
class TDataModuleDittaF;
class TFormaXFScript;
class TTabXForm;

namespace Ui {
class FrameClientiPagina1Edit1;
}

// Page 1 of the customer the form's list stands on, read-only: the row's
// columns, the descriptions of its codes (read a short time after the row
// last changed), the operators' names, and with AbilitaQRCliFor "1" a QR
// picture of the code and the photo button. Its pop-up menu copies the
// customer to the clipboard and pastes a clipboard record as a new customer.
class TFrameClientiPagina1Edit1 : public TFrameCampi {
public:
    // The company data module is reached through the customer data module,
    // which the form gives one before Inizializza.
    TFrameClientiPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub, TDataModuleCliForF& cliFor);
    ~TFrameClientiPagina1Edit1() override;

    void Inizializza() override;
    // The paste is switched off for the life of the form.
    void DisabilitaEditazione() override;
    void RecordCorrente() override;

    QString DecodificaConto(const QString& codice);
    QString DecodificaPagamento();

    void ButtonDavPhotoClick();
    void Copiaclienteinritaglio1Click();
    void Incollaclientedaritaglio1Click();

    bool QR() const { return qr_; }

    QAction* Copiaclienteinritaglio1;
    QAction* Incollaclientedaritaglio1;

    // The lists the descriptions are read from, filled by Inizializza.
    ListaCodificata SpeseIncasso, Zone, Operatori;

    Query QueryAux2;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TDataModuleDittaF& Ditta() const;
    void CollegaEventi();
    void TimerCodiceTimer();
    void FrameResize();

    std::unique_ptr<Ui::FrameClientiPagina1Edit1> ui;
    TDataModuleCliForF& cliFor_;
    std::unique_ptr<TFormaXFScript> script_;
    QImage immagineQR_;
    bool qr_ = false;
};
