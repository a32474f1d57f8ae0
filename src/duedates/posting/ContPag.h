#pragma once

#include <QDate>
#include <QDialog>
#include <QTimer>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataModuleContabF;
class TDataModuleViduRozF;
class TTabXForm;
class Database;

// The posting of the paid (or issued) instalments of an editing session:
// a preview of what can be posted, a payment causal, the posting dates, and
// one journal entry per instalment or one for all of them. Each posted
// instalment is marked with its entry's code in the same commit as the
// entry, and only when it was not marked already: an instalment is never
// posted twice, whoever else posts it at the same time.
class TContPagForm : public QDialog {
public:
    // One row of the preview.
    struct Riga {
        QDate DataDoc;
        QString NumeroDoc;
        QString LineaDoc;
        QString Soggetto;
        double ImportoRata = 0;
        QDate DataScad;
        QDate DataContabilizzazione;
        QString TipoPag;
        int CodicePagamento = 0;
        int NumeroRata = 0;
        QString CodiceSoggetto;
        QString Conto;
        QString Note;
        int ContoCodificato = 0;
        int SoggettoCodificato = 0;
        qint64 CodiceInterno = 0;
    };

    TContPagForm(QWidget* owner, unsigned char tipo, const QString& sessione, TDataModuleViduRozF& modulo,
        std::shared_ptr<TTabXForm> hub);
    ~TContPagForm() override;

    // Set by the caller before loading: postings are marked in the live table.
    bool Storico = false;
    void ImpostaEmissione(bool emissione);
    bool CaricaAnteprima();
    bool ContabilizzazioneEffettuata() const { return contabilizzato_; }
    // Entries written by the runs, a failed run's included: their marks are
    // in the session too.
    int RegistrazioniScritte() const { return scritte_; }
    bool ControlloSuEmissione() const;
    QString TabellaScadenze() const;
    void ComponiDescrSupplStd2(qint64 codice, QString& descrizione);
    const std::vector<Riga>& Anteprima() const { return righe_; }

    void ButtonCausalePagClick();
    void EditCausalePagChange();
    void TimerCausalePagTimer();
    void ButtonContabilizzaClick();
    void ButtonChiudiClick();
    // F3: one posting date for every row.
    void RiassegnaData();

    QLineEdit* EditCausalePag;
    QLabel* StaticCausalePagTitolo;
    QLabel* StaticCausalePagDescrizione;
    QPushButton* ButtonCausalePag;
    QCheckBox* CheckUnicaRegistrazione;
    QTableWidget* GridAnteprima;
    QPushButton* ButtonContabilizza;
    QPushButton* ButtonChiudi;
    QTimer TimerCausalePag;

protected:

private:
    struct Causale;
    bool Controlla(Causale& causale);
    void Contabilizza(const Causale& causale);
    void MostraAnteprima();
    QString Titolo(const char* inizio) const;

    std::shared_ptr<TTabXForm> hub_;
    TDataModuleViduRozF& modulo_;
    std::unique_ptr<TDataModuleContabF> contab_;
    unsigned char tipo_;
    QString sessione_;
    bool emissione_ = false;
    bool contabilizzato_ = false;
    int scritte_ = 0;
    int stdContabScad_ = 0;
    std::vector<Riga> righe_;
};

// True when the account is in the chart of accounts.
bool ContPagContoEsiste(Database& database, const QString& conto);
// The compact description of a bill and of the documents grouped under it
// (session rows and live rows of the table), e.g. "EF.FT. n.12-13+15 sc.31/01/2024".
QString ComponiDescrizioneEffetti(Database& database, const QString& sessione, const QString& tabella, qint64 codice);
