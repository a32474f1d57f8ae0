/*
 * Checks the account ledger from calculation to output: journal entries go in as SQL, a calculator
 * turns them into rows and totals, and a form, a PDF print and a text export show the result. A
 * shared fixture fills the chart of accounts and the lookup tables, and each test adds its own
 * journal before asking for a ledger. Expected values come from the entries themselves, either
 * summed a second time in whole cents or worked out by hand. Derived fixtures add the PARTITARI
 * work table, where each computed ledger is stored under a session code, and a print setup with
 * report files and headings. Calculator, form and print read settings such as
 * "ColonnaRiportoSaldo" from the session's hub, so several tests change one halfway and compute
 * again.
 */
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <gtest/gtest.h>
#include <map>

#include "dataservices/CalcolaPartitario.h"
#include "dataservices/ContabSessione.h"
#include "dataservices/MostraPartitario.h"
#include "dataservices/StampaPartitario.h"
#include "framework/ReportTestSupport.h"
#include "support/BuildLayout.h"
#include "support/ScriptedDialogs.h"

namespace {

// Accounts are codes that extend their parent's: '04' and '04001' are the TIPO 1 and 2 levels
// above this TIPO 3 account. Journal lines in these tests are posted to TIPO 3 accounts.
const char* const ClienteConto = "04001000001";
const char* const RicaviConto = "07001000005";

// A chart of accounts with a customer, the 22 % VAT code and two causals,
// one of which composes the operation description from the document.
class PartitarioTest : public ContabSessioneTest {
protected:
    // The base set-up comes first because Esegui needs the hub's connection and transaction.
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        // Causal 10 carries the AUTOCOMP flags and the separator '-', which is how document 15 of
        // 3 March 2024 becomes "Fatt. n.15-03/03/2024". Causal 20 leaves them out, so its
        // operations start with the plain "Incasso". Customer C1 is tied to the ledger through
        // CONTO; the print takes the name, address, agent and payment in its header from there.
        Esegui({"INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001000001', 3, 'Crediti v/clienti')",
            "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04', 1, 'Crediti')",
            "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('04001', 2, 'Clienti')",
            "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('07001000005', 3, 'Ricavi vendite')",
            "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('07001000006', 3, 'Ricavi servizi')",
            "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('02005000001', 3, 'IVA a debito')",
            "INSERT INTO PCONTI (CODICE, TIPO, DESCRIZIONE) VALUES ('01001000001', 3, 'Cassa')",
            "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')",
            "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (10, 10, 'IVA 10%')",
            "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, DESCRIZIONESINTETICA, AUTOCOMPDESCRSINT, AUTOCOMPNUMDOC,"
            " AUTOCOMPDATADOC, AUTOCOMPSEPNUMDATA) VALUES (10, 'Fattura di vendita', 'Fatt.', 1, 1, 1, '-')",
            "INSERT INTO CAUSALI (CODICE, DESCRIZIONE) VALUES (20, 'Incasso')",
            "INSERT INTO AGENTI (CODICE, DESCRIZIONE) VALUES (3, 'Bianchi')",
            "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (5, 'Rimessa diretta 30 gg')",
            "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, AGENTE, CODICEPAGAMENTO, INDIRIZZO, NUMEROCIVICO, CAP,"
            " CITTA, PROVINCIA, PI) VALUES ('C1', 'Rossi S.p.A.', '04001000001', 3, 5, 'Via Roma', '12', '20100',"
            " 'Milano', 'MI', '01234567890')"});
    }

    // Statements on the session's own connection, committed together.
    void Esegui(const QStringList& statements)
    {
        // Statements run in list order, so an entry's header can precede its lines within one
        // call.
        for (const QString& sql : statements) {
            Query query(&hub->IBDatabase1, &hub->IBTransaction1);
            query.SetSQL(sql);
            query.ExecQuery();
        }
        // A single commit after the loop makes the whole list visible to other connections
        // together. The retaining form keeps the transaction open, so the module can go on using
        // it for the calculations that follow.
        hub->IBTransaction1.CommitRetaining();
    }
    // Builds the INSERT of an entry's header. Only the date gets its quotes here and must be month
    // first; the other text arguments are pasted in as SQL, so a caller passes "NULL" or a literal
    // with its own quotes, such as "'Rossi'".
    static QString Testata(int codice, const char* data, int numero, const char* causale,
        const char* descrizione = "NULL", const char* documento = "NULL", const char* dataDocumento = "NULL",
        const char* protocollo = "NULL")
    {
        return QString("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE,"
                       " DESCRIZIONESUPPLEMENTARE, NDOCUMENTO, DATADOCUMENTO, NPROTOCOLLO)"
                       " VALUES (%1, '%2', %3, %4, %5, %6, %7, %8)")
            .arg(codice).arg(data).arg(numero).arg(causale, descrizione, documento, dataDocumento, protocollo);
    }
    // Builds the INSERT of one entry line. Account and side are quoted here, while the VAT code
    // and the description are pasted in as SQL and need their own quotes or "NULL". A line becomes
    // a VAT line by having a code, and then its tax is the amount that counts. Amounts are written
    // with two fixed decimals, so 0.1 goes in as 0.10.
    static QString Riga(int codice, int nriga, const char* conto, const char* lato, double totale,
        const char* iva = "NULL", double imposta = 0, const char* descrizione = "NULL")
    {
        return QString("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE,"
                       " CODICEIVA, IMPOSTA, DESCRIZIONESUPPLEMENTARE) VALUES (%1, %2, '%3', '%4', %5, %6, %7, %8)")
            .arg(codice).arg(nriga).arg(conto, lato).arg(totale, 0, 'f', 2).arg(iva).arg(imposta, 0, 'f', 2)
            .arg(descrizione);
    }

