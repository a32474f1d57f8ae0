#pragma once

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "masterdata/common/FrameCampi.h"
#include "masterdata/common/ListaCodificata.h"
#include "platform/db/Query.h"

struct CampoDADUdev;
class DecodificaRitardata;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataModuleCliForF;
class TDataModuleDittaF;
class TTabXForm;

// What page 1 of a customer and of a supplier being inserted or edited have
// in common: identity, fiscal codes, address, contacts, accounts, payment
// and banks, their descriptions read a short time after the last change,
// the lookups of payment terms, banks and the counter-account, the IBAN
// dialog, the checks on leaving the fiscal fields and again at the save.
// The concrete page lays out its Designer file with the shared controls
// named alike, then calls CollegaPagina1.
class TFrameCliForPagina1Edit2 : public TFrameCampi {
public:
    QString DecodificaConto(const QString& codice);
    void DecodificaPagamento();
    void DecodificaBanca();

    void ButtonDescrizioneSinteticaClick();
    void ButtonControPartitaAbitualeClick();
    void ButtonCodicePagamentoClick();
    void ButtonBancaClick();
    void ButtonNsBancaClick();
    void ButtonIBANClick();

    void EditPiExit();
    void EditCfExit();
    void EditCodIBANExit();
    void EditContoExit(QLineEdit& edit);

    ListaCodificata TipiPaese, TipiPersona, Operatori;

    Query QueryAux2;

protected:
    // `tabella` is the register's table; `doppiaPI` the warning of a VAT
    // number another subject of it has.
    TFrameCliForPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub, TDataModuleCliForF& cliFor,
        const QString& tabella, const QString& doppiaPI);

    // After setupUi: the shared lists, handlers, decodings and exits.
    void CollegaPagina1();
    // Inizializza's shared part: the queries and the operators.
    void InizializzaPagina1();
    // The buttons that AbilitaControlli switches besides the shared ones.
    void AbilitaPagina1(bool abilita, std::initializer_list<QPushButton*> altri);
    // SettaPerInserimento's and SettaPerEditazione's shared part.
    void PreparaInserimento(const QString& codice);
    void PreparaEditazione();
    void InizioEditazione() { inEditazione_ = true; }
    // The checks of the save, in order; false at the first that fails, its
    // message shown and, when the page shows, the focus on its field.
    bool ControllaPagina1();
    // Leaving a checked field of the page.
    virtual void Uscita(QObject* campo);

    QLineEdit* Edit(const char* nome) const;
    TDataModuleDittaF& Ditta() const;
    bool FunzioneEsterna(int id);
    // The lookup library's answer; none when the lookup did not run.
    std::optional<QString> Ricerca(const QString& tabella, int progettoForm, int situazioneForm, int progetto, int situazione,
        const QString& campoPosizione, const QString& valorePosizione, const QList<CampoDADUdev>& campi,
        const QString& filtro = {});
    // The new record's text or the current row's: decodings wait for none.
    void CompletaDecodifiche();
    void Decodifica(QLineEdit* codice, QWidget* descrizione, int intervallo, std::function<void()> leggi);
    // A code of an INTEGER column: empty, or a whole number.
    bool ControllaNumero(QLineEdit* edit, const QString& etichetta);
    static void Avvisa(const QString& testo);

    bool eventFilter(QObject* watched, QEvent* event) override;

    TDataModuleCliForF& cliFor_;

private:
    void MostraTestata(const QString& codice, const QString& creazione, const QString& aggiornamento,
        const QVariant& op1, const QVariant& op2);

    QString tabella_;
    QString doppiaPI_;
    std::vector<DecodificaRitardata*> decodifiche_;
    bool inEditazione_ = false;
    bool avvisoCFPartitaIva_ = false;
    bool inUscita_ = false;
};
