#pragma once

#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

#include "masterdata/common/FrameCampi.h"
#include "masterdata/common/ListaCodificata.h"
#include "masterdata/common/RecordClipboard.h"
#include "platform/db/Query.h"

class QAction;
class QLineEdit;
class TDataModuleCliForF;
class TDataModuleDittaF;
class TTabXForm;

// What tells the customer's page 1 from the supplier's where they share
// their work.
struct SoggettoPagina1 {
    QString Tabella;            // "CLIENTI"
    QString Soggetto;           // "cliente": the captions of the pop-up menu
    QString PrefissoQR;         // "CLI": before the code in the QR picture and the photo
    QByteArray FondoQR;         // the control whose bottom edge sizes the QR panel
    std::vector<ColonnaIncollata> Incollate; // the columns of a pasted record, the code first
};

// The controls of the view that show a column of the current row (the
// hidden ones only to tell their handlers of a change): the shared ones and
// the subject's own, column and control.
std::vector<CampoPagina> CampiVistaPagina1(std::initializer_list<std::pair<const char*, const char*>> propri);

// Page 1 of the customer or supplier the form's list stands on, read-only:
// the row's columns, the descriptions of its codes (read a short time after
// the row last changed), the operators' names, the withholding person type,
// and with AbilitaQRCliFor "1" a QR picture of the code and the photo
// button. Its pop-up menu copies the subject to the clipboard and pastes a
// clipboard record as a new one. The concrete page lays out its Designer
// file with the shared controls named alike, then calls CollegaPagina1.
class TFrameCliForPagina1Edit1 : public TFrameCampi {
public:
    ~TFrameCliForPagina1Edit1() override;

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

    ListaCodificata Operatori;

    Query QueryAux2;

protected:
    TFrameCliForPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub, TDataModuleCliForF& cliFor, SoggettoPagina1 soggetto);

    // After setupUi and ImpostaCampi: the menu, the read-only look, the
    // shared descriptions. `nascosti` are shown only through their handlers.
    void CollegaPagina1(std::initializer_list<QWidget*> nascosti);
    // The subject's own lists and layout, before the QR panel is sized.
    virtual void InizializzaSoggetto() {}

    // Runs QueryAux1 and commits; a failure is saved to "Errore.sql" and told.
    bool Scrivi();
    // The form's list read again and standing on the code.
    void RiapriSu(const QString& codice);
    QLineEdit* Edit(const char* nome) const;
    TDataModuleDittaF& Ditta() const;
    void Decodifica(QLineEdit* codice, QWidget* descrizione, int intervallo, std::function<QString()> leggi);

    void resizeEvent(QResizeEvent* event) override;

    TDataModuleCliForF& cliFor_;

private:
    // The code a new subject gets: proposed, then typed; false when none.
    bool NuovoCodice(QString& codice);
    void TimerCodiceTimer();
    void FrameResize();

    SoggettoPagina1 soggetto_;
    QImage immagineQR_;
    bool qr_ = false;
};