    // Two entries of December 2024 (the customer's debit 500 and credit 200
    // before the ledger's range) and three of January 2025: a sale with a
    // VAT line, a sale on two revenue accounts, a cash receipt.
    void Vendite()
    {
        // Each January sale balances once the tax is added: 122 = 100 + 22 and 200 = 100 + 64 +
        // 36. The VAT lines have a total of 0 and carry the amount as tax. For the customer this
        // gives debits of 500 + 122 + 200 = 822 and credits of 200 + 122 = 322, the figures that
        // the ledger and print tests expect.
        Esegui({Testata(4, "12/20/2024", 1, "10"), Riga(4, 1, ClienteConto, "D", 500), Riga(4, 2, RicaviConto, "A", 500),
            Testata(5, "12/21/2024", 1, "20"), Riga(5, 1, "01001000001", "D", 200), Riga(5, 2, ClienteConto, "A", 200),
            Testata(1, "01/10/2025", 1, "10", "'Rossi'", "'15'", "'03/03/2024'", "7"),
            Riga(1, 1, ClienteConto, "D", 122), Riga(1, 2, RicaviConto, "A", 100),
            Riga(1, 3, "02005000001", "A", 0, "22", 22, "'Arrotondata imposta'"),
            Testata(2, "01/12/2025", 1, "10", "NULL", "'16;B'", "'01/12/2025'", "8"),
            Riga(2, 1, ClienteConto, "D", 200), Riga(2, 2, RicaviConto, "A", 100),
            Riga(2, 3, "07001000006", "A", 64), Riga(2, 4, "02005000001", "A", 0, "22", 36),
            Testata(3, "01/15/2025", 1, "20", "'Saldo fattura'"), Riga(3, 1, "01001000001", "D", 122),
            Riga(3, 2, ClienteConto, "A", 122, "NULL", 0, "'contanti'")});
    }

    // Computes a ledger the way the tests need it most often: reset the structure, set the
    // account, then calculate. An invalid QDate leaves that end of the period open. With
    // totaliIniziali the movements before the start date are gathered in an opening row.
    TPartitario Partitario(const QString& conto, const QDate& inizio, const QDate& fine, bool totaliIniziali)
    {
        TCalcolaPartitario calcolo(*module);
        calcolo.DataInizio = inizio;
        calcolo.DataFine = fine;
        calcolo.TotaliIniziali = totaliIniziali;
        TPartitario partitario;
        module->ResetPartitario(partitario);
        partitario.Conto = conto;
        calcolo.Calcola(partitario);
        return partitario;
    }
};

