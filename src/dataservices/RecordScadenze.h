#pragma once

// The plain records the due-date operations and forms exchange. Dates are
// QDate (null = no date); amounts are double.

#include <QDate>
#include <QString>
#include <QVector>
#include <cstdint>

// A customer, one CLIENTI row.
struct TCliente {
    QString CODICE;
    QString RAGSOC;
    QString PI;
    QString CF;
    QString INDIRIZZO;
    QString CITTA;
    int32_t CODICEBANCA = 0;
    QString DESCRIZIONEBANCA;
    QString CODICEBANCAABI;
    QString CODICESPORTELLOCAB;
    QString CODICEIBAN;
    int32_t CODICEPAGAMENTO = 0;
    QString CIN;
    QString INFO10;
    QString NCONTOCORRENTE;
    int32_t NSBANCA = 0;
};

// A supplier, one FORNITO row.
struct TFornitore {
    QString CODICE;
    QString RAGSOC;
    QString PI;
    QString CF;
    QString INDIRIZZO;
    QString CITTA;
    int32_t CODICEBANCA = 0;
    QString DESCRIZIONEBANCA;
    QString CODICEBANCAABI;
    QString CODICESPORTELLOCAB;
    QString CODICEIBAN;
    int32_t CODICEPAGAMENTO = 0;
    QString CIN;
    QString NCONTOCORRENTE;
    int32_t NSBANCA = 0;
};

// A bank, one BANCHE row.
struct TBanca {
    int32_t CODICE = 0;
    QString DESCRIZIONE;
    QString CODICEBANCAABI;
    QString CODICESPORTELLOCAB;
    QString AGENZIA;
    QString CODICECIN;
    QString NSNUMCONTOCORRENTE;
};

// A payment term, one PAGAMENT row; the flags are true when their column is 1.
struct TPagamento {
    int32_t CODICE = 0;
    QString DESCRIZIONE;
    uint16_t TIPOPAGAMENTO = 0;
    int16_t DECORRENZA = -1; // 0 document date, 1 end of month, 2 fixed day; -1 none
    int16_t GIORNODECORRENZA = 0;
    bool RICHIEDENCONTOCORRENTE = false;
    double VALOREMINIMORATA = 0;
    int32_t NUMERORATE = 0;
    int32_t MESEESCLUSO1 = 0;
    int32_t MESEESCLUSO2 = 0;
    int32_t MESEESCLUSO3 = 0;
    int32_t TIPOESCLUSIONE1 = 0;
    int32_t TIPOESCLUSIONE2 = 0;
    int32_t TIPOESCLUSIONE3 = 0;
    int32_t GIORNOPOSTICIPO1 = 0;
    int32_t GIORNOPOSTICIPO2 = 0;
    int32_t GIORNOPOSTICIPO3 = 0;
    int32_t DIFFGGRATA1DADECORR = 0;
    int32_t INTERVALLOMESITRARATE = 0;
    bool IVASUPRIMARATA = false;
    bool PRIMARATASOLOIVA = false;
    QString CONDIZIONIPAGAMENTO;
    QString MODALITAPAGAMENTO;
};

// One instalment as the due-date forms keep it.
struct TScadenza {
    int16_t NUMERORATA = 0;
    QDate DATASCADENZA;
    double IMPORTORATA = 0;
    int32_t CODICEINTERNO = 0; // 0: not yet stored
    int32_t CODICENSBANCA = 0;
    bool EMESSARICHIESTAPAGAMENTO = false;
    int16_t PAGATO = 0; // 0 open, 1 paid, 2 unpaid bill, 3 unpaid bill later paid
    bool CONTABILIZZATO = false;
    int32_t ID_CONTABILIZZATO = 0;
    bool CONTABILIZZATO_INS = false;
    int32_t ID_CONTABILIZZATO_INS = 0;
    bool CONTABILIZZATO_PAGINS = false;
    int32_t ID_CONTABILIZZATO_PAGINS = 0;
    QString NOTE;
    int32_t ID_GIRO_EFFETTO_A_BANCA = 0;
};

using ArrayOfScadenze = QVector<TScadenza>;
using ArrayOfInteger = QVector<int32_t>;

// One finding of the bank checks of an editing session.
struct TSegnalazioniScad {
    QDate DATADOCUMENTO;
    QString NUMERODOCUMENTO;
    QString CODICEPERSONA;
    int32_t NUMERORATA = 0;
    QString Segnalazione;
    bool Bloccante = false; // true: the operation must not go on
};

using ArrayOfSegnalazioniScad = QVector<TSegnalazioniScad>;
