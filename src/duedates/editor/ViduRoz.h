#pragma once

#include <QDate>
#include <QDialog>
#include <QVariant>
#include <QVector>
#include <memory>

#include "dataservices/RecordScadenze.h"

namespace Ui {
class ViduRozForm;
}

class DecodificaRitardata;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataModuleViduRozF;
class TTabXForm;

// The document whose instalments the editor shows, as its caller fills it.
struct TViduRozInfo {
    uint8_t Tipo = 0; // 0 SCADCLI, 1 SCADFOR, 2 SCADCLIO, 3 SCADFORO
    QDate DataDocumento;
    QString NumeroDocumento;
    QString LineaDocumento; // empty: the document has none ("NO LINEA")
    int32_t IDDocumento = 0;
    QString TipoDocumento; // "NC" credit note, other text invoice, empty: no choice shown
    QString CodicePersona;
    QString TipoPersona; // "F" supplier, else customer
    int32_t CodicePagamento = 0;
    int32_t TipoPagamento = 0;
    int32_t CodiceBanca = 0;
    QString DescrizioneBanca;
    QString ABI;
    QString CAB;
    QString ContoCorrente;
    double TotaleImposta = 0;
    double TotaleDocumento = 0;
    QDate DataDecorrenza; // null: computed from the payment term
    int32_t CodiceNsBanca = 0;
};

// The instalment editor of one document: loads the instalments stored for
// it, lets the user generate them from the payment term, add, change and
// delete them, and on "Ok" replaces them all in one transaction.
class TViduRozForm : public QDialog {
public:
    TViduRozForm(QWidget* owner, const TViduRozInfo& info, std::shared_ptr<TTabXForm> hub);
    ~TViduRozForm() override;

    // One working row: an instalment as the window edits it. A row without
    // an amount has a null Importo, and keeps in ImportoRifiutato the typed
    // text no amount could be read from, shown again until it is mended;
    // CodiceInterno is the stored row it came from (0 for a new one).
    struct Riga {
        int NRata = 0;
        QDate DataScadenza;
        QVariant Importo;
        QString ImportoRifiutato;
        int32_t CodiceNsBanca = 0;
        QString Note;
        int EmessaRichPagamento = 0;
        int Pagato = 0;
        int Contabilizzato = 0;
        int32_t ID_Contabilizzato = 0;
        int Contabilizzato_Ins = 0;
        int32_t ID_Contabilizzato_Ins = 0;
        int Contabilizzato_PagIns = 0;
        int32_t ID_Contabilizzato_PagIns = 0;
        int32_t ID_Giro_Effetto_A_Banca = 0;
        int32_t CodiceInterno = 0;
    };

    void GeneraScadenze();
    void CaricaScadenze(const ArrayOfScadenze& scadenze);
    void AbilitaInserimento(bool v);

    const QVector<Riga>& Righe() const { return righe_; }
    int RigaCorrente() const { return corrente_; }
    void VaiARiga(int riga);
    const TViduRozInfo& Info() const { return info_; }

    // ---- handlers
    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonGeneraScadenzeClick();
    void ButtonNuovoClick();
    void ButtonEliminaClick();
    void ButtonAzzeraTuttoClick();
    void ButtonAnnullaClick();
    void ButtonMemorizzaClick();
    void ButtonNsBanca1Click();
    void ButtonNsBanca2Click();
    void EditNsBanca1Change();
    void EditNsBanca1Exit();
    void TimerNsBanca1Timer();
    void EditNsBanca2Change();
    void EditNsBanca2Exit();
    void TimerNsBanca2Timer();

    std::unique_ptr<Ui::ViduRozForm> ui;
    QTableWidget* GridScadenze;
    DecodificaRitardata* TimerNsBanca1;
    DecodificaRitardata* TimerNsBanca2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Testata();
    void Ricerche();
    // The row fields: written into the current row (posting the pending
    // edit), or shown from it.
    void Posta();
    void MostraRiga();
    void AggiornaGriglia();
    void Modificata();
    QString DescrizioneBanca(const QString& testo, bool& trovata);
    void CercaBanca(QLineEdit* edit, DecodificaRitardata* timer, bool riga);
    bool Salva();

    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<TDataModuleViduRozF> modulo_;
    TViduRozInfo info_;
    uint8_t tipo_ = 0;
    bool alternativo_ = false;
    QVector<Riga> righe_;
    int corrente_ = -1;
    bool inModifica_ = false; // the row fields hold changes not yet posted
    bool mostrando_ = false;  // the row fields are being filled from the row
    bool nuova_ = false;      // the current row was added and not yet posted
};
