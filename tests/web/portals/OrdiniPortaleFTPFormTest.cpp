#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <random>

#include "documents/core/DataModuleDocF.h"
#include "platform/db/Query.h"
#include "session/PictureNotice.h"
#include "session/RUDIVEvediro.h"
#include "session/SemaforiSituazioni.h"
#include "session/TabXForm.h"
#include "support/FirebirdServer.h"
#include "support/FtpServer.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "web/portals/OrdiniPortaleFTPForm.h"
#include "web/portals/OrdiniPortaleForm.h"
#include "web/portals/PortaleFormFixture.h"
#include "buildfolders/BuildFolders.h"

namespace {

// One article row of an order file: order number, reference, customer
// name, article code and quantity; the other fields are fixed.
QString RigaOrdine(const QString& numero, const QString& riferimento, const QString& nome, const QString& codice,
    const QString& quantita)
{
    const QStringList campi{numero, riferimento, "x", "rossi@example.it", nome, "6", "7", codice, "9", "Via Roma 1", "Milano",
        "20100", "02 123456", "Italia", quantita};
    return '"' + campi.join("\",\"") + '"';
}

const QString TestataOrdine = "\"numero\",\"rif\",\"3\",\"email\",\"nome\",\"6\",\"7\",\"codice\",\"9\",\"indirizzo\","
                              "\"citta\",\"cap\",\"telefono\",\"nazione\",\"quantita\"";

// A company selling jackets (brand "AB", warehouse 1, five serials) and
// shoes (brand "ZZ", warehouse 2 of the special line, three serials), an
// FTP server with the folders "ordini" and "fatti", and the FTP order
// settings of user 1.
class OrdiniFtpTest : public PortaleFormTest<TOrdiniPortaleFTPForm> {
protected:
    TestFtpServer server;

    void SetUp() override
    {
        SessionFolderTest::SetUp();
        for (const char* sql : {"INSERT INTO LINEE (NOME, TIPO, NCIFRENUMDOC, MAGAZZINOCOLLEGATO) VALUES ('OW', 'ORDC', 5, 1)",
                 "INSERT INTO LINEE (NOME, TIPO, NCIFRENUMDOC, MAGAZZINOCOLLEGATO) VALUES ('OS', 'ORDC', 5, 2)",
                 "INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ('CAR1', 1)",
                 "INSERT INTO LINEE (NOME, MAGAZZINOCOLLEGATO) VALUES ('CAR2', 2)",
                 "INSERT INTO LINEEORDINI (LINEA, TIPODOC, MAGAZZINO) VALUES ('OW', 'ORD', 1)",
                 "INSERT INTO LINEEORDINI (LINEA, TIPODOC, MAGAZZINO, LINEAORIGINE) VALUES ('OS', 'SPE', 2, 'SIM')",
                 "INSERT INTO AGENTI (CODICE, USERNAME, EMAIL) VALUES (3, 'web', 'web@example.it')",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, DESCRIZIONE1) VALUES (1, 'GIACCA', 'XL', 'AB100', 'Giacca')",
                 "INSERT INTO ANAMAG (ID, CODICE, ESTENSIONE, CODICE2, DESCRIZIONE1) VALUES (2, 'SCARPA', '42', 'ZZ200', 'Scarpa')"})
            CompanyExec(sql);
        for (int i = 1; i <= 5; ++i)
            Serial(QString("G%1").arg(i), "GIACCA", "XL", "CAR1");
        for (int i = 1; i <= 3; ++i)
            Serial(QString("Z%1").arg(i), "SCARPA", "42", "CAR2");
        const QList<QPair<QString, QString>> settings{{"FFWCODAGENTE", "3"},
            {"HOSTFTP", QString("127.0.0.1:%1").arg(server.Port())}, {"USERFTP", TestFtpServer::User()},
            {"PWDFTP", TestFtpServer::Password()}, {"FTPSCARICAORDPERCFTP", "/ordini"},
            {"FTPSCARICAORDPERCLOCALE", Path("locale") + "/"}, {"FTPSCARICATIORDPERCFTP", "/fatti/"},
            {"FFWLINEARICEVIWEB", "OW"}, {"FFWMAGAZZINO", "1"}, {"FTPSCARICATIORDSPELINEA", "OS"},
            {"FFWPERCORSOFILEEXPORT", Path("ffw") + "/"}};
        for (const auto& [name, value] : settings)
            Setting(name, value);
        Setting("InizioRangeClienti1", "1000", true);
        Setting("FineRangeClienti1", "1999", true);
        for (const QString& folder : {server.Root() + "/ordini", server.Root() + "/fatti", Path("locale"), Path("ffw")})
            QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(BuildFolder() + "/libZezarElab.so", programFolder + "libZezarElab.so"));
    }

    void Serial(const QString& barcode, const QString& article, const QString& extension, const QString& line)
    {
        CompanyExec(QString("INSERT INTO ANASERMAG (CODICEBARCODE, CODICEARTICOLO, ESTENSIONECODICE, PRESENTE, "
                            "RIFLINEADOCINGRESSO) VALUES ('%1', '%2', '%3', 1, '%4')")
                        .arg(barcode, article, extension, line));
    }

    void Setting(const QString& name, const QString& value, bool shared = false)
    {
        CompanyExec(QString("DELETE FROM TABX WHERE NOME='%1'").arg(name));
        CompanyExec(QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2', %3)")
                        .arg(name, value, shared ? "NULL" : "1"));
    }

    // An order file in the server's orders folder.
    void OrderFile(const QString& name, const QStringList& rows, const QByteArray& tail = "\r\n")
    {
        QFile file(server.Root() + "/ordini/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringList{TestataOrdine} + rows).join("\r\n").toUtf8() + tail);
    }

    QStringList Folder(const QString& folder) const
    {
        return QDir(server.Root() + "/" + folder).entryList(QDir::Files, QDir::Name);
    }

    QStringList MemoLog() const { return form->MemoLog->toPlainText().split('\n'); }

    // Nothing of any order was written.
    void ExpectNoOrder()
    {
        for (const char* table : {"CLIENTI", "P_ORDINI", "P_STOINSCAR", "ORDC", "RIGHEORDC"})
            EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM %1").arg(table)), "0") << table;
    }
};