// A journal of random amounts over two years on four accounts, some lines
// with a known VAT code, some with one CODIVA does not hold (both counting
// with their tax, as the ledger counts them), summed again here in whole
// cents; the ledger of each period ends on the same totals.
TEST_F(PartitarioTest, PeriodTotalsAndBalancesMatchSumsOfTheJournal)
{
    const char* const conti[] = {ClienteConto, RicaviConto, "02005000001", "01001000001"};
    // One journal line as the ledger should count it: centesimi holds the total of an account
    // line, or the tax of a line with a VAT code.
    struct Linea { QString conto; QChar lato; qint64 centesimi; QDate data; };
    std::vector<Linea> linee;
    QStringList sql;
    // A fixed seed repeats the same journal on every run, so a failure can be reproduced. The
    // unsigned multiplication wraps at 32 bits by design, and the shift drops the lowest bits,
    // which repeat after very few steps. Adding, removing or reordering a call to caso changes all
    // the data after it.
    quint32 seme = 12345;
    auto caso = [&seme](int n) { seme = seme * 1103515245u + 12345u; return int((seme >> 8) % quint32(n)); };
    for (int codice = 1; codice <= 60; ++codice) {
        // Offsets run from 0 to 729, so the dates lie between 1 January 2024 and 30 December 2025.
        // That leaves the period from 2026 on without a line.
        const QDate data = QDate(2024, 1, 1).addDays(caso(730));
        sql << Testata(codice, qPrintable(data.toString("MM/dd/yyyy")), codice, "20");
        for (int nriga = 1; nriga <= 3; ++nriga) {
            const char* conto = conti[caso(4)];
            const char* lato = caso(2) ? "D" : "A";
            // Drawn in cents, up to 999.99 for the total and 199.99 for the tax. The three lines
            // of an entry need not balance, because the sums are taken per account.
            const qint64 totale = caso(100000), imposta = caso(20000);
            const int tipo = caso(3); // 0 account line, 1 VAT code 22, 2 a code CODIVA does not hold
            const char* iva = tipo == 0 ? "NULL" : tipo == 1 ? "22" : "99";
            sql << Riga(codice, nriga, conto, lato, totale / 100.0, iva, imposta / 100.0);
            // The expected amount is kept as an integer, so the reference sums carry no rounding
            // error of their own.
            linee.push_back({conto, QChar(lato[0]), tipo == 0 ? totale : imposta, data});
        }
    }
    Esegui(sql);

    // Sums one account's lines again, independently of the database. Both ends of the period are
    // inclusive, and an invalid date means no limit on that side, the same reading the calculators
    // are held to.
    auto somme = [&](const QString& conto, const QDate& inizio, const QDate& fine) {
        qint64 dare = 0, avere = 0;
        for (const Linea& linea : linee)
            if (linea.conto == conto && (!inizio.isValid() || linea.data >= inizio)
                && (!fine.isValid() || linea.data <= fine))
                (linea.lato == 'D' ? dare : avere) += linea.centesimi;
        return std::pair(dare, avere);
    };
    TCalcoloProgrPConti calcolo(*module);
    // The open period, one closed at both ends, one with only a start, one with only an end, and
    // one after the last entry, where the totals must be zero.
    const std::pair<QDate, QDate> periodi[] = {{QDate(), QDate()}, {QDate(2024, 4, 1), QDate(2024, 9, 30)},
        {QDate(2025, 1, 1), QDate()}, {QDate(), QDate(2024, 12, 31)}, {QDate(2026, 1, 1), QDate()}};
    for (const char* conto : conti) {
        for (const auto& [inizio, fine] : periodi) {
            TProgrPConti progressivi;
            progressivi.Conto = conto;
            calcolo.Calcola(progressivi, inizio, fine);
            const auto [dare, avere] = somme(conto, inizio, fine);
            SCOPED_TRACE(QString("%1 %2 %3").arg(conto, inizio.toString(), fine.toString()).toStdString());
            // The calculator adds doubles while the reference adds cents, so a tiny difference is
            // allowed; 1e-6 is still far below one cent.
            EXPECT_NEAR(progressivi.TotaleDare, dare / 100.0, 1e-6);
            EXPECT_NEAR(progressivi.TotaleAvere, avere / 100.0, 1e-6);
            // The balance stands on the heavier side and the other side is zero: with 300 cents of
            // debit and 500 of credit, SaldoDare is 0 and SaldoAvere is 2.
            EXPECT_NEAR(progressivi.SaldoDare, std::max<qint64>(dare - avere, 0) / 100.0, 1e-6);
            EXPECT_NEAR(progressivi.SaldoAvere, std::max<qint64>(avere - dare, 0) / 100.0, 1e-6);
            // No opening row is asked for, so the ledger's totals cover the period alone and can
            // be compared with the progressive totals.
            const TPartitario partitario = Partitario(conto, inizio, fine, false);
            EXPECT_NEAR(partitario.TotaleDare, progressivi.TotaleDare, 1e-6);
            EXPECT_NEAR(partitario.TotaleAvere, progressivi.TotaleAvere, 1e-6);
        }
    }

    // Without closings every line counts; after the closing of 31/12/2024
    // only the lines from 1/1/2025 on.
    for (const bool chiusura : {false, true}) {
        // The closings are added only on the second pass, so the first one sees an empty table. Of
        // the two rows the later date must win, otherwise the lines of 2024 would still be
        // counted.
        if (chiusura)
            Esegui({"INSERT INTO LOGCHIUAPECONT (DATACHIUSURA, DATAAPERTURA) VALUES ('12/31/2023', '01/01/2024')",
                "INSERT INTO LOGCHIUAPECONT (DATACHIUSURA, DATAAPERTURA) VALUES ('12/31/2024', '01/01/2025')"});
        EXPECT_EQ(module->DataUltimaChiusura(), chiusura ? QDate(2024, 12, 31) : QDate());
        // The setting decides the side on which a balance is reported: with "1" on its own side,
        // with "0" on the opposite one, where it squares the account.
        for (const bool colonnaPropria : {false, true}) {
            hub->SettaValoreTabX("ColonnaRiportoSaldo", colonnaPropria ? "1" : "0", false);
            for (const char* conto : conti) {
                const auto [dare, avere] = somme(conto, chiusura ? QDate(2025, 1, 1) : QDate(), QDate());
                // Starting values that no calculation returns, so an output left unwritten shows
                // up as a failure.
                double saldo = -1;
                QString segno = "?";
                module->CalcolaSaldo(conto, saldo, segno);
                EXPECT_NEAR(saldo, std::abs(dare - avere) / 100.0, 1e-6) << conto;
                // Equal sums have no side. Otherwise a debit surplus gives "D" when the balance
                // keeps its own column and "A" when it does not, and a credit surplus gives the
                // reverse.
                const QString atteso = dare == avere ? "" : (dare > avere) == colonnaPropria ? "D" : "A";
                EXPECT_EQ(segno, atteso) << conto;
            }
        }
    }
}

TEST_F(PartitarioTest, ClosingsWithoutDateAreNoClosingsAndEvenAccountsHaveNoSide)
{
    // This closing has an opening date but no closing date, so it must not count as the last one.
    // The entry has 80 on both sides of the same account, which makes the balance zero and its
    // side empty.
    Esegui({"INSERT INTO LOGCHIUAPECONT (DATACHIUSURA, DATAAPERTURA) VALUES (NULL, '01/01/2025')",
        Testata(1, "05/05/2020", 1, "20"), Riga(1, 1, ClienteConto, "D", 80), Riga(1, 2, ClienteConto, "A", 80)});
    EXPECT_EQ(module->DataUltimaChiusura(), QDate());
    double saldo = -1;
    QString segno = "?";
    module->CalcolaSaldo(ClienteConto, saldo, segno);
    EXPECT_EQ(saldo, 0);
    EXPECT_EQ(segno, "");
}

