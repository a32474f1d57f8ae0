#pragma once

// The in-process report driver: headers and rows in two in-memory data sets
// (rows linked to their header by IDTestata), named constants and running
// sums, declared to the report engine and sent through its print loop
// header by header and row by row, with a progress window that can cancel.

#include <QDialog>
#include <functional>
#include <memory>

#include "framework/DatiClient.h"
#include "framework/RaduveZIZ.h"
#include "platform/report/ReportEngine.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TRaduveZIZComunicazioneForm : public QDialog {
public:
    explicit TRaduveZIZComunicazioneForm(QWidget* parent = nullptr);

    void ImpostaTitolo(const QString& testo);
    void ImpostaAzione(const QString& testo);
    void ImpostaPosizione(int posizione);
    bool Annullato() const;

    QLabel* LabelTitolo;
    QLabel* LabelAzione;
    QProgressBar* BarraProgresso;
    QPushButton* ButtonAnnulla;
};

class TStDEZStampa2 {
public:
    using CreaMotore = std::function<std::unique_ptr<report::ReportEngine>()>;

    // The engine comes from crea for each action (the system's own by default).
    explicit TStDEZStampa2(QWidget* owner = nullptr, CreaMotore crea = report::CreatePdfReportEngine);
    TStDEZStampa2(const TStDEZStampa2&) = delete;
    TStDEZStampa2& operator=(const TStDEZStampa2&) = delete;

    quintptr HandleFinestra = 0;
    TStDEZCostanti Costanti;
    TStDEZSommatorie Sommatorie;
    DatiClient DatiTestate;
    DatiClient DatiRighe;
    QString Report;
    uint8_t Modalita = 1; // 1 list, 2 label
    QString DirectoryTemp;
    bool MostraPrintDialog = false;
    bool MostraProgressBar = true;
    QString TitoloStampa = QStringLiteral("Stampa");

    void IniziaDefinizioneDati();
    void FineDefinizioneDati();
    void TestataDopoInserimento();
    void RigaDopoInserimento();

    void DefinisciCostanti(report::ReportEngine& motore);
    void DefinisciVariabili(report::ReportEngine& motore);
    void DefinisciCampi(report::ReportEngine& motore);
    void DefinisciSomme(report::ReportEngine& motore);
    void DefinisciTutto(report::ReportEngine& motore);

    // action 2 print, 3 preview, 7 export to the PDF file nomeFile. True when
    // every header reached the engine; false when cancelled, refused or not
    // started. Throws ErroreStampa when the project file is missing.
    bool EseguiStampa(int azione, const QString& nomeFile = {}, bool mostraRisultato = false);
    bool Stampa() { return EseguiStampa(2); }
    bool Anteprima() { return EseguiStampa(3); }
    bool EditaReport();

    // The progress window while an action runs, else null.
    TRaduveZIZComunicazioneForm* Comunicazione() const { return comunicazione_.get(); }

private:
    int TipoProgetto() const { return Modalita == 2 ? report::Motore::ProgettoEtichetta : report::Motore::ProgettoLista; }
    bool CicloStampa(report::ReportEngine& motore, int azione);

    CreaMotore crea_;
    std::unique_ptr<TRaduveZIZComunicazioneForm> comunicazione_;
};
