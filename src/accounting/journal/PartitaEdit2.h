#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "dataservices/RecordContabili.h"
#include "framework/FrameAnagrafica.h"
#include "platform/format/NumeroDigitato.h"

namespace Ui {
class PartitaEdit2Frame;
}

class DecodificaRitardata;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TCelleMovimenti;
class TDataModuleContabF;
class TEditData;
class TTabXForm;

// The page on which a journal entry is inserted or edited: the header, whose
// fields the causal decides, and the entry's lines in two grids (account
// lines and VAT lines) that are written only when the entry is saved.
class TPartitaEdit2Frame : public TFrameAnagrafica {
public:
    explicit TPartitaEdit2Frame(QWidget* parent = nullptr);
    ~TPartitaEdit2Frame() override;

    std::shared_ptr<TTabXForm> Hub;
    std::shared_ptr<TDataModuleContabF> Modulo;

    void Inizializza() override;
    void AbilitaControlli(bool on) override;
    void SettaPerInserimento(const QVariant& codice) override;
    void SettaPerEditazione() override;

    // Checks and writes the entry (mode 1: a new entry whose stub row the
    // form inserted). False after the message of a refusal, with nothing
    // written. A failed write throws with the text for the user after
    // rolling back the lines and the header together; for a new entry the
    // stub is then removed and StubEliminato tells the form so.
    bool Memorizza(const QString& codice, int modo);
    // Rewrites the entry's lines on the main transaction (no commit).
    bool SalvaMovimenti(const QString& codice);
    bool StubEliminato = false;
    // The registration date shown (invalid when none).
    QDate DataRegistrazione() const;
    // A typed amount of the header or of a grid cell (or the rate, with
    // its column); empty is 0.
    static bool LeggiImportoTestata(const QString& testo, double& valore, ColonnaNumerica colonna = ColonnaImportoDoppio);
    // A stored number as an edit or a cell shows it, with at least
    // `decimaliMinimi` decimals and every decimal of its 15 significant
    // digits: read back, it is the stored value without binary dust.
    static QString TestoNumero(double valore, int decimaliMinimi);

    // A payment to a supplier with withholding tax: the amount checked
    // against the invoice's amount to pay (filled in when none was typed).
    void CheckRitAcc();
    // The withholding-tax invoice whose payment date the next save sets.
    QString FatturaRitenutaDaPagare;

    // True when the causal exists.
    bool AgganciaCausale(const QString& codice);
    // Where typing starts: the causal while it can still change, else the
    // document date when the causal asks for one, else the amount.
    QWidget* PrimoCampo() const;
    void AgganciaPagamento();

    // ---- the movement grids
    void CaricaGriglie(const QString& codice);
    void AggiungiMovimentiSuGriglie(const TMovimenti& movimenti);
    void OttieniMovimentiDaGriglie(TMovimenti& movimenti) const;
    void AgganciaContoMovimenti1(const QString& codice, bool proponiSegno);
    void AgganciaContoMovimenti2(const QString& codice);
    // The account as the chart writes it; a code not in the chart as typed,
    // with an empty description.
    QString ContoNormalizzato(const QString& codice, QString& descrizione);
    void AgganciaCodIva(const QString& codice);
    void AggiornaImposta();
    void ModificaImposta();
    void AggiornaQuadratura();
    // A new empty row at the end of the grid, made current.
    void NuovaRiga(QTableWidget* griglia);
    void EliminaRiga(QTableWidget* griglia);

    // Button handlers.
    void ButtonImponibileClick();
    void ButtonNProtocolloClick();
    void ButtonMostraMovimentiClick();
    void ButtonCalcolaSaldoClick();
    void ButtonCausaleClick();
    void ButtonPersonaClick();
    void ButtonPagamentoClick();
    void ButtonRegIvaClick();
    // The whole supplementary text in the notes dialog, edited.
    void ButtonDescrSupplClick();
    // The subject's register form, editing the shown subject; the subject
    // it closes on with OK becomes the entry's.
    void ButtonEditaPersonaClick();
    // The date chosen in the registration-date dialog, and the number of
    // the registration recomputed for that day.
    void ButtonDataRegistrazioneClick();

