#pragma once

// A small chart for the intra-EU invoices and the reverse charge: a purchase
// causal on VAT register A/1, a sale causal on V/1 and a giro causal without
// register; supplier F1 with its bank and a two-instalment payment term,
// customer C1; the invoice kinds "INTRA" (invoice) and "INTRANC" (credit
// note). The sequence GUASTO lets a test make the database refuse a journal
// entry of one causal, or any instalment, as a real failure would: unlike a
// table, it is seen at once by the session's long-running transaction.

#include "dataservices/ContabSessione.h"

class IntraTest : public ContabSessioneTest {
protected:
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, FORNITORE, "
                 "CLIENTE, DACLIFOR, MOVIMENTACPARTITA, IVAAUTOMAZIONI, CONTO1, DA1, TIPOIMPORTO1) "
                 "VALUES (10, 'FT ACQ. INTRA', 'A', 1, 1, 1, 0, 'A', 1, '22', '02001000001', 'D', 5)",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, FORNITORE, "
                 "CLIENTE, DACLIFOR, MOVIMENTACPARTITA, IVAAUTOMAZIONI, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2) "
                 "VALUES (11, 'FT VEN. INTRA', 'V', 1, 1, 0, 1, 'D', 1, '22', '05002000001', 'A', 3, '03001000001', 'A', 5)",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE) VALUES (12, 'GIROCONTO INTRA', 0, 0)",
                 "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('A', 1, 'ACQUISTI', 0)",
                 "INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('V', 1, 'VENDITE', 0)",
                 "INSERT INTO INIFTINT (TIPO, FT_NC, CAUSALEFTFORN, CAUSALEFTCLI, CAUSALEGIRO) VALUES ('INTRA', 'F', 10, 11, 12)",
                 "INSERT INTO INIFTINT (TIPO, FT_NC, CAUSALEFTFORN, CAUSALEFTCLI, CAUSALEGIRO) VALUES ('INTRANC', 'N', 10, 11, 12)",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO, DECORRENZA, NUMERORATE, DIFFGGRATA1DADECORR, "
                 "INTERVALLOMESITRARATE) VALUES (5, 'BONIFICO 30-60', 2, 1, 2, 30, 1)",
                 "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO) VALUES (6, 'RIMESSA DIRETTA', 1)",
                 "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')",
                 "INSERT INTO DIVISE (CODICE, DESCRIZIONE, CAMBIO) VALUES (2, 'DOLLARO USA', 1.1)",
                 "INSERT INTO FORNITO (CODICE, RAGSOC, INDIRIZZO, PI, CONTO, CONTROPARTITAABITUALE, CODICEPAGAMENTO, "
                 "CODICEBANCA, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE, NSBANCA, CODICEIBAN, CIN) "
                 "VALUES ('F1', 'LIEFERANT GMBH', 'HAUPTSTRASSE 1', '01234567890', '04001000001', '06001000001', 5, 3, "
                 "'BANCA D''ITALIA', '01000', '03200', '000000001', 4, 'IT60X0542811101000000123456', 'X')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, CONTROPARTITAABITUALE, CODICEPAGAMENTO) "
                 "VALUES ('C1', 'AUTOFATTURE INTRA', '01001000001', '05001000001', 6)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('01001000001', 'CLIENTE INTRA')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('02001000001', 'IVA SU ACQUISTI')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('03001000001', 'IVA SU VENDITE')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('04001000001', 'FORNITORE INTRA')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('05001000001', 'RICAVI INTRA')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('05002000001', 'GIRO INTRA')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE) VALUES ('06001000001', 'MERCI C/ACQUISTI')",
                 "CREATE SEQUENCE GUASTO",
                 "SET GENERATOR GUASTO TO -1",
                 "CREATE EXCEPTION GUASTO_PROVA 'guasto del disco simulato'",
                 "CREATE TRIGGER PNOTA_GUASTO FOR PNOTA BEFORE INSERT AS BEGIN "
                 "IF (GEN_ID(GUASTO, 0)=NEW.CAUSALE) THEN EXCEPTION GUASTO_PROVA; END",
                 "CREATE TRIGGER SCADFOR_GUASTO FOR SCADFOR BEFORE INSERT AS BEGIN "
                 "IF (GEN_ID(GUASTO, 0)=0) THEN EXCEPTION GUASTO_PROVA; END",
                 "CREATE TRIGGER FORNITO_GUASTO FOR FORNITO BEFORE UPDATE AS BEGIN "
                 "IF (GEN_ID(GUASTO, 0)=-2) THEN EXCEPTION GUASTO_PROVA; END",
                 "ALTER SEQUENCE PNOTACODICEINTERNO RESTART WITH 99",
             })
            CompanyExec(sql);
    }

    // The database refuses from now on the entries of the causal (0: the
    // instalments, -2: any change of a supplier), until Ripara.
    void Guasto(int causale) { CompanyExec(QString("SET GENERATOR GUASTO TO %1").arg(causale)); }
    void Ripara() { CompanyExec("SET GENERATOR GUASTO TO -1"); }
    void Tabx(const QString& nome, const QString& testo)
    {
        CompanyExec("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), '" + nome + "', '"
            + testo + "')");
    }

    QString Valore(const QString& sql)
    {
        const auto rows = Righe(sql);
        return rows.isEmpty() ? "<none>" : rows.first().first();
    }
    int Conta(const QString& sql) { return Valore(sql).toInt(); }
    // "account side amount" per line, VAT lines as "account side taxable/VAT code/VAT".
    QStringList Linee(qint64 codice)
    {
        QStringList linee;
        for (const QStringList& riga : Righe(QString("SELECT CONTO, DAREAVERE, IMPORTOTOTALE, IMPONIBILE, CODICEIVA, "
                                                     "IMPOSTA FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=%1 ORDER BY NRIGA")
                                                 .arg(codice))) {
            const auto n = [](const QString& v) { return v == "<null>" ? v : QString::number(v.toDouble()); };
            if (riga[4] != "<null>" && riga[4].toInt() > 0)
                linee << QString("%1 %2 %3/%4/%5").arg(riga[0], riga[1], n(riga[3]), riga[4], n(riga[5]));
            else
                linee << QString("%1 %2 %3").arg(riga[0], riga[1], n(riga[2]));
        }
        return linee;
    }
    // Debits less credits of the entry's lines (VAT lines with an account
    // count their tax), to the cent.
    double Sbilancio(qint64 codice)
    {
        TMovimenti movimenti;
        module->OttieniMovimentiPNota(QString::number(codice), movimenti);
        TQuadratura quadratura;
        module->CalcolaQuadratura(movimenti, quadratura);
        return quadratura.Differenza;
    }
};
