/*
 * Drives TDocumentiFTE from the outside: what it leaves on disk, what it makes of a child
 * process's exit code, and whether it accepts a set of instalments. The first fixture points the
 * program folder at a temporary directory, where shell scripts stand in for the senders. The
 * second fills FATTURE and SCADCLI with rows that share a number but differ in line or customer.
 * Settings stored with SettaValoreTabX choose the behaviour under test, so they must be written
 * before the call that reads them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "documents/DocumentiFixture.h"
#include "documents/einvoice/DocumentiFTE.h"
#include "documents/einvoice/ZoreZaruFixture.h"
#include "platform/sys/ProgramFolder.h"
#include "session/Utilita.h"

// The monthly folders of the issued invoices, the alternative sending
// programs and the check of an invoice's due dates before it is sent.

namespace {

class CartelleFTETest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        // The program folder is state kept outside the fixture, so it is set before a sender is
        // looked for and cleared again in TearDown.
        SetProgramFolder(programmi.path() + "/");
        ASSERT_TRUE(Doc().SettaValoreTabX("FTE_NomeUtente", "mario", true));
        // The password holds a space and double quotes, so an argument split or stripped on its
        // way to the program would show.
        ASSERT_TRUE(Doc().SettaValoreTabX("FTE_Password", "Segreta \"42\"", true));
    }

    void TearDown() override
    {
        SetProgramFolder(QString());
        DocumentiTest::TearDown();
    }

    // A sending program that writes its arguments one per line and ends
    // with the exit code of the file "codice" beside it.
    void Programma(const QString& cartella, const QString& nome)
    {
        QDir().mkpath(programmi.filePath(cartella));
        const QString percorso = programmi.filePath(cartella + "/" + nome);
        // The script moves to its own folder first, so that "argomenti" and "codice" are found
        // whatever the caller's working directory. For "crash" it kills its own shell with a
        // signal, which gives the caller an abnormal end instead of an exit code.
        ScriviFile(percorso, "#!/bin/sh\ncd \"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > argomenti\n"
                             "codice=$(cat codice)\n[ \"$codice\" = crash ] && kill -SEGV $$\nexit $codice\n");
        QFile(percorso).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString Errore(const std::function<bool()>& invio)
    {
        // An empty result means the call returned without a warning; a false return is recorded as
        // a failure on the way.
        try {
            EXPECT_TRUE(invio());
        } catch (const EAvviso& errore) {
            return errore.Message();
        }
        return QString();
    }

    QTemporaryDir programmi;
    QTemporaryDir fatture;
};

TEST_F(CartelleFTETest, MonthlyFoldersWithWorkAndSentFoldersForUsersWhoExchange)
{
    QString cartella;
    TDocumentiFTE(Doc()).ComponiPercorsoFTE(fatture.path(), cartella, QDate(2024, 3, 5));
    EXPECT_EQ(cartella, fatture.path() + "/2024/03");
    EXPECT_TRUE(QDir(cartella).exists());
    EXPECT_FALSE(QDir(cartella + ".tmp").exists());
    EXPECT_FALSE(QDir(cartella + ".inv").exists());

    for (const char* abilitazione : {"FTE_AbilitaInvioRicezione", "FTE_AbilitaSoloInvio"}) {
        SCOPED_TRACE(abilitazione);
        // The folders of the earlier call are removed, so those found below were made under this
        // setting.
        QDir(fatture.path() + "/2024").removeRecursively();
        ASSERT_TRUE(Doc().SettaValoreTabX(abilitazione, "1", true));
        QString conBarra;
        TDocumentiFTE(Doc()).ComponiPercorsoFTE(fatture.path() + "/", conBarra, QDate(2024, 3, 5));
        EXPECT_EQ(conBarra, cartella);
        EXPECT_TRUE(QDir(cartella + ".tmp").exists());
        EXPECT_TRUE(QDir(cartella + ".inv").exists());
        // Switched off again so that the next pass proves its own setting alone.
        ASSERT_TRUE(Doc().SettaValoreTabX(abilitazione, "0", true));
    }

    // The base folder must exist; an empty one is refused.
    QString mancante;
    TDocumentiFTE(Doc()).ComponiPercorsoFTE(fatture.path() + "/manca", mancante, QDate(2024, 3, 5));
    EXPECT_FALSE(QDir(mancante).exists());
    EXPECT_THROW(TDocumentiFTE(Doc()).ComponiPercorsoFTE(QString(), mancante, QDate(2024, 3, 5)), EAvviso);
}

TEST_F(CartelleFTETest, TheExitCodesOfTheSendingPrograms)
{
    Programma("GIPO", "Gipo.exe");
    Programma("SIAP", "Siap.exe");
    const QString file = fatture.filePath("IT01234567890_00042DEZ.xml");
    // Code 4 passes as sent, like 0. Codes 1 and 2 name the executable in the message, 3 and a
    // crash do not.
    const struct {
        const char* codice;
        const char* gipo;
        const char* siap;
    } casi[] = {
        {"0", "", ""},
        {"1", "Errore nell'invocazione dell'eseguibile Gipo.exe", "Errore nell'invocazione dell'eseguibile Siap.exe"},
        {"2", "Errore nell'esecuzione dell'eseguibile Gipo.exe", "Errore nell'esecuzione dell'eseguibile Siap.exe"},
        {"3", "Errore nella trasmissione del file XML", "Errore nella trasmissione del file XML"},
        {"4", "", ""},
        {"crash", "Errore generico durante l'invio", "Errore generico durante l'invio"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.codice);
        ScriviFile(programmi.filePath("GIPO/codice"), caso.codice);
        ScriviFile(programmi.filePath("SIAP/codice"), caso.codice);
        EXPECT_EQ(Errore([&] { return TDocumentiFTE(Doc()).InviaFTEGIPO(file); }), caso.gipo);
        // Each run overwrites "argomenti", so the check after the loop reads the last SIAP run,
        // which wrote its arguments before it crashed.
        EXPECT_EQ(Errore([&] { return TDocumentiFTE(Doc()).InviaFTESIAP(file); }), caso.siap);
    }
    // The account and the file, each one argument as it is.
    EXPECT_EQ(LeggiFile(programmi.filePath("SIAP/argomenti")), ("mario\nSegreta \"42\"\n" + file + "\n").toUtf8());

    QFile::remove(programmi.filePath("GIPO/Gipo.exe"));
    EXPECT_EQ(Errore([&] { return TDocumentiFTE(Doc()).InviaFTEGIPO(file); }), "Errore generico durante l'invio");
}

class ScadenzeFTETest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        // 33.33 + 33.33 + 33.34 gives the 100.00 due, counting the instalment under "NO LINEA";
        // adding the 50 of C2 would give 150.
        Fattura(1, "FV", "C1", 110, -10);
        Scadenza("FV", "C1", 33.33);
        Scadenza("FV", "C1", 33.33);
        Scadenza("NO LINEA", "C1", 33.34);
        Scadenza("FV", "C2", 50); // another customer's invoice of the same number
        Fattura(2, "FV", "C3", 80, 0, "13");
        Fattura(3, QString(), "C4", 90, 0, "14");
        Scadenza("NO LINEA", "C4", 45, "14");
        Scadenza("ALTRA", "C4", 45, "14");
    }

    void Fattura(int id, const QString& linea, const QString& cliente, double totale, double sconto,
        const QString& numero = "12")
    {
        Scrivi("INSERT INTO FATTURE (ID, DATADOCUMENTO, NDOCUMENTO, LINEA, CODICECLIENTE, TOTALEDOCUMENTO, "
               "SCONTOMAGGIORAZIONE) VALUES (:I, '2024-03-05', :N, :L, :C, :T, :S)",
            {id, numero, linea.isEmpty() ? QVariant() : QVariant(linea), cliente, totale, sconto});
    }

    void Scadenza(const QString& linea, const QString& cliente, double importo, const QString& numero = "12")
    {
        // The generator gives each instalment its own key, so several can share date, number, line
        // and customer.
        Scrivi("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, CODICEPERSONA, "
               "IMPORTORATA) VALUES (GEN_ID(CODICEINTERNOSCADCLICOUNTER, 1), '2024-03-05', :N, :L, :C, :I)",
            {numero, linea, cliente, importo});
    }
};

TEST_F(ScadenzeFTETest, DueDatesMustAddUpToTheInvoiceTotal)
{
    // With "" or "0" an invoice without instalments passes, with "2" it is refused, and with "1"
    // even 45 against 90 is accepted. An id that finds no invoice passes under all four.
    const struct {
        const char* criterio;
        bool completa, senzaScadenze, senzaLinea, mancante;
    } casi[] = {
        {"", true, true, false, true},
        {"0", true, true, false, true},
        {"2", true, false, false, true},
        {"1", true, true, true, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.criterio);
        ASSERT_TRUE(Doc().SettaValoreTabX("FTE_ValidaTotScad", caso.criterio, false));
        // 110 less the discount of 10: the customer's three instalments, in cents.
        EXPECT_EQ(TDocumentiFTE(Doc()).ValidaTotScadenzeFTE("1"), caso.completa);
        EXPECT_EQ(TDocumentiFTE(Doc()).ValidaTotScadenzeFTE("2"), caso.senzaScadenze);
        // Without a line only the instalments of no line count: 45 of 90.
        EXPECT_EQ(TDocumentiFTE(Doc()).ValidaTotScadenzeFTE("3"), caso.senzaLinea);
        EXPECT_EQ(TDocumentiFTE(Doc()).ValidaTotScadenzeFTE("99"), caso.mancante);
    }
}

} // namespace