    // Columns of the two grids.
    static constexpr int M1Conto = 0, M1DareAvere = 1, M1DescrizioneConto = 2, M1ImportoTotale = 3,
                         M1DescrizioneSupplementare = 4;
    static constexpr int M2CodiceIva = 0, M2DescrizioneRidotta = 1, M2Aliquota = 2, M2Conto = 3, M2DareAvere = 4,
                         M2Imponibile = 5, M2Imposta = 6, M2DescrizioneSupplementare = 7;

    // The side of the first account line: proposes the sides of the next.
    QString PrimoSegno;
    // The full supplementary text of the entry (EditDescrSuppl shows 30).
    QString Note;
    TCausale Causale;
    bool CausaleEsistente = false;
    int TipoPersona = 0; // 0 customer, 1 supplier
    QString ContoErarioIVAAcq, ContoErarioIVAVen;

    std::unique_ptr<Ui::PartitaEdit2Frame> ui;
    QPushButton *ButtonMemorizza, *ButtonAnnulla;
    QLineEdit* EditCodiceInterno;
    QTableWidget *GridMovimenti1, *GridMovimenti2;
    std::unique_ptr<DecodificaRitardata> TimerPersona, TimerPagamento;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Collega();
    void PreparaGriglie();
    // A value typed into a grid cell that its column cannot hold is refused
    // with a warning, and the cell opens again on the text typed.
    void ControllaCelle();
    // A refused cell waits to be mended: nothing is saved meanwhile.
    bool CellaRifiutata() const;
    void LeggiRagSocPersona();
    // The characters the subject's table keeps in its code, as the engine
    // describes a look-up of it (-1: not told); a longer code names no
    // subject, and a look-up of it would be refused in the engine's words.
    int LarghezzaCodicePersona() const;
    bool PersonaTroppoLunga() const;
    void LeggiDescrizionePagamento();
    void EsciDaPersona();
    void GridMovimenti1KeyUp(int key, Qt::KeyboardModifiers modificatori);
    void GridMovimenti2KeyUp(int key, Qt::KeyboardModifiers modificatori);
    void ColExit(QTableWidget* griglia, int riga, int colonna);
    void CellaModificata(QTableWidget* griglia, int riga, int colonna);
    // A warning, the focus on the control; the save's refusals end so.
    bool Rifiuta(const QString& testo, QWidget* focus = nullptr);

    // The first row of a read: on the main transaction, or a private one.
    QVariantList LeggiRiga(const QStringList& sql, const std::vector<std::pair<QString, QVariant>>& parametri,
        bool principale = false) const;
    QString Cella(const QTableWidget* griglia, int riga, int colonna) const;
    double Numero(const QTableWidget* griglia, int riga, int colonna) const;
    void ScriviCella(QTableWidget* griglia, int riga, int colonna, const QString& testo);
    void ScriviNumero(QTableWidget* griglia, int riga, int colonna, double valore, const QString& formato);
    void ScriviImporto(QTableWidget* griglia, int riga, int colonna, double valore);
    bool RigaVuota(const QTableWidget* griglia, int riga) const;
    // The grid's current row, a new one when it has none.
    int RigaCorrente(QTableWidget* griglia);

    QString causaleEntrata_, personaEntrata_;
    bool riempimento_ = false;
    // LarghezzaCodicePersona of customers (0) and suppliers (1), once described.
    mutable int larghezzaCodice_[2] = {-2, -2};
    std::vector<TCelleMovimenti*> celle_; // owned by their grids
    // Grids whose current cell the user changed and has not left yet: the
    // save applies its exit rules, and leaves an untouched cell as loaded.
    QSet<const QTableWidget*> cellaModificata_;
};