// A line whose VAT code CODIVA does not hold is a VAT line all the same:
// the account's totals, its balance and its ledger count its tax (3), not
// its total (13).
TEST_F(PartitarioTest, AVatCodeMissingFromTheTableCountsWithItsTaxEverywhere)
{
    // Two entries on either side of 1 January 2025, each with total 13 and tax 3. Counting the tax
    // gives 3 + 3 = 6; counting the totals would give 26.
    Esegui({Testata(1, "12/10/2024", 1, "20"), Riga(1, 1, "02005000001", "D", 13, "99", 3),
        Riga(1, 2, "01001000001", "A", 3), Testata(2, "01/10/2025", 1, "20"),
        Riga(2, 1, "02005000001", "D", 13, "99", 3), Riga(2, 2, "01001000001", "A", 3)});
    TCalcoloProgrPConti calcolo(*module);
    TProgrPConti progressivi;
    progressivi.Conto = "02005000001";
    calcolo.Calcola(progressivi, QDate(), QDate());
    EXPECT_DOUBLE_EQ(progressivi.TotaleDare, 6);
    double saldo = -1;
    QString segno;
    module->CalcolaSaldo("02005000001", saldo, segno);
    EXPECT_DOUBLE_EQ(saldo, 6);
    // Starting in 2025 moves the first entry into the opening row, so the same rule is checked on
    // both paths: 3 in the opening row, 3 in the period and a running balance of 6.
    const TPartitario partitario = Partitario("02005000001", QDate(2025, 1, 1), QDate(), true);
    ASSERT_EQ(partitario.Righe.size(), 2);
    EXPECT_DOUBLE_EQ(partitario.Righe[0].Dare, 3) << "the opening row";
    EXPECT_DOUBLE_EQ(partitario.Righe[1].Dare, 3);
    EXPECT_DOUBLE_EQ(partitario.Righe[1].SaldoProg, 6);
    EXPECT_DOUBLE_EQ(partitario.TotaleDare, 6);
}

TEST_F(PartitarioTest, TheLedgerOfASaleShowsCounterAccountsTheOpeningRowAndTheRunningBalance)
{
    Vendite();
    QProgressBar barra;
    TCalcolaPartitario calcolo(*module);
    // No end date is set, so the ledger runs on to the last entry, that of 15 January.
    calcolo.DataInizio = QDate(2025, 1, 1);
    calcolo.TotaliIniziali = true;
    calcolo.BarraProgresso = &barra;
    TPartitario cliente;
    module->ResetPartitario(cliente);
    cliente.Conto = ClienteConto;
    calcolo.Calcola(cliente);
    EXPECT_EQ(barra.value(), 100);
    // The opening row is not counted here, though it is in Righe: three movements, four rows.
    EXPECT_EQ(cliente.NumeroRighe, 3);
    EXPECT_EQ(cliente.TipoCliFor, 0);
    // The totals include what came before the start date: 500 + 122 + 200 in debit and 200 + 122
    // in credit.
    EXPECT_EQ(cliente.TotaleDare, 822);
    EXPECT_EQ(cliente.TotaleAvere, 322);
    // A fatal check, because the rows are read by index below.
    ASSERT_EQ(cliente.Righe.size(), 4);

    const TPartitario_Riga& apertura = cliente.Righe[0];
    EXPECT_EQ(apertura.DescrizioneOperazione, "Totali iniziali");
    EXPECT_EQ(apertura.Dare, 500);
    EXPECT_EQ(apertura.Avere, 200);
    EXPECT_EQ(apertura.SaldoProg, 300);
    EXPECT_FALSE(apertura.DataRegistrazione.isValid());
    EXPECT_EQ(apertura.CodiceInternoReg, 0);
    EXPECT_TRUE(apertura.ControPartita.isEmpty() && apertura.Causale.isEmpty());

    // Flattens a row into strings so that one comparison covers its fields and a mismatch prints
    // them together. An invalid date becomes an empty string.
    auto riga = [](const TPartitario_Riga& r) {
        return QStringList {QString::number(r.CodiceInternoReg), r.DataRegistrazione.toString("dd/MM/yyyy"),
            r.Causale, r.DescrizioneSupplementare, QString::number(r.Dare), QString::number(r.Avere),
            QString::number(r.SaldoProg), r.ControPartita, r.DescrizioneOperazione, QString::number(r.NProtocollo),
            r.DataDocumento.toString("dd/MM/yyyy"), r.NumeroDocumento};
    };
    // The running balance goes on from the opening row, 300 + 122 = 422. The sale also has a VAT
    // line in credit, yet the counter-account is the revenue account and not "DIVERSI".
    EXPECT_EQ(riga(cliente.Righe[1]),
        QStringList({"1", "10/01/2025", "Fattura di vendita", "Rossi", "122", "0", "422", "Ricavi vendite",
            "Fatt. n.15-03/03/2024 Rossi", "7", "03/03/2024", "15"}));
    // Two revenue accounts face the customer here, hence "DIVERSI". With no description on entry
    // or line, the composed text ends at the document date.
    EXPECT_EQ(riga(cliente.Righe[2]),
        QStringList({"2", "12/01/2025", "Fattura di vendita", "", "200", "0", "622", "DIVERSI",
            "Fatt. n.16;B-12/01/2025", "8", "12/01/2025", "16;B"}));
    // The entry's "Saldo fattura" and the line's "contanti" are joined, entry first. A credit
    // lowers the balance, 622 - 122 = 500, and the missing protocol and document read as 0 and
    // empty.
    EXPECT_EQ(riga(cliente.Righe[3]),
        QStringList({"3", "15/01/2025", "Incasso", "Saldo fattura contanti", "0", "122", "500", "Cassa",
            "Incasso Saldo fattura contanti", "0", "", ""}));

    // The revenue's credit line looks back first: the customer.
    const TPartitario ricavi = Partitario(RicaviConto, QDate(2025, 1, 1), QDate(2025, 1, 10), false);
    // The end date is inclusive, so the entry of 10 January is in and that of 12 January is out.
    ASSERT_EQ(ricavi.NumeroRighe, 1);
    EXPECT_EQ(ricavi.TipoCliFor, 2);
    EXPECT_EQ(ricavi.Righe[0].ControPartita, "Crediti v/clienti");
    // Without an opening row the balance starts from zero, leaving out December's credit of 500. A
    // credit balance is negative.
    EXPECT_EQ(ricavi.Righe[0].SaldoProg, -100);

    // The tax counts for a VAT line, not its total; no line, no change.
    const TPartitario iva = Partitario("02005000001", QDate(), QDate(), false);
    // 22 + 36, the taxes of the two sales; the totals of both lines are 0.
    EXPECT_EQ(iva.TotaleAvere, 58);
    EXPECT_EQ(iva.Righe[0].DescrizioneSupplementare, "Rossi"); // "Arrotondata imposta" counts as empty
    // Cash has movements before 2026 and the opening totals are asked for, but with nothing in the
    // period the ledger has no opening row and no totals either.
    const TPartitario vuoto = Partitario("01001000001", QDate(2026, 1, 1), QDate(), true);
    EXPECT_EQ(vuoto.NumeroRighe, 0);
    EXPECT_TRUE(vuoto.Righe.isEmpty());
    EXPECT_EQ(vuoto.TotaleDare, 0);

    // "OrdineDescSupp" 2: the line's own description, else the entry's.
    hub->SettaValoreTabX("OrdineDescSupp", "2", false);
    // There is no opening row in this ledger, so index 0 is the sale of 10 January and index 2 the
    // receipt, where the entry's "Saldo fattura" now gives way to "contanti".
    const TPartitario secondo = Partitario(ClienteConto, QDate(2025, 1, 1), QDate(), false);
    EXPECT_EQ(secondo.Righe[0].DescrizioneSupplementare, "Rossi");
    EXPECT_EQ(secondo.Righe[2].DescrizioneSupplementare, "contanti");
}