TEST_F(OrdiniFtpTest, AnOrderFileBecomesAConfirmedOrderWithItsStockCommittedAndMovesToTheDoneFolder)
{
    OrderFile("ord&1.csv", {RigaOrdine("#5001", "WEB-77", "D'Angelo'); DELETE FROM ANAMAG; --", "AB100", "2.0")});
    // A stale local copy under the local name: overwritten, then removed.
    QFile stale(Path("locale/ord1.csv"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("vecchio");
    stale.close();
    Open();
    form->show();
    EXPECT_TRUE(MemoLog().contains("Trovati 1 ordini da scaricare"));
    EXPECT_TRUE(form->MemoFtp->isHidden());
    EXPECT_TRUE(form->MemoFtp->toPlainText().contains("PASS ********"));
    EXPECT_FALSE(form->MemoFtp->toPlainText().contains(TestFtpServer::Password()));
    EXPECT_TRUE(form->ButtonAggGiornaliero->isHidden());
    SaveScreenshot(*form, "OrdiniPortaleFTPForm");

    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    EXPECT_FALSE(form->ButtonRicevi->isEnabled());
    EXPECT_EQ(MemoLog().last(), "Ordini scaricati");
    EXPECT_EQ(Folder("ordini"), QStringList());
    EXPECT_EQ(Folder("fatti"), QStringList{"ord&1.csv"});
    EXPECT_FALSE(QFile::exists(Path("locale/ord1.csv")));

    EXPECT_EQ(Rows("SELECT CODICE, CODIVAABITUALE, RAGSOC, INDIRIZZO, CAP, CITTA, NAZIONE, TELEFONO1, INFO1, EMAIL FROM CLIENTI"),
        (QList<QStringList>{{"1000", "22", QString::fromUtf8("D´Angelo´); DELETE FROM ANAMAG; --"), "Via Roma 1", "20100",
            "Milano", "Italia", "02 123456", "OW", "rossi@example.it"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ANAMAG"), "2");
    const auto portal = Rows("SELECT STATUS, IDUTENTE, IDAGENTE, CODDEST, EMAILUTENTE, NOTEORDINE, MAGAZZINO, NATURA, "
                             "ID_RIF_ORIG, RIFIDORDCONFERMA FROM P_ORDINI");
    ASSERT_EQ(portal.size(), 1);
    EXPECT_EQ(portal[0].mid(0, 9), QStringList({"AUTORIZZATO", "web", "3", "1000", "web@example.it",
                                       "ORDINE FFW ID 5001 - WEB-77", "1", "WEBFFW", "5001"}));
    const QString id = portal[0][9];
    EXPECT_EQ(Rows("SELECT LINEA, CODICECLIENTE, INFO1, AGENTE FROM ORDC WHERE ID=" + id),
        (QList<QStringList>{{"OW", "1000", "5001", "3"}}));
    EXPECT_EQ(Rows("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=" + id + " ORDER BY NRIGA"),
        (QList<QStringList>{{"G1"}, {"G2"}}));
    EXPECT_EQ(Rows("SELECT CODICEBARCODE FROM ANASERMAG WHERE RIFIDORDIMPEGNO=" + id + " ORDER BY 1"),
        (QList<QStringList>{{"G1"}, {"G2"}}));
    EXPECT_EQ(Value("SELECT TESTO FROM TABX WHERE NOME='FFWDATAULTIMOSINCRO'"), QDate::currentDate().toString("dd/MM/yyyy"));
    QFile log(Path("ffw/logFFW.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("  Ricevi ord&1.csv\n"));
    EXPECT_TRUE(text.contains("  ScaricaOrdine SELECT FIRST 2 DISTINCT A.CODICEBARCODE"));

    // The next order takes the serials still free.
    OrderFile("ord2.csv", {RigaOrdine("5002", "WEB-78", "Bianchi", "AB100", "2"), RigaOrdine("5002", "WEB-78", "Bianchi", "AB100", "1")});
    Close();
    Open();
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    EXPECT_EQ(Rows("SELECT R.SERIALE FROM RIGHEORDC R JOIN ORDC O ON O.ID=R.CODICEDOCUMENTO WHERE O.INFO1='5002' ORDER BY R.SERIALE"),
        (QList<QStringList>{{"G3"}, {"G4"}, {"G5"}}));
}

TEST_F(OrdiniFtpTest, BrandRowsGoToASeparateOrderOnTheSpecialLineAndBothAreMarkedAsAGroup)
{
    Setting("FTPSCARICATIORDCODMARSPE", "ZZ,QQ");
    OrderFile("misto.csv", {RigaOrdine("6001", "M1", "Verdi", "AB100", "1"), RigaOrdine("6001", "M1", "Verdi", "ZZ200", "2")});
    OrderFile("solo.csv", {RigaOrdine("6002", "S1", "Neri", "AB100", "1")});
    Open();
    form->RiceviOrdiniAutomatico();
    EXPECT_EQ(Folder("fatti"), QStringList({"misto.csv", "solo.csv"}));
    // Files are received from the last listed: "solo.csv" took the first jacket.
    const QString marca = QString::fromUtf8("ORDINE FFW ID 6001 - M1 <rif ord on-line: 6001> <ordine tipo: gruppo>");
    EXPECT_EQ(Rows("SELECT O.LINEA, O.TIPODOCUMENTO, O.NOTE, LIST(R.SERIALE) FROM ORDC O JOIN RIGHEORDC R ON "
                   "R.CODICEDOCUMENTO=O.ID WHERE O.INFO1='6001' GROUP BY 1, 2, 3 ORDER BY 1"),
        (QList<QStringList>{{"OS", "SPE", marca, "Z1,Z2"}, {"OW", "ORD", marca, "G2"}}));
    EXPECT_EQ(Rows("SELECT NOTE FROM ORDC WHERE INFO1='6002'"),
        (QList<QStringList>{{"ORDINE FFW ID 6002 - S1 <rif ord on-line: 6002>"}}));
    EXPECT_EQ(Rows("SELECT INFO1, MAGAZZINO FROM CLIENTI C JOIN P_ORDINI P ON P.CODDEST=C.CODICE WHERE P.ID_RIF_ORIG=6001 "
                   "ORDER BY 1"),
        (QList<QStringList>{{"OS", "2"}, {"OW", "1"}}));
    // Three orders of two files, each order's stock committed on its own.
    EXPECT_EQ(Rows("SELECT TOTALESCAR, TOTALEERRORISCAR, TOTALEIMP, TOTALEERRORIIMP, LISTAORIDINIERRORI FROM LOGSCARFFW"),
        (QList<QStringList>{{"2", "0", "3", "0", ""}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ANASERMAG WHERE RIFIDORDIMPEGNO IS NOT NULL"), "4");
}

TEST_F(OrdiniFtpTest, AFileWhoseOrderFailsStaysInTheOrdersFolderAndLeavesNoHalfOrder)
{
    OrderFile("tre.csv", {RigaOrdine("7001", "T1", "Gialli", "ZZ200", "1"), RigaOrdine("7001", "T1", "Gialli", "AB100", "6")});
    Open();
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    // Without brands the shoes are looked for in the web warehouse.
    EXPECT_TRUE(MemoLog().contains("Errore: Ordine id 7001 (T1) trovati 0 barcode su 1 richiesti - ZZ200"));
    EXPECT_TRUE(MemoLog().contains("Errore: ordine tre.csv non scaricato, il file resta in /ordini"));
    EXPECT_EQ(MemoLog().last(), "Impossibile scaricare gli ordini");
    EXPECT_EQ(Folder("ordini"), QStringList{"tre.csv"});
    EXPECT_TRUE(Folder("fatti").isEmpty());
    ExpectNoOrder();
    EXPECT_TRUE(Value("SELECT COUNT(*) FROM TABX WHERE NOME='FFWDATAULTIMOSINCRO'") == "0");

    // Two passes: the brand order is made, the other pass fails; the file
    // stays. Received again once the stock is there, the brand order is
    // not made twice.
    Close();
    Setting("FTPSCARICATIORDCODMARSPE", "ZZ");
    Open();
    form->RiceviOrdiniAutomatico();
    EXPECT_TRUE(MemoLog().contains("Errore: Ordine id 7001 (T1) trovati 5 barcode su 6 richiesti - AB100"));
    EXPECT_EQ(Folder("ordini"), QStringList{"tre.csv"});
    EXPECT_EQ(Rows("SELECT TOTALESCAR, TOTALEERRORISCAR, TOTALEIMP, TOTALEERRORIIMP, LISTAORIDINIERRORI FROM LOGSCARFFW"),
        (QList<QStringList>{{"0", "1", "0", "0", "tre.csv"}}));
    EXPECT_EQ(Rows("SELECT LINEA FROM ORDC"), (QList<QStringList>{{"OS"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM P_ORDINI WHERE STATUS<>'AUTORIZZATO'"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "1");
    Serial("G6", "GIACCA", "XL", "CAR1");
    Close();
    Open();
    form->RiceviOrdiniAutomatico();
    EXPECT_TRUE(MemoLog().contains("Ordine id 7001 (T1) già ricevuto: ordine " + Value("SELECT ID FROM ORDC WHERE LINEA='OS'")));
    EXPECT_EQ(Folder("fatti"), QStringList{"tre.csv"});
    EXPECT_EQ(Rows("SELECT LINEA, COUNT(*) FROM ORDC O JOIN RIGHEORDC R ON R.CODICEDOCUMENTO=O.ID GROUP BY 1 ORDER BY 1"),
        (QList<QStringList>{{"OS", "1"}, {"OW", "6"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE NOTE LIKE '%<ordine tipo: gruppo>%'"), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CLIENTI"), "2");
}

// An order found already received is marked with its web number once, also
// where a user has emptied its note since: the mark is then the whole note.
TEST_F(OrdiniFtpTest, AnOrderReceivedAgainIsMarkedOnceAlsoWhereItsNoteWasEmptied)
{
    Setting("FTPSCARICATIORDCODMARSPE", "ZZ");
    const QStringList righe {RigaOrdine("6002", "S1", "Neri", "AB100", "1")};
    OrderFile("solo.csv", righe);
    Open();
    form->RiceviOrdiniAutomatico();
    ASSERT_EQ(Folder("fatti"), QStringList{"solo.csv"});
    Close();
    CompanyExec("UPDATE ORDC SET NOTE=NULL");
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        QFile::remove(server.Root() + "/fatti/solo.csv");
        OrderFile("solo.csv", righe);
        Open();
        form->RiceviOrdiniAutomatico();
        EXPECT_TRUE(MemoLog().contains("Ordine id 6002 (S1) già ricevuto: ordine " + Value("SELECT ID FROM ORDC")));
        EXPECT_EQ(Rows("SELECT NOTE FROM ORDC"), (QList<QStringList>{{" <rif ord on-line: 6002>"}}));
        Close();
    }
}

TEST_F(OrdiniFtpTest, ACustomerThatCannotBeWrittenTakesBackTheCartRowsOfItsOrder)
{
    CompanyExec("ALTER TABLE CLIENTI ADD CONSTRAINT CK_TEST_NOME CHECK (RAGSOC <> 'Rifiutato')");
    OrderFile("rifiutato.csv", {RigaOrdine("7101", "C1", "Rifiutato", "AB100", "2")});
    Open();
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    EXPECT_TRUE(form->MemoLog->toPlainText().contains("Errore: Ordine id 7101 (C1) cliente non inserito"));
    EXPECT_TRUE(QFile::exists("errore2.sql"));
    EXPECT_EQ(Folder("ordini"), QStringList{"rifiutato.csv"});
    ExpectNoOrder();
}

TEST(CampoRigaCsvTest, FieldsAreSplitAtQuoteCommaQuote)
{
    const QString riga = "\"#12\",\"a,b\",\"\",\"x\"";
    EXPECT_EQ(CampoRigaCsv(riga, 1), "#12");
    EXPECT_EQ(CampoRigaCsv(riga, 2), "a,b");
    EXPECT_EQ(CampoRigaCsv(riga, 3), "");
    EXPECT_EQ(CampoRigaCsv(riga, 4), "x");
    EXPECT_EQ(CampoRigaCsv(riga, 5), "");
}

TEST_F(OrdiniFtpTest, MalformedOrHostileFilesGiveAClearMessageAndWriteNothing)
{
    const QString ok = RigaOrdine("8001", "R", "Rossi", "AB100", "1");
    struct Caso {
        const char* file;
        QStringList rows;
        QByteArray tail;
        QString message;
    };
    const QList<Caso> casi{
        {"troncato.csv", {ok, ok.left(ok.size() - 30)}, "", "riga 3: riga incompleta o senza virgolette"},
        {"pochi.csv", {ok, "\"8001\",\"R\",\"x\""}, "\r\n", "riga 3: 3 campi invece di 15"},
        {"troppi.csv", {ok + ",\"16\""}, "\r\n", "riga 2: 16 campi invece di 15"},
        {"lettere.csv", {RigaOrdine("8001", "R", "Rossi", "AB100", "due")}, "\r\n", "riga 2: quantità non valida \"due\""},
        {"virgola.csv", {RigaOrdine("8001", "R", "Rossi", "AB100", "2,5")}, "\r\n", "riga 2: quantità non valida \"2,5\""},
        {"negativo.csv", {RigaOrdine("8001", "R", "Rossi", "AB100", "-1")}, "\r\n", "riga 2: quantità non valida \"-1\""},
        {"enorme.csv", {RigaOrdine("8001", "R", "Rossi", "AB100", "1e300")}, "\r\n", "riga 2: quantità non valida \"1e300\""},
        {"numero.csv", {RigaOrdine("#80x1", "R", "Rossi", "AB100", "1")}, "\r\n", "riga 2: numero ordine non valido \"#80x1\""},
        {"vuoto.csv", {}, "", "nessuna riga articolo"},
        {"codice.csv", {RigaOrdine("8001", "R", "Rossi", "AB100' OR '1'='1", "1")}, "\r\n",
            "trovati 0 barcode su 1 richiesti - AB100' OR '1'='1"},
    };
    for (const Caso& caso : casi)
        OrderFile(caso.file, caso.rows, caso.tail);
    QFile((server.Root() + "/ordini/..&")).open(QIODevice::WriteOnly);
    Open();
    form->RiceviOrdiniAutomatico();
    const QString memo = form->MemoLog->toPlainText();
    for (const Caso& caso : casi) {
        EXPECT_TRUE(memo.contains(caso.message)) << caso.file;
        EXPECT_TRUE(Folder("ordini").contains(caso.file)) << caso.file;
    }
    EXPECT_TRUE(memo.contains("Errore: nome del file ordine non valido \"..&\""));
    EXPECT_TRUE(Folder("fatti").isEmpty());
    EXPECT_TRUE(QDir(Path("locale")).entryList(QDir::Files).isEmpty());
    ExpectNoOrder();
    EXPECT_EQ(Value("SELECT TOTALEERRORISCAR FROM LOGSCARFFW"), QString::number(casi.size() + 1));
}

TEST_F(OrdiniFtpTest, OpeningWarnsOfMissingSettingsAndReportsStuckSerials)
{
    Setting("HOSTFTP", "");
    Setting("FFWCODAGENTE", "");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Impostare Codice Agente nelle impostazioni internet");
        dialogs.ExpectMessage("Impostare FtpServer nelle impostazioni internet");
        Open();
        EXPECT_TRUE(form->ElencoOrdiniFTP.isEmpty());
        dialogs.ExpectMessage("Nessun ordine da scaricare");
        QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
    }
    Close();
    Setting("HOSTFTP", QString("127.0.0.1:%1").arg(server.Port()));
    Setting("FFWCODAGENTE", "3");
    Setting("FFWMAGAZZINO", "2");
    // A cart row of a confirmed portal order whose serial no order carries.
    CompanyExec("INSERT INTO P_ORDINI (IDSESSIONE, STATUS, MAGAZZINO, DATAORAORDINE) VALUES (40, 'AUTORIZZATO', 1, '2026-01-02')");
    CompanyExec("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE, STATUS) VALUES (1, 40, 'G5', '1')");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Stai lavorando sulla linea ordini errata", MessageKind::Warning);
    Open();
    form->show();
    EXPECT_TRUE(MemoLog().contains("Seriale P_STOINSCAR incagliato G5 idSessione: 40"));
    Close();
    dialogs.ExpectMessage("Stai lavorando sulla linea ordini errata", MessageKind::Warning);
    Open();
    form->EscludiSegnalazIncagli = true;
    form->show();
    EXPECT_FALSE(form->MemoLog->toPlainText().contains("incagliato"));

    // The checks before a synchronisation.
    EXPECT_EQ(form->ControllloOrdini(), 0);
    OrderFile("a.csv", {RigaOrdine("1", "R", "Rossi", "AB100", "1")});
    EXPECT_EQ(form->ControllloOrdini(), 3);
    const auto reopen = [&] {
        Close();
        dialogs.ExpectMessage("Stai lavorando sulla linea ordini errata", MessageKind::Warning);
        Open();
    };
    Setting("LineaDDTControlloFFW", "DW");
    CompanyExec("INSERT INTO DDT (ID, LINEA) VALUES (77, 'DW')");
    reopen();
    EXPECT_EQ(form->ControllloOrdini(), 2);
    CompanyExec("INSERT INTO ORDC (ID, LINEA) VALUES (78, 'OW')");
    reopen();
    EXPECT_EQ(form->ControllloOrdini(), 1);
    Setting("ForzaSincroConOrdNonScar", "1");
    Setting("DisabilitaControlloDDTFFW", "1");
    reopen();
    EXPECT_EQ(form->ControllloOrdini(), 3);
    dialogs.ExpectMessage("Funzione attualmente non implementata in modo FTP", MessageKind::Warning);
    form->ButtonAggGiornalieroClick();
}

TEST_F(OrdiniFtpTest, TheStockSynchronisationProgramRunsAndItsOutcomeIsReported)
{
    // The program with its settings file, in a folder of its own. Its
    // archive is a copy of the company's: an embedded database file serves
    // one process at a time, and the session keeps the company's open.
    const QString folder = Path("export") + "/";
    const QString archivio = Path("archivio-export.fdb");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(BuildFolder() + "/ExportFFW/export-ffw", folder + "export-ffw"));
    QFile ini(folder + "ExportFFW.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Export]\r\nPERCORSOFILE=" + Path("ffw") + "/\r\nARCHIVIO=" + archivio + "\r\nMAGAZZINO=1\r\nLINEA=OW\r\n").toUtf8());
    ini.close();
    CompanyExec("UPDATE ANASERMAG SET RIFIDORDIMPEGNO=9 WHERE CODICEBARCODE='G1'");
    ASSERT_TRUE(QFile::copy(companyPath, archivio));
    Open();
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Impostare prima percorso exe");
        QTest::mouseClick(form->ButtonSyncTotale, Qt::LeftButton);
    }
    Close();
    Setting("FFWEXEEXPORTOTALE", folder + "export-ffw");
    Open();
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(false, "Avviare il sincro totale magazzino FTP?");
    QTest::mouseClick(form->ButtonSyncTotale, Qt::LeftButton);
    EXPECT_TRUE(form->ButtonSyncTotale->isEnabled());
    EXPECT_EQ(form->ControllloTempoUltimoSincro(), 1);

    dialogs.AnswerConfirm(true, "Avviare il sincro totale magazzino FTP?");
    QTest::mouseClick(form->ButtonSyncTotale, Qt::LeftButton);
    EXPECT_FALSE(form->ButtonSyncTotale->isEnabled());
    EXPECT_EQ(MemoLog().mid(MemoLog().size() - 2), QStringList({"Sincro avviato", "Sincro terminato"}));
    QFile stock(Path("ffw/giacenze.csv"));
    ASSERT_TRUE(stock.open(QIODevice::ReadOnly));
    EXPECT_EQ(stock.readAll(), "\"AB100\";\"4\"\n");
    form->CaricaEsitoUltimoSincroFFW();
    EXPECT_EQ(MemoLog().last(), QString::fromUtf8("L'aggiornamento si è concoluso correttamente."));

    // Five minutes ago blocks the next one, eleven minutes allow it.
    QFile esito(Path("ffw/ultimoEsito.txt"));
    ASSERT_TRUE(esito.open(QIODevice::ReadWrite));
    ASSERT_TRUE(esito.setFileTime(QDateTime::currentDateTime().addSecs(-300), QFileDevice::FileModificationTime));
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Accepted); });
    EXPECT_EQ(form->ControllloTempoUltimoSincro(), 0);
    EXPECT_EQ(MemoLog().last(), "Impossibile procedere con il sincro - attendere almeno 10 minuti da ultimo sincro");
    ASSERT_TRUE(esito.setFileTime(QDateTime::currentDateTime().addSecs(-660), QFileDevice::FileModificationTime));
    EXPECT_EQ(form->ControllloTempoUltimoSincro(), 1);
    esito.close();

    // Web orders not yet unloaded stop the program unless forced.
    ExecuteOn(archivio, "INSERT INTO ORDC (ID, LINEA) VALUES (78, 'OW')");
    EXPECT_EQ(form->AvviaEseguibile(folder + "export-ffw", "-TOTALEFTP"), 1);
    dialogs.HandleModal([](QDialog& notice) {
        EXPECT_TRUE(notice.findChild<QLabel*>() != nullptr);
        return int(NoticeNo);
    });
    form->CaricaEsitoUltimoSincroFFW();
    EXPECT_TRUE(form->MemoLog->toPlainText().contains("<ack>KO</ack>"));
    EXPECT_EQ(form->AvviaEseguibile(folder + "export-ffw", "-TOTALEFTP /f"), 0);
    EXPECT_THROW(form->AvviaEseguibile(folder + "manca", ""), std::runtime_error);
}

TEST_F(OrdiniFtpTest, TheOperatorReceivesTheFilesFromThePortalOrderList)
{
    Setting("UsaFTPECommerce", "1");
    OrderFile("uno.csv", {RigaOrdine("5101", "P1", "Rossi", "AB100", "1")});
    hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}, {"BinDir", "Directory bin"}});
    docF = std::make_unique<TDataModuleDocF>(hub);
    portale = std::make_unique<TOrdiniPortaleForm>(nullptr, *docF, nullptr);
    portale->show();
    ASSERT_TRUE(portale->ButtonOrdiniFFW->isVisible());
    EXPECT_EQ(portale->ButtonOrdiniFFW->text(), "Ordini FTP");
    portale->CheckEscludiSegnalazIncagli->setChecked(true);
    ScriptedDialogs dialogs;
    dialogs.HandleModal([](QDialog& dialog) {
        auto& ftp = dynamic_cast<TOrdiniPortaleFTPForm&>(dialog);
        EXPECT_TRUE(ftp.EscludiSegnalazIncagli);
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonRicevi"), Qt::LeftButton);
        EXPECT_EQ(ftp.MemoLog->toPlainText().split('\n').last(), "Ordini scaricati");
        QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonChiudi"), Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(portale->ButtonOrdiniFFW, Qt::LeftButton);
    EXPECT_EQ(Rows("SELECT STATUS FROM P_ORDINI"), (QList<QStringList>{{"AUTORIZZATO"}}));
    EXPECT_EQ(Folder("fatti"), QStringList{"uno.csv"});
}

TEST_F(OrdiniFtpTest, AServerThatCannotBeReachedLeavesTheListEmpty)
{
    Setting("HOSTFTP", "127.0.0.1:1");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Impossibile recuperare elenco ordini \n", MessageKind::Error);
    Open();
    EXPECT_TRUE(form->MemoFtp->toPlainText().contains("Connessione assente"));
    EXPECT_TRUE(form->ElencoOrdiniFTP.isEmpty());
    dialogs.ExpectMessage("Nessun ordine da scaricare");
    QTest::mouseClick(form->ButtonRicevi, Qt::LeftButton);
}

// Real receiving processes (ricevi-ftp), killed midway, on a company they
// reach through a private server, as a multi-user installation does: a
// killed program's connection drops and the server undoes its open work.
// Each order file asks for two jackets and one more; with the brand "ZZ"
// configured, also for one pair of shoes, which go to an order of their own
// on the special line (the first pass).
class OrdiniFtpKillTest : public OrdiniFtpTest {
protected:
    int files = 0;
    bool twoPass = false;
    std::unique_ptr<TestFirebirdServer> firebird;
    QString archivio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void Prepare(int fileCount, bool withBrand)
    {
        files = fileCount;
        twoPass = withBrand;
        if (twoPass)
            Setting("FTPSCARICATIORDCODMARSPE", "ZZ");
        for (int i = 1; i <= 3 * files; ++i)
            Serial(QString("K%1").arg(i, 3, 10, QChar('0')), "GIACCA", "XL", "CAR1");
        for (int i = 1; i <= files; ++i) {
            const QString number = QString::number(9000 + i);
            QStringList rows{RigaOrdine(number, "K", "Cliente", "AB100", "2"), RigaOrdine(number, "K", "Cliente", "AB100", "1")};
            if (twoPass) {
                Serial(QString("S%1").arg(i, 3, 10, QChar('0')), "SCARPA", "42", "CAR2");
                rows << RigaOrdine(number, "K", "Cliente", "ZZ200", "1");
            }
            OrderFile(QString("k%1.csv").arg(i, 2, 10, QChar('0')), rows);
        }
        ForcedWritesOn(companyPath);
        firebird = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(firebird->Error(), "");
        archivio = firebird->Archivio(companyPath);
        UserExec("UPDATE ROZUZODUVA SET VALORE='" + archivio + "' WHERE PARAMETRO='Archivio'");
        TestFirebirdServer::Prepare(environment);
    }

    void TearDown() override
    {
        firebird.reset();
        OrdiniFtpTest::TearDown();
    }

    std::unique_ptr<QProcess> Start()
    {
        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(environment);
        child->start(BuildFolder() + "/tests/ricevi-ftp", {programFolder});
        EXPECT_TRUE(child->waitForStarted());
        return child;
    }

    // Waits for a receive to end, killed or not; true when it ended by itself.
    bool Finish(QProcess& child)
    {
        if (child.state() != QProcess::NotRunning) {
            EXPECT_TRUE(child.waitForFinished(120000));
        }
        // The server lets go of a killed program's attachment and its work.
        EXPECT_TRUE(TestFirebirdServer::WaitAlone(archivio, 30000));
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    static QString FileNumber(const QString& file) { return QString::number(9000 + file.mid(1, 2).toInt()); }

    // Every order whole and once; every file moved to the done folder has all
    // of its orders, each with its portal order and customer. Returns the
    // number of orders.
    int Whole()
    {
        const auto orders = RowsOn(archivio, "SELECT O.INFO1, O.LINEA, COUNT(R.NRIGA) FROM ORDC O LEFT JOIN RIGHEORDC R ON "
                                             "R.CODICEDOCUMENTO=O.ID GROUP BY O.ID, O.INFO1, O.LINEA");
        QSet<QString> made;
        for (const QStringList& order : orders) {
            const QString key = order[0] + " " + order[1];
            EXPECT_EQ(order[2], order[1] == "OS" ? "1" : "3") << "order " << key.toStdString() << " is incomplete";
            EXPECT_FALSE(made.contains(key)) << "order " << key.toStdString() << " received twice";
            made.insert(key);
        }
        for (const QString& done : Folder("fatti")) {
            EXPECT_TRUE(made.contains(FileNumber(done) + " OW")) << done.toStdString();
            EXPECT_EQ(made.contains(FileNumber(done) + " OS"), twoPass) << done.toStdString();
        }
        EXPECT_EQ(Folder("fatti").size() + Folder("ordini").size(), files);
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM P_ORDINI WHERE STATUS<>'AUTORIZZATO' OR RIFIDORDCONFERMA IS NULL")[0][0], "0");
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM P_ORDINI")[0][0].toInt(), made.size());
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM CLIENTI")[0][0].toInt(), made.size());
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM P_STOINSCAR S LEFT JOIN P_ORDINI P ON P.IDSESSIONE=S.IDSESSIONE "
                                      "WHERE P.IDSESSIONE IS NULL")[0][0], "0");
        return int(made.size());
    }

    // After the last receive: every file received, each order's serials
    // committed to it, the orders of a file marked once as one group.
    void AllReceived()
    {
        EXPECT_EQ(Whole(), twoPass ? 2 * files : files);
        EXPECT_EQ(Folder("fatti").size(), files);
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM RIGHEORDC R JOIN ANASERMAG S ON S.CODICEBARCODE=R.SERIALE "
                                   "WHERE S.RIFIDORDIMPEGNO IS DISTINCT FROM R.CODICEDOCUMENTO")[0][0], "0");
        const QString marks = twoPass ? "1" : "0";
        EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM ORDC WHERE (CHAR_LENGTH(NOTE) - CHAR_LENGTH(REPLACE(NOTE, "
                                   "'<ordine tipo: gruppo>', ''))) / CHAR_LENGTH('<ordine tipo: gruppo>') <> " + marks)[0][0], "0");
    }
};

// Killed right after a file moved: every file is either still waiting with
// no order, or received with its whole order once; the last run receives the
// rest.
TEST_F(OrdiniFtpKillTest, AKilledReceiveLeavesWholeOrdersAndTheNextRunReceivesTheRestOnce)
{
    Prepare(12, false);
    auto run = [&](int killAt) {
        auto child = Start();
        while (killAt > 0 && child->state() != QProcess::NotRunning && !child->waitForFinished(10)) {
            if (Folder("fatti").size() >= killAt) {
                child->kill(); // SIGKILL: no clean-up of any kind
                break;
            }
        }
        return Finish(*child);
    };
    int killedMidway = 0;
    for (int mark = 2; mark < files - 3; mark += 3) {
        if (run(mark))
            break;
        const int received = Whole();
        killedMidway += received > 0 && received < files ? 1 : 0;
    }
    EXPECT_TRUE(run(0));
    AllReceived();
    EXPECT_GT(killedMidway, 0) << "no kill landed in the middle of the receive";
}

// The receive's own log: a "Ricevi <file>" line as each file starts.
class RiceviLog {
public:
    explicit RiceviLog(const QString& path) : file_(path) {}
    // The files started since the last call.
    QStringList New()
    {
        QStringList started;
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly))
            return started;
        pending_ += file_.readAll();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            const qsizetype at = line.indexOf("  Ricevi ");
            if (at >= 0)
                started << line.mid(at + 9).trimmed();
        }
        return started;
    }

private:
    QFile file_;
    QByteArray pending_;
};

// The orders committed so far, read through a connection of the test's own.
class OrdiniCommittati {
public:
    explicit OrdiniCommittati(const QString& archivio)
    {
        database_.SetDatabaseName(archivio);
        database_.Open();
        transaction_.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_read"});
        query_.SetSQL("SELECT COUNT(*) FROM ORDC");
    }
    int Count()
    {
        query_.Open();
        const int count = query_.Fields(0).AsInteger();
        query_.Close();
        return count;
    }

private:
    Database database_;
    Transaction transaction_{&database_};
    Query query_{&database_, &transaction_};
};

// Killed at the moments a receive can be cut (inside a pass with its writes
// pending, between the two passes of a file, between an order's commit and
// its file's move): every order stays whole and single, and a file is either
// received again or found already imported. One receive is held at each of
// those moments and killed there: the line a pass numbers its order on is
// held by the test (as another session numbering an order would), or the
// server's renames are. Then a few runs are killed at a random moment of a
// file's receive once their first file is done (often one found already
// imported), or a few milliseconds after one of their orders is committed,
// before it is completed. The random moments come from a fixed seed
// (DIVIRAVE_KILL_SEED picks another), printed with any failure as the kills'
// delays in ms ("c": after a commit), each followed by the orders of the
// file it hit ("m": the file was moved).
class OrdiniFtpRandomKillTest : public OrdiniFtpKillTest, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr const char* BeforeTheFirstCommit = "before the first commit";
    static constexpr const char* BetweenThePasses = "between the passes";
    static constexpr const char* BetweenTheCommitAndTheMove = "between the commit and the move";

    int OrdersOf(const QString& file)
    {
        return RowsOn(archivio, "SELECT COUNT(*) FROM ORDC WHERE INFO1='" + FileNumber(file) + "'")[0][0].toInt();
    }

    // Where a killed receive left the file it was receiving.
    QString MomentOf(const QString& file)
    {
        const int orders = OrdersOf(file);
        if (Folder("fatti").contains(file))
            return "after the move";
        if (orders == 0)
            return BeforeTheFirstCommit;
        if (orders < (twoPass ? 2 : 1))
            return BetweenThePasses;
        return BetweenTheCommitAndTheMove;
    }

    // Holds the order numbering of `line` until the transaction returned ends.
    std::unique_ptr<Transaction> HoldNumbering(Database& company, const QString& line)
    {
        const QString name = "NUMDOC_ORDC_" + line;
        QString failure;
        EXPECT_TRUE(TSemaforiSituazioni(&company, 1).VerificaTabelleSemafori(failure)) << failure.toStdString();
        ExecuteOn(archivio, "UPDATE OR INSERT INTO SEMAFORI_SITUAZIONI (NOMESITUAZIONE) VALUES ('" + name + "') "
                            "MATCHING (NOMESITUAZIONE)");
        auto held = NuovaTransazioneNoWait(company);
        Query lock(&company, held.get());
        lock.SetSQL("UPDATE SEMAFORI_SITUAZIONI SET NOMESITUAZIONE=NOMESITUAZIONE WHERE NOMESITUAZIONE=:NOME");
        lock.ParamByName("NOME").SetString(name);
        lock.ExecQuery();
        EXPECT_EQ(lock.RowsAffected(), 1);
        return held;
    }

    // Whether the program `pid` has rows written and not yet committed.
    bool WritesPending(qint64 pid)
    {
        return RowsOn(archivio, QString("SELECT COALESCE(SUM(S.MON$RECORD_INSERTS), 0) FROM MON$TRANSACTIONS T "
                                        "JOIN MON$RECORD_STATS S ON S.MON$STAT_ID=T.MON$STAT_ID "
                                        "JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID=T.MON$ATTACHMENT_ID "
                                        "WHERE A.MON$REMOTE_PID=%1").arg(pid))
                   .value(0).value(0).toInt() > 0;
    }

    // Runs a receive held at a moment by the caller and kills it once the
    // file it is receiving has `orders` orders and is not moved (and, with
    // `pending`, once the held pass has written its rows); returns where the
    // kill found that file.
    QString KillWhenTheFileHas(RiceviLog& log, int orders, bool pending)
    {
        auto child = Start();
        QString current;
        while (child->state() != QProcess::NotRunning && !child->waitForFinished(1)) {
            const QStringList started = log.New();
            if (!started.isEmpty())
                current = started.last();
            if (!current.isEmpty() && OrdersOf(current) == orders && !Folder("fatti").contains(current)
                && (!pending || WritesPending(child->processId()))) {
                child->kill(); // SIGKILL: no clean-up of any kind
                break;
            }
        }
        EXPECT_FALSE(Finish(*child)) << "the held receive ended by itself";
        // The file it started last, up to the kill.
        const QStringList started = log.New();
        if (!started.isEmpty())
            current = started.last();
        return current.isEmpty() ? QString("no file started") : MomentOf(current);
    }
};

TEST_P(OrdiniFtpRandomKillTest, KillsAtAnyMomentLeaveWholeOrdersReceivedOnce)
{
    Prepare(6, GetParam());
    RiceviLog log(Path("ffw/logFFW.txt"));
    {
        Database company;
        company.SetDatabaseName(archivio);
        company.Open();
        // The first pass numbers on the special line, the last on the web line.
        const QString firstLine = twoPass ? "OS" : "OW";
        {
            SCOPED_TRACE(BeforeTheFirstCommit);
            auto held = HoldNumbering(company, firstLine);
            EXPECT_EQ(KillWhenTheFileHas(log, 0, true), BeforeTheFirstCommit);
            Whole();
        }
        if (twoPass) {
            SCOPED_TRACE(BetweenThePasses);
            auto held = HoldNumbering(company, "OW");
            EXPECT_EQ(KillWhenTheFileHas(log, 1, true), BetweenThePasses);
            Whole();
        }
        {
            SCOPED_TRACE(BetweenTheCommitAndTheMove);
            server.HoldRenames(true);
            const QString moment = KillWhenTheFileHas(log, twoPass ? 2 : 1, false);
            server.HoldRenames(false);
            EXPECT_EQ(moment, BetweenTheCommitAndTheMove);
            Whole();
        }
    }
    if (HasFailure())
        return;

    const unsigned seed = qEnvironmentVariableIsSet("DIVIRAVE_KILL_SEED") ? unsigned(qEnvironmentVariableIntValue("DIVIRAVE_KILL_SEED")) : 35u;
    std::mt19937 random(seed);
    const auto draw = [&](qint64 from, qint64 to) { return std::uniform_int_distribution<qint64>(from, to)(random); };
    QStringList kills;
    const auto trace = [&] { return "seed " + std::to_string(seed) + ", kills " + kills.join(' ').toStdString(); };
    OrdiniCommittati committed(archivio);
    qint64 longest = 20; // the longest receive of one file seen, in ms
    QMap<QString, int> moments;
    // A random kill of each sort, twice: the aimed kills above hold the
    // windows that matter, these look for any moment they missed.
    while (!Folder("ordini").isEmpty() && kills.size() < 4) {
        const bool afterCommit = kills.size() % 2 == 1;
        const int commitsBefore = committed.Count() + int(draw(1, twoPass ? 3 : 2));
        auto child = Start();
        QElapsedTimer clock;
        clock.start();
        int started = 0;
        qint64 lastStart = 0, killAt = -1;
        QString current;
        while (child->state() != QProcess::NotRunning && !child->waitForFinished(1)) {
            for (const QString& file : log.New()) {
                if (started++ > 0)
                    longest = std::max(longest, clock.elapsed() - lastStart);
                lastStart = clock.elapsed();
                current = file;
            }
            if (killAt < 0 && (afterCommit ? committed.Count() >= commitsBefore : started >= 2)) {
                const qint64 delay = afterCommit ? draw(0, 5) : draw(0, longest);
                kills << QString(afterCommit ? "c%1" : "%1").arg(delay);
                killAt = clock.elapsed() + delay;
            }
            if (killAt >= 0 && clock.elapsed() >= killAt) {
                child->kill(); // SIGKILL: no clean-up of any kind
                break;
            }
        }
        const bool ended = Finish(*child);
        SCOPED_TRACE(trace());
        Whole();
        if (HasFailure())
            break;
        for (const QString& file : log.New())
            current = file;
        if (ended || current.isEmpty())
            continue;
        const QString moment = MomentOf(current);
        kills.last() += "/" + QString::number(OrdersOf(current)) + (Folder("fatti").contains(current) ? "m" : "");
        ++moments[moment];
    }
    SCOPED_TRACE(trace());
    auto last = Start();
    EXPECT_TRUE(Finish(*last));
    AllReceived();
    QStringList seen;
    for (auto moment = moments.cbegin(); moment != moments.cend(); ++moment)
        seen << QString("%1: %2").arg(moment.key()).arg(moment.value());
    RecordProperty("random kills", seen.join(", ").toStdString());
}

INSTANTIATE_TEST_SUITE_P(Passate, OrdiniFtpRandomKillTest, ::testing::Values(false, true),
    [](const auto& info) { return std::string(info.param ? "DuePassate" : "UnaPassata"); });

} // namespace
