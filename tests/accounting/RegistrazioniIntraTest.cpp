/*
 * Checks the posting of one supplier invoice that is booked on to a customer. From a single set of
 * data, Esegui writes a supplier entry with causal 10, the supplier's instalments, a customer
 * entry with causal 11 and a transfer entry with causal 12, in that order. The tests build the
 * data with Dati, run the posting and read the tables back. Several of them make a write fail
 * partway, or post the same invoice again, because an interrupted posting keeps what it has
 * written and must be completed without duplicates.
 */
#include <gtest/gtest.h>

#include "IntraFixture.h"
#include "accounting/intra/RegistrazioniIntra.h"
#include "support/ScriptedDialogs.h"

namespace {

// Adds to the base fixture a complete, valid invoice and two readers of what was posted. The tests
// change single fields of the invoice, or a causal before it is decoded.
class RegistrazioniIntraTest : public IntraTest {
protected:
    // An invoice of T 122 and I 100 from F1 booked on C1, as the form
    // gathers it after its checks.
    TDatiFtIntra Dati(QChar tipo = 'F')
    {
        TDatiFtIntra dati;
        dati.DataRegistrazione = QDate(2026, 3, 10);
        dati.DataDocumento = QDate(2026, 3, 2);
        // The apostrophe is there on purpose, as in the bank's name: the entries keep it, while
        // the instalments store it as an acute accent.
        dati.NDocumento = "DE'77";
        // Total less taxable amount gives the VAT: 122 - 100 = 22.
        dati.Totale = 122;
        dati.Imponibile = 100;
        dati.Fornitore = "F1";
        dati.Cliente = "C1";
        dati.PagamentoFornitore = "5";
        dati.PagamentoCliente = "6";
        dati.CodIvaFornitore = "22";
        dati.CodIvaCliente = "22";
        // F gives an invoice and N a credit note; the amounts stay positive in both.
        dati.Tipo = tipo;
        EXPECT_TRUE(module->DecodificaCausale("10", dati.Acquisto));
        EXPECT_TRUE(module->DecodificaCausale("11", dati.Vendita));
        EXPECT_TRUE(module->DecodificaCausale("12", dati.Giro));
        // Side and account of the counterpart are taken from the causal, so the causal must have
        // been decoded by now. For the same reason a change to CAUSALI has no effect on data
        // gathered earlier.
        module->OttieniSegnoContoCParCausale(dati.Acquisto, dati.SegnoCParAcquisto, dati.ContoCParAcquisto);
        module->OttieniSegnoContoCParCausale(dati.Vendita, dati.SegnoCParVendita, dati.ContoCParVendita);
        dati.ContoFornitore = "04001000001";
        dati.ContropartitaFornitore = "06001000001";
        dati.CodiceBanca = 3;
        dati.NsBanca = 4;
        dati.DescrizioneBanca = "BANCA D'ITALIA";
        dati.CodiceBancaAbi = "01000";
        dati.CodiceSportelloCab = "03200";
        dati.NContoCorrente = "000000001";
        dati.CodiceIban = "IT60X0542811101000000123456";
        dati.Cin = "X";
        dati.TipoPagamentoFornitore = "2";
        dati.ContoCliente = "01001000001";
        dati.ContropartitaCliente = "05001000001";
        return dati;
    }
    // Internal codes of the entries of a causal, in order.
    QList<qint64> Registrazioni(int causale)
    {
        QList<qint64> codici;
        for (const QStringList& riga :
            Righe(QString("SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=%1 ORDER BY CODICEINTERNO").arg(causale)))
            codici << riga.first().toLongLong();
        return codici;
    }
    // Counts the instalments of the whole table, including those a test has inserted itself.
    int Rate() { return Conta("SELECT COUNT(*) FROM SCADFOR"); }
};

TEST_F(RegistrazioniIntraTest, InvoicePostsThreeBalancedEntriesWithProtocolsAndInstalments)
{
    TRegistrazioniIntra registrazioni(*module);
    ASSERT_TRUE(registrazioni.Esegui(Dati()));

    const auto acquisti = Registrazioni(10), vendite = Registrazioni(11), giri = Registrazioni(12);
    // The sizes are asserted first because the single elements are read by index from here on.
    ASSERT_EQ(acquisti.size(), 1);
    ASSERT_EQ(vendite.size(), 1);
    ASSERT_EQ(giri.size(), 1);
    EXPECT_EQ(registrazioni.CodiceInternoAcquisto, QString::number(acquisti[0]));
    // A line reads account, side, amount; the VAT line has taxable amount, VAT code and tax. Here
    // the credit of 122 equals 100 plus the tax of 22.
    EXPECT_EQ(Linee(acquisti[0]),
        QStringList({"04001000001 A 122", "06001000001 D 100", "02001000001 D 100/22/22"}));
    EXPECT_EQ(Linee(vendite[0]),
        QStringList({"01001000001 D 122", "05001000001 A 100", "03001000001 A 100/22/22"}));
    // The transfer takes the customer's 122 back to zero and the supplier's debt from 122 down to
    // 100, the taxable amount; the other 100 goes to 05002000001.
    EXPECT_EQ(Linee(giri[0]), QStringList({"04001000001 D 22", "05002000001 D 100", "01001000001 A 122"}));
    for (qint64 codice : {acquisti[0], vendite[0], giri[0]})
        EXPECT_EQ(Sbilancio(codice), 0) << codice;

    // Both entries have protocol 1 because they are numbered in different registers, A and V.
    EXPECT_EQ(Righe(QString("SELECT CODICEFORNITORE, CODICECLIENTE, NDOCUMENTO, DATADOCUMENTO, TIPOREGISTROIVA, "
                            "NPROTOCOLLO, PAGAMENTO, FLAGCLIFOR, IMPORTO, IMPONIBILE, ESERCIZIO FROM PNOTA "
                            "WHERE CODICEINTERNO IN (%1, %2) ORDER BY CODICEINTERNO")
                        .arg(acquisti[0])
                        .arg(vendite[0])),
        QList<QStringList>({{"F1", "<null>", "DE'77", "02/03/2026", "A", "1", "5", "1", "122", "100", "C"},
            {"<null>", "C1", "DE'77", "02/03/2026", "V", "1", "6", "0", "122", "100", "C"}}));
    EXPECT_EQ(Righe(QString("SELECT DESCRIZIONESUPPLEMENTARE, NDOCUMENTO, NPROTOCOLLO, CODICEFORNITORE, IMPORTO, "
                            "IMPONIBILE FROM PNOTA WHERE CODICEINTERNO=%1")
                        .arg(giri[0])),
        QList<QStringList>({{"GIRO CONTO", "<null>", "<null>", "<null>", "122", "<null>"}}));
    // The counter of the register moves together with the protocol given to the entry.
    EXPECT_EQ(Valore("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A'"), "1");

    // Two instalments of the supplier, the quote of the number as the acute accent.
    EXPECT_EQ(Righe("SELECT NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, TOTALERATE, CODICEPAGAMENTO, TIPOPAGAMENTO, "
                    "IMPORTODOCUMENTO, CODICEBANCAAPPOGGIO, DESCRIZIONEBANCA, CODICENSBANCA, TIPODOC, PAGATO, CIN "
                    "FROM SCADFOR ORDER BY NUMERORATA"),
        QList<QStringList>({{"DE´77", "NO LINEA", "1", "2", "5", "2", "100", "3", "BANCA D´ITALIA", "4", "0", "0", "X"},
            {"DE´77", "NO LINEA", "2", "2", "5", "2", "100", "3", "BANCA D´ITALIA", "4", "0", "0", "X"}}));
    // The two instalments share out the total of 122, not the 100 stored as the document amount.
    EXPECT_EQ(Valore("SELECT SUM(IMPORTORATA) FROM SCADFOR"), "122");
}

TEST_F(RegistrazioniIntraTest, CreditNoteSwapsTheGiroSidesAndMarksItsInstalments)
{
    TRegistrazioniIntra registrazioni(*module);
    ASSERT_TRUE(registrazioni.Esegui(Dati('N')));
    const auto giri = Registrazioni(12);
    ASSERT_EQ(giri.size(), 1);
    // Same accounts and amounts as for an invoice, with the sides exchanged: 22 + 100 in credit
    // against 122 in debit.
    EXPECT_EQ(Linee(giri[0]), QStringList({"04001000001 A 22", "05002000001 A 100", "01001000001 D 122"}));
    EXPECT_EQ(Sbilancio(giri[0]), 0);
    // The list of distinct values is a plain 1 only if all instalments carry the credit note's
    // type; an invoice writes 0.
    EXPECT_EQ(Valore("SELECT LIST(DISTINCT TIPODOC) FROM SCADFOR"), "1");
}

TEST_F(RegistrazioniIntraTest, ExistingInstalmentsOrNoPaymentWriteNoInstalments)
{
    // The number is written with the acute accent, the form in which instalments are stored, so
    // that it matches the invoice DE'77.
    CompanyExec("INSERT INTO SCADFOR (CODICEINTERNO, CODICEPERSONA, DATADOCUMENTO, NUMERODOCUMENTO, NUMERORATA, IMPORTORATA) "
                "VALUES (-1, 'F1', '2026-03-02', 'DE´77', 1, 122)");
    TRegistrazioniIntra registrazioni(*module);
    ASSERT_TRUE(registrazioni.Esegui(Dati()));
    // The row already there is the one counted: no instalment was added, yet the entries were
    // posted.
    EXPECT_EQ(Rate(), 1);
    EXPECT_EQ(Registrazioni(10).size(), 1);

    TDatiFtIntra senzaPagamento = Dati();
    // Another number makes this a new invoice; with the same one it would be refused as already
    // registered.
    senzaPagamento.NDocumento = "78";
    senzaPagamento.PagamentoFornitore.clear();
    ASSERT_TRUE(registrazioni.Esegui(senzaPagamento));
    EXPECT_EQ(Rate(), 1);
    EXPECT_EQ(Registrazioni(10).size(), 2);
}

// The form accepts a purchase causal without VAT register (its
// counter-party slot has a side): the purchase then takes no protocol and
// the posting goes on.
TEST_F(RegistrazioniIntraTest, ACausalWithoutVatRegisterGivesNoProtocolAndThePostingGoesOn)
{
    CompanyExec("UPDATE CAUSALI SET TIPOREGISTROIVA=NULL, NREGISTROIVA=0 WHERE CODICE=10");
    TDatiFtIntra dati = Dati();
    ASSERT_TRUE(module->DecodificaCausale("10", dati.Acquisto));
    TRegistrazioniIntra registrazioni(*module);
    ASSERT_TRUE(registrazioni.Esegui(dati));
    // Only the purchase loses its protocol: the sale still takes number 1 from its own register,
    // and the transfer has none in any case.
    EXPECT_EQ(Righe("SELECT CAUSALE, COALESCE(NPROTOCOLLO, 0) FROM PNOTA ORDER BY CODICEINTERNO"),
        QList<QStringList>({{"10", "0"}, {"11", "1"}, {"12", "0"}}));
}

TEST_F(RegistrazioniIntraTest, NoVatAndCausalSlotsInsteadOfTheCounterAccount)
{
    // With the counterpart switched off, the purchase takes its lines from slots 2 and 3 of the
    // causal instead of the supplier's counter-account.
    CompanyExec("UPDATE CAUSALI SET MOVIMENTACPARTITA=0, CONTO2='06001000001', DA2='D', TIPOIMPORTO2=1, "
                "CONTO3='05002000001', DA3='D', TIPOIMPORTO3=6 WHERE CODICE=10");
    TDatiFtIntra dati = Dati();
    ASSERT_TRUE(module->DecodificaCausale("10", dati.Acquisto));
    // Total equal to the taxable amount means no VAT. The VAT line is still written, without an
    // account and with a tax of 0, and so is the supplier's line of the transfer.
    dati.Totale = 100;
    TRegistrazioniIntra registrazioni(*module);
    ASSERT_TRUE(registrazioni.Esegui(dati));
    EXPECT_EQ(Linee(Registrazioni(10)[0]),
        QStringList({"04001000001 A 100", "06001000001 D 100", "05002000001 D 100", "<null> D 100/22/0"}));
    EXPECT_EQ(Linee(Registrazioni(12)[0]).first(), "04001000001 D 0");
}

// One failing step: the start of the error message, the list of what it says is kept, and how many
// rows must be in the tables before the retry.
struct GuastoIntra {
    int guasto; // the causal refused, 0 the instalments
    const char* errore;
    const char* restano;
    int acquisti, rate, vendite;
};

class GuastoIntraTest : public RegistrazioniIntraTest, public ::testing::WithParamInterface<GuastoIntra> {};

// The database refuses one write in the middle of the posting: what was
// written before stays and is named in the error; OK again writes only what
// is missing, and once more writes nothing at all.
TEST_P(GuastoIntraTest, FailureMidwayReportsWhatStaysAndTheRetryNeverPostsTwice)
{
    const GuastoIntra& caso = GetParam();
    Guasto(caso.guasto);
    // The same object is used for the failure, the retry and the repeated call, so nothing left
    // over from the failure may disturb the later ones.
    TRegistrazioniIntra registrazioni(*module);
    {
        // The block ends this script before the retry; the warning of the last call gets a script
        // of its own.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(caso.errore, MessageKind::Error);
        EXPECT_FALSE(registrazioni.Esegui(Dati()));
        ASSERT_EQ(dialogs.Shown().size(), 1);
        const QString testo = dialogs.Shown()[0].text;
        EXPECT_TRUE(testo.contains("guasto del disco simulato")) << testo.toStdString();
        EXPECT_TRUE(testo.contains(caso.restano)) << testo.toStdString();
    }
    EXPECT_EQ(Registrazioni(10).size(), caso.acquisti);
    EXPECT_EQ(Rate(), caso.rate);
    EXPECT_EQ(Registrazioni(11).size(), caso.vendite);
    // The transfer is the last step, so it is missing whichever write was refused.
    EXPECT_EQ(Registrazioni(12).size(), 0);

    Ripara();
    ASSERT_TRUE(registrazioni.Esegui(Dati()));
    // Still the code from the first attempt: the retry recognises the supplier entry already
    // stored and goes on from there.
    EXPECT_EQ(registrazioni.CodiceInternoAcquisto, "100");
    EXPECT_EQ(Registrazioni(10), QList<qint64>({100}));
    EXPECT_EQ(Rate(), 2);
    EXPECT_EQ(Registrazioni(11).size(), 1);
    EXPECT_EQ(Registrazioni(12).size(), 1);
    // One protocol per register, so the retry has not used up a second number.
    EXPECT_EQ(Valore("SELECT LIST(NPROTOCOLLO) FROM PNOTA WHERE CAUSALE IN (10, 11)"), "1,1");

    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: la fattura n° \"DE'77\" del 02/03/2026 del fornitore \"F1\" risulta già "
                          "registrata (cod.int. 100)",
        MessageKind::Warning);
    // With the posting complete, a further call is refused with a warning, and the counts below
    // stay at three entries and two instalments.
    EXPECT_FALSE(registrazioni.Esegui(Dati()));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM PNOTA"), 3);
    EXPECT_EQ(Rate(), 2);
}