// Lines of an entry stored out of their order, a second entry of the same
// date and number, and an entry with two lines of the ledger's account: the
// rows follow date, number and line number, and each line finds its
// counter-account among its own entry's lines in line order.
TEST_F(PartitarioTest, CounterAccountsFollowTheLineOrderWhateverTheStorageOrder)
{
    Esegui({Testata(6, "02/02/2025", 1, "20"), Riga(6, 5, "02005000001", "D", 10), Riga(6, 3, "07001000006", "A", 40),
        Riga(6, 2, RicaviConto, "A", 60), Riga(6, 4, "01001000001", "A", 10), Riga(6, 1, "01001000001", "D", 100),
        Testata(7, "02/02/2025", 1, "20"), Riga(7, 2, ClienteConto, "A", 50), Riga(7, 1, "01001000001", "D", 50)});
    const TPartitario cassa = Partitario("01001000001", QDate(2025, 2, 1), QDate(), false);
    QList<QStringList> righe;
    for (const TPartitario_Riga& r : cassa.Righe)
        righe << QStringList {QString::number(r.CodiceInternoReg), QString::number(r.Dare), QString::number(r.Avere),
            r.ControPartita};
    EXPECT_EQ(righe, (QList<QStringList> {{"6", "100", "0", "DIVERSI"}, {"7", "50", "0", "Crediti v/clienti"},
                         {"6", "0", "10", "IVA a debito"}}));
}

TEST_F(PartitarioTest, TheRunningBalanceIsRoundedToTheCent)
{
    // In doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17 instead of zero. The running balance must
    // drop that remainder, while the ledger's totals keep it.
    Esegui({Testata(1, "01/10/2025", 1, "20"), Riga(1, 1, "01001000001", "D", 0.1),
        Testata(2, "01/11/2025", 1, "20"), Riga(2, 1, "01001000001", "D", 0.2),
        Testata(3, "01/12/2025", 1, "20"), Riga(3, 1, "01001000001", "A", 0.3)});
    const TPartitario cassa = Partitario("01001000001", QDate(), QDate(), false);
    ASSERT_EQ(cassa.Righe.size(), 3);
    EXPECT_NE(cassa.TotaleDare - cassa.TotaleAvere, 0); // what adding up doubles gives
    EXPECT_EQ(cassa.Righe[2].SaldoProg, 0);             // what the ledger shows
    EXPECT_NEAR(cassa.Righe[1].SaldoProg, 0.3, 1e-12);
}

// Adds a view of the PARTITARI work table, where the form stores its rows under a session code.
class PartitarioLavoroTest : public PartitarioTest {
protected:
    // One row per session code with its number of ledger rows, lowest code first. A session
    // without rows does not appear.
    QList<QStringList> Sessioni()
    {
        return Righe("SELECT CODICESESSIONE, COUNT(*) FROM PARTITARI GROUP BY CODICESESSIONE ORDER BY 1");
    }
};

