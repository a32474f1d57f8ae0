#pragma once

// The RiBa presentation file for our bank, in the interbank CBI layout of
// fixed records of 120 characters ("formato SETIF"): a header record, seven
// records per instalment, a trailer record with the counts and the total.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "dataservices/RecordScadenze.h"

class TTabXForm;

// The settings of the file, kept in TABX as shared rows, and the company's
// data as creditor.
struct TParametriRiba {
    QString CodFissoTestaRiba = "IB";
    QString CodiceSIACliente;
    int PosCinRecord14 = 1; // 1 or 2: CIN written before our ABI; 3: never
    QString NomeSupporto;
    QString CodFissoCodaRiba = "EF";
    QString ProvinciaIntendenza;
    QString NumAutorizzIntendenza;
    QDate DataConcessIntendenza; // null: none
    bool ProvinciaSeparata = false;
    // 0 as formatted, 1 point becomes comma, 2 no separator (cents), 3 SeparatoreSpecificato.
    int SeparatoreDecimali = 0;
    QString SeparatoreSpecificato;
    QString RagSocCedente;
    QString IndirizzoCedente;
    QString CapCedente;
    QString CittaCedente;
    QString ProvinciaCedente;
    QString PICedente;
    QString CFCedente;
    QDate Oggi; // date of creation

    static TParametriRiba DaTabX(TTabXForm& hub);
};

// One exported instalment with its debtor.
struct TRataRiba {
    double IMPORTORATA = 0;
    QDate DATASCADENZA;
    QDate DATADOCUMENTO;
    QString NUMERODOCUMENTO;
    int32_t NUMERORATA = 0;
    QString CODICEPERSONA;
    QString CODICEBANCAABI;
    QString CODICESPORTELLOCAB;
    QString NCONTOCORRENTE;
    QString DESCRIZIONEBANCA;
    QString NOTE;
    QString RAGSOC;
    QString INDIRIZZO;
    QString CAP;
    QString CITTA;
    QString PROVINCIA;
    QString ID_FISC;
};

// The records of one file, built in order: the header at construction, the
// seven records of each instalment, the trailer at the end. Texts are turned
// into plain ASCII before they are cut, so that accented letters and signs
// such as "€" neither lengthen a record nor reach the bank as characters its
// reader refuses.
class TFileRiba {
public:
    TFileRiba(const TParametriRiba& parametri, const TBanca& nsBanca);

    // Throws std::runtime_error naming the instalment, its customer and the
    // field when the debtor's name would be empty in the file (texts of other
    // scripts are written in Latin letters first), or an address or city
    // would lose all its text, and when one of its records would not be
    // exactly 120 characters (an amount too wide for its field): the bank
    // refuses the whole file for one such record.
    void AggiungiRata(const TRataRiba& rata);
    // Appends the trailer; the file is then complete.
    void Chiudi();

    const QStringList& Righe() const { return righe_; }
    int Rate() const { return rate_; }

private:
    QString ImportoCampo(double importo, int larghezza) const;
    // TestoRiba of a text, kept for the file: a debtor's name and address
    // come back with every instalment of theirs.
    QString Piano(const QString& testo);

    TParametriRiba parametri_;
    TBanca banca_;
    // The parts of the records that are the same for every instalment.
    int contoDebitore_ = 12; // characters of the debtor's account
    QString bancaR14_;       // our CIN, ABI, CAB and account
    QString codaR14_;        // from the SIA code to the end
    QString corpoR20_;       // after N
    QString codaR50_;        // after the reference
    QString corpoR51_;       // after the receipt number
    QHash<QString, QString> piani_;
    QStringList righe_;
    int rate_ = 0;
    qint64 totaleCentesimi_ = 0;
};

// The amount in a field of the given width: zero-padded, two decimals, the
// separator as `modo` says (see TParametriRiba::SeparatoreDecimali).
QString FormattaImportoRiba(double importo, int larghezza, int modo, const QString& separatore);

// A text as a record field takes it: line breaks and other control
// characters become blanks, the rest plain ASCII.
QString TestoRiba(const QString& testo);

// The bytes of the file: every line ended by CR LF, the last one too.
QByteArray ContenutoFileRiba(const QStringList& righe);