// The counts follow the order of writing: a failure at the instalments leaves 1, 0, 0, at the
// customer entry 1, 2, 0 and at the transfer 1, 2, 1. Codes start at 100, so the customer entry is
// 101.
INSTANTIATE_TEST_SUITE_P(Passi, GuastoIntraTest,
    ::testing::Values(GuastoIntra {0, "Errore interno durante il salvataggio delle scadenze fornitore:",
                          "Restano memorizzati: registrazione fornitore cod.int. 100 (prot. 1).", 1, 0, 0},
        GuastoIntra {11, "Errore interno durante il salvataggio della registrazione cliente:",
            "Restano memorizzati: registrazione fornitore cod.int. 100 (prot. 1); 2 scadenze fornitore.", 1, 2, 0},
        GuastoIntra {12, "Errore interno durante il salvataggio della registrazione giro conto:",
            "Restano memorizzati: registrazione fornitore cod.int. 100 (prot. 1); 2 scadenze fornitore; "
            "registrazione cliente cod.int. 101 (prot. 1).",
            1, 2, 1}));

TEST_F(RegistrazioniIntraTest, AnInvoiceRegisteredWithOtherAmountsIsRefused)
{
    TRegistrazioniIntra registrazioni(*module);
    // Leaves an incomplete posting behind, the situation in which a retry would normally write the
    // missing entries.
    Guasto(11);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Errore interno durante il salvataggio della registrazione cliente:", MessageKind::Error);
        EXPECT_FALSE(registrazioni.Esegui(Dati()));
    }
    Ripara();
    TDatiFtIntra altra = Dati();
    // Same supplier, number and date but another total. Completing the posting would join entries
    // of different amounts, so it is refused and just the first supplier entry remains.
    altra.Totale = 244;
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("risulta già registrata con importi diversi (cod.int. 100)", MessageKind::Warning);
    EXPECT_FALSE(registrazioni.Esegui(altra));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM PNOTA"), 1);
}

} // namespace