TEST_F(PartitarioLavoroTest, EachLedgerReplacesTheFormsLastOneAndOldSessionsArePurged)
{
    Vendite();
    // Held by pointer so that the form can be destroyed inside the test and the removal of its
    // rows observed.
    auto mostra = std::make_unique<TMostraPartitario>(nullptr, *module);
    mostra->DataInizio = QDate(2025, 1, 1);
    mostra->TotaliIniziali = true;
    ASSERT_TRUE(mostra->Esegui(ClienteConto));
    const QString primo = mostra->CodiceSessione();
    EXPECT_EQ(Righe("SELECT NRIGA, DATAREGISTRAZIONE, NREGISTRAZIONE, DARE, AVERE, SALDOPROG, CONTROPARTITA,"
                    " CODICEINTERNOREG FROM PARTITARI WHERE CODICESESSIONE = " + primo + " ORDER BY NRIGA"),
        QList<QStringList>({{"1", "<null>", "<null>", "500", "200", "300", "<null>", "<null>"},
            {"2", "10/01/2025", "1", "122", "<null>", "422", "Ricavi vendite", "1"},
            {"3", "12/01/2025", "1", "200", "<null>", "622", "DIVERSI", "2"},
            {"4", "15/01/2025", "1", "<null>", "122", "500", "Cassa", "3"}}));
    EXPECT_EQ(mostra->OttieniPartitario().NumeroRighe, 3);

    // The next ledger of the form removes the first; then, with the code at
    // 1200, the purge takes every session up to 700 with it.
    CompanyExec("SET GENERATOR SESSIONE_PARTITARI_COUNTER TO 1199");
    ASSERT_TRUE(mostra->Esegui(ClienteConto));
    EXPECT_EQ(mostra->CodiceSessione(), "1200");
    EXPECT_EQ(Sessioni(), QList<QStringList>({{"1200", "4"}}));
    // Rows of other sessions placed around the purge limit: 700 is the last one to go and 701 the
    // first to stay.
    for (const int sessione : {650, 700, 701, 1199})
        CompanyExec(QString("INSERT INTO PARTITARI (CODICESESSIONE, NRIGA, SALDOPROG) VALUES (%1, 1, 0)").arg(sessione));
    mostra->DataInizio = QDate(2026, 1, 1);
    ASSERT_TRUE(mostra->Esegui(ClienteConto)); // nothing in the range
    EXPECT_EQ(mostra->OttieniPartitario().NumeroRighe, 0);
    // An empty ledger writes no rows but still uses up a code, 1201, which is why the next one is
    // 1202.
    EXPECT_EQ(Sessioni(), QList<QStringList>({{"701", "1"}, {"1199", "1"}}));

    // Without a start date nothing precedes the period, so no opening row is stored although
    // TotaliIniziali is still set: the three rows are the revenue lines of entries 4, 1 and 2.
    mostra->DataInizio = QDate();
    ASSERT_TRUE(mostra->Esegui(RicaviConto));
    // 701 has gone as well: the limit moves up with the code, from 700 when ledger 1200 was
    // replaced to 701 when 1201 was.
    EXPECT_EQ(Sessioni(), QList<QStringList>({{"1199", "1"}, {"1202", "3"}}));
    mostra.reset(); // its rows go with it
    EXPECT_EQ(Sessioni(), QList<QStringList>({{"1199", "1"}}));
}

TEST_F(PartitarioLavoroTest, TwoUsersComputingLedgersAtOnceKeepTheirOwnRows)
{
    Vendite();
    UserExec("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (2, 'lucia', 'Segreto2', 'ACME')");
    // Points the second user at the same company database, so both sessions write into one
    // PARTITARI table and only the session code keeps their rows apart.
    UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (2, 'ACME',"
             " 'Archivio', '" + companyPath + "', 1)");
    // A second hub and module give the second user a session of her own beside the fixture's.
    auto hub2 = std::make_shared<TTabXForm>(0);
    hub2->SetUserPerNum(2);
    auto module2 = std::make_unique<TDataModuleContabF>(hub2);

    auto mario = std::make_unique<TMostraPartitario>(nullptr, *module);
    auto lucia = std::make_unique<TMostraPartitario>(nullptr, *module2);
    ASSERT_TRUE(mario->Esegui(ClienteConto));
    ASSERT_TRUE(lucia->Esegui(RicaviConto));
    ASSERT_TRUE(mario->Esegui(ClienteConto)); // replaces only its own
    ASSERT_TRUE(lucia->Esegui(RicaviConto));
    auto conti = [&](const QString& sessione) {
        return Righe("SELECT CONTROPARTITA FROM PARTITARI WHERE CODICESESSIONE = " + sessione + " ORDER BY NRIGA");
    };
    // No dates are set, so the two December entries come first, followed by the three of January.
    EXPECT_EQ(conti(mario->CodiceSessione()),
        QList<QStringList>({{"Ricavi vendite"}, {"Cassa"}, {"Ricavi vendite"}, {"DIVERSI"}, {"Cassa"}}));
    EXPECT_EQ(conti(lucia->CodiceSessione()), QList<QStringList>({{"Crediti v/clienti"}, {"Crediti v/clienti"},
                                                   {"Crediti v/clienti"}}));
    // Four ledgers were computed, but each form keeps only its latest.
    EXPECT_EQ(Sessioni().size(), 2);
    mario.reset();
    EXPECT_EQ(Sessioni(), QList<QStringList>({{lucia->CodiceSessione(), "3"}}));
    EXPECT_EQ(conti(lucia->CodiceSessione()).size(), 3);
    // The form goes before its module: it was built on module2 and removes its rows when it is
    // destroyed.
    lucia.reset();
    module2.reset();
}

TEST_F(PartitarioLavoroTest, TheLedgerGridSortsByLineNumberOnly)
{
    // User 1 starts with a sort on DARE and a descending-style value on NRIGA; user 2 has a row
    // for the same grid that must stay as it is.
    Esegui({"INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, ORDINAMENTO)"
            " VALUES (519, 3, 1, 'DARE', 1)",
        "INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, ORDINAMENTO)"
        " VALUES (519, 3, 1, 'NRIGA', -2)",
        "INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, ORDINAMENTO)"
        " VALUES (519, 3, 2, 'DARE', 1)"});
    TMostraPartitario mostra(nullptr, *module);
    Transaction transazione(&hub->IBDatabase1);
    mostra.ImpostaOrdinamentoGriglia(3, transazione);
    // For the session's user the sort on DARE is cleared and NRIGA is set to 10, whatever it held
    // before.
    EXPECT_EQ(Righe("SELECT CODICEUTENTE, NOMECAMPO, ORDINAMENTO FROM STOASP1 ORDER BY 1, 2"),
        QList<QStringList>({{"1", "DARE", "<null>"}, {"1", "NRIGA", "10"}, {"2", "DARE", "1"}}));
}

TEST_F(PartitarioTest, PrintHeadingsAreKeptPerKindOfPrint)
{
    // The apostrophe is stored as an acute accent and comes back that way, so the text read
    // differs from the text written. An empty second line is stored as null and read back as
    // empty.
    TIntestazioneStampa scritta {"Ditta dell'anno", ""};
    module->ScriviIntestazioneStampa(scritta, TTipoIntestazioneStampa::Partitari);
    module->ScriviIntestazioneStampa({"Altro", "Registri"}, TTipoIntestazioneStampa::RegistriIva);
    // This kind stores nothing, and the next call replaces the earlier VAT register heading
    // instead of adding a second row.
    module->ScriviIntestazioneStampa({"Niente", "Niente"}, TTipoIntestazioneStampa::Nessuna);
    module->ScriviIntestazioneStampa({"Seconda", "volta"}, TTipoIntestazioneStampa::RegistriIva);
    EXPECT_EQ(Righe("SELECT TIPOSTAMPA, INTESTAZIONE1, INTESTAZIONE2 FROM INTSTMP ORDER BY 1"),
        QList<QStringList>({{"PARTITARI", "Ditta dell´anno", "<null>"}, {"REGISTRI IVA", "Seconda", "volta"}}));
    TIntestazioneStampa letta {"x", "y"};
    module->LeggiIntestazioneStampa(TTipoIntestazioneStampa::Partitari, letta);
    EXPECT_EQ(letta.Intestazione1, "Ditta dell´anno");
    EXPECT_EQ(letta.Intestazione2, "");
    // A value outside the known kinds must empty both lines, not leave the text of the previous
    // read in place.
    module->LeggiIntestazioneStampa(TTipoIntestazioneStampa(7), letta);
    EXPECT_EQ(letta.Intestazione1 + letta.Intestazione2, "");
    // Kinds 0 to 6 survive the trip to their key and back; 7 has no key of its own and returns as
    // 0.
    for (int tipo = 0; tipo <= 7; ++tipo) {
        QString chiave;
        module->TipoIntestazioneStampaToStr(TTipoIntestazioneStampa(tipo), chiave);
        EXPECT_EQ(int(module->StrToTipoIntestazioneStampa(chiave)), tipo <= 6 ? tipo : 0) << tipo;
    }
    // The key is matched by case: "REGISTRI IVA" is known, its lower-case form is not.
    EXPECT_EQ(int(module->StrToTipoIntestazioneStampa("registri iva")), 0);
}

TEST_F(PartitarioTest, TheExportProgramsTellWhatIsMissing)
{
    ScriptedDialogs dialogs;
    // One warning for each of the first two calls, made while PERCORSIPROGRAMMI has no row for
    // this content. The name, preset to "x", must come back empty.
    dialogs.ExpectMessage("Si prega di specificare i percorsi su", MessageKind::Warning);
    dialogs.ExpectMessage("Si prega di specificare i percorsi su", MessageKind::Warning);
    QString nome = "x";
    module->CaricaNomeFileExport(true, 3, "Partitario", nome);
    EXPECT_EQ(nome, "");
    EXPECT_FALSE(module->FileDaAprireDopoExport(false, 3, "Partitario"));
    Esegui({"INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, PERCORSOCONTENUTO)"
            " VALUES (-1, 'NOTEPAD', 'Partitario', NULL, '" + Path("partitario.csv") + "')"});
    module->CaricaNomeFileExport(true, 3, "Partitario", nome);
    EXPECT_EQ(nome, Path("partitario.csv"));
    EXPECT_FALSE(module->FileDaAprireDopoExport(true, 3, "Partitario"));
}

// Prepares what a print needs: the report files, the January ledger with its opening row, and the
// headings.
class StampaPartitarioTest : public PartitarioTest {
protected:
    void SetUp() override
    {
        PartitarioTest::SetUp();
        // The print looks for its reports under the program folder. If the copy fails, this fatal
        // check keeps the test body from running.
        ASSERT_TRUE(CopiaReportDellaBuild(programFolder));
        Vendite();
        module->ScriviIntestazioneStampa({"ACME S.r.l.", "Esercizio 2025"}, TTipoIntestazioneStampa::Partitari);
        partitario = Partitario(ClienteConto, QDate(2025, 1, 1), QDate(2025, 1, 31), true);
    }
    // Computed anew for each test, so the export test can alter rows without touching the print
    // test.
    TPartitario partitario;
};

TEST_F(StampaPartitarioTest, TheLedgerPrintsToPdfWithItsHeaderRowsAndBalance)
{
    TStampaPartitario stampa(nullptr, *module);
    EXPECT_EQ(stampa.BinDir, programFolder);
    stampa.DataInizio = QDate(2025, 1, 1);
    stampa.DataFine = QDate(2025, 1, 31);
    // Preparing is separate from printing, so the report path, title and data can be checked
    // before any output is made.
    std::unique_ptr<TStDEZStampa2> lavoro = stampa.PreparaStampa(partitario);
    EXPECT_EQ(lavoro->Report, programFolder + "Report/StPartitario.LST");
    EXPECT_EQ(lavoro->TitoloStampa, "Stampa Partitario");
    EXPECT_EQ(lavoro->DatiRighe.ContaRecord(), 4);
    // 822 - 322 = 500 is a debit balance, placed in the credit column so that both columns reach
    // 822.
    EXPECT_EQ(lavoro->DatiTestate.Valore("SaldoAvere").toDouble(), 500); // the column that squares it
    EXPECT_EQ(lavoro->DatiTestate.Valore("SaldoDare").toDouble(), 0);
    lavoro->MostraProgressBar = false;
    ASSERT_TRUE(lavoro->EseguiStampa(7, Path("partitario.pdf"), false));
    const QString testo = PdfText(Path("partitario.pdf"));
    // The company and the title head the page; the flags that steer the
    // print are not printed.
    for (const char* atteso : {"ACME S.r.l.", "Esercizio 2025",
             "PARTITARIO DEL CONTO: 04001000001 Crediti v/clienti dal 01/01/2025 al 31/01/2025",
             "Tipo cli for: Cliente", "Rag soc: Rossi S.p.A.", "Indirizzo: Via Roma, 12",
             "Descrizione agente: Bianchi", "Descrizione pagamento: Rimessa diretta 30 gg", "Saldo avere: 500,00",
             "Totali iniziali 500,00 200,00 300,00", "Ricavi vendite", "DIVERSI", "Cassa",
             "10/01/2025 1 1 Fattura di vendita Rossi Fatt. n.15-03/03/2024 Rossi 122,00 0,00 422,00 Ricavi vendite 7 "
             "03/03/2024 15",
             "15/01/2025", "622,00"})
        EXPECT_TRUE(testo.simplified().contains(atteso)) << atteso << "\n" << testo.toStdString();
    // Debit and credit totalled on one line each; a running balance is not.
    for (const char* totale : {"^ *Totale parziale +822,00 +322,00$", "^ *Totale +822,00 +322,00$"})
        EXPECT_TRUE(testo.contains(QRegularExpression(totale, QRegularExpression::MultilineOption))) << totale;
    // 1.844 is what adding up the running balances would give, 300 + 422 + 622 + 500; its absence
    // shows that the column is not totalled.
    for (const char* tecnico : {"Intestazione1", "TipoReport", "TipoNumero", "SaldoProgressivo", "1.844"})
        EXPECT_FALSE(testo.contains(tecnico)) << tecnico;
    EXPECT_TRUE(SameAsGoldenText(testo, "partitario.txt"));
    // Thirteen columns do not fit portrait.
    const QSizeF pagina = PdfPageSize(Path("partitario.pdf"));
    EXPECT_GT(pagina.width(), pagina.height());
    EXPECT_TRUE(PdfFirstPageToPng(Path("partitario.pdf"), "TStampaPartitario"));

    // Without dates for report kind 2; with "ColonnaRiportoSaldo" 1 the
    // balance stands in its own column.
    hub->SettaValoreTabX("ColonnaRiportoSaldo", "1", false);
    // The same object is used again: report kind and balance setting are taken up by the next
    // PreparaStampa, so the first job is unaffected.
    stampa.TipoReport = 2;
    lavoro = stampa.PreparaStampa(partitario);
    EXPECT_EQ(lavoro->Costanti.Elemento(5).Stringa(), "PARTITARIO DEL CONTO: 04001000001 Crediti v/clienti");
    EXPECT_EQ(lavoro->Costanti.Elemento(2).Stringa(), "3");
    EXPECT_EQ(lavoro->DatiTestate.Valore("SaldoDare").toDouble(), 500);
    EXPECT_EQ(lavoro->DatiTestate.Valore("SaldoAvere").toDouble(), 0);
}

TEST_F(StampaPartitarioTest, TheLedgerExportsToTheTextFileByteForByte)
{
    TStampaPartitario stampa(nullptr, *module);
    // The folder "manca" does not exist, and the export reports that by its result instead of
    // creating it.
    EXPECT_FALSE(stampa.EsportaCSV(partitario, Path("manca/partitario.csv")));
    // These two changes bring in a text with quotes and an amount with decimals. The export writes
    // the rows as they stand, so the running balance stays 422.
    partitario.Righe[3].Causale = "Incasso \"contanti\"";
    partitario.Righe[1].Dare = 1234.5;
    ASSERT_TRUE(stampa.EsportaCSV(partitario, Path("partitario.csv")));
    QFile file(Path("partitario.csv"));
    // Opened without text mode, so the line ends are compared as they are on disk.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end in CR LF, the last one included. Only fields holding a semicolon or a quote are
    // quoted, with inner quotes doubled. Amounts use a decimal comma with no thousands separator
    // or padding, 1234,5. A missing protocol is left empty, whereas the opening row's entry code
    // and number are written as 0.
    const QByteArray atteso
        = "CodiceInternoReg;DataRegistrazione;NRegistrazione;Causale;DescrizioneSupplementare;Dare;Avere;SaldoProg;"
          "ControPartita;DescrizioneOperazione;NProtocollo;DataDocumento;NumeroDocumento\r\n"
          "0;;0;;;500;200;300;;Totali iniziali;;;\r\n"
          "1;10/01/2025;1;Fattura di vendita;Rossi;1234,5;0;422;Ricavi vendite;Fatt. n.15-03/03/2024 Rossi;7;"
          "03/03/2024;15\r\n"
          "2;12/01/2025;1;Fattura di vendita;;200;0;622;DIVERSI;\"Fatt. n.16;B-12/01/2025\";8;12/01/2025;\"16;B\"\r\n"
          "3;15/01/2025;1;\"Incasso \"\"contanti\"\"\";Saldo fattura contanti;0;122;500;Cassa;"
          "Incasso Saldo fattura contanti;;;\r\n";
    EXPECT_EQ(file.readAll(), atteso);
}

} // namespace
