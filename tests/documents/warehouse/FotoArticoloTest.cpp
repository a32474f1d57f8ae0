#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "documents/DocumentiFixture.h"
#include "documents/warehouse/SelDavPhoto.h"
#include "platform/sys/ProgramFolder.h"
#include "session/Utilita.h"
#include "session/VaziviVivPrintConf.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The viewer stand-in beside the test program plays the user: it chooses the
// photo DAVSCANVIEWER_SCELTA and ends with DAVSCANVIEWER_USCITA.
class FotoArticoloTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        SetProgramFolder(BuildFolder());
        qputenv("DAVSCANVIEWER_DATABASE", dbPath.toUtf8());
        qputenv("DAVSCANVIEWER_ARGOMENTI", cartella.filePath("argomenti").toUtf8());
        // The rows differ in how a path must be put together: a name without extension in a folder
        // without a final separator, a name and folder that are both complete, a photo without
        // folder, and a folder written with forward slashes.
        Scrivi("INSERT INTO WYXITEMPHOTO (ID, NOMEFILE, PERCORSOFOTO) VALUES (1, 'IMG001', 'C:\\Foto')");
        Scrivi("INSERT INTO WYXITEMPHOTO (ID, NOMEFILE, PERCORSOFOTO) VALUES (2, 'a.png', 'C:\\Foto\\')");
        Scrivi("INSERT INTO WYXITEMPHOTO (ID, NOMEFILE, PERCORSOFOTO) VALUES (3, 'b.jpg', '')");
        Scrivi("INSERT INTO WYXITEMPHOTO (ID, NOMEFILE, PERCORSOFOTO) VALUES (4, 'c', '/srv/foto')");
    }

    void TearDown() override
    {
        // Left in place, the folder and the variables would reach tests that run later in the same
        // process.
        SetProgramFolder(QString());
        for (const char* variabile : {"DAVSCANVIEWER_DATABASE", "DAVSCANVIEWER_ARGOMENTI", "DAVSCANVIEWER_SCELTA",
                 "DAVSCANVIEWER_USCITA"})
            qunsetenv(variabile);
        DocumentiTest::TearDown();
    }

    QTemporaryDir cartella;
};

TEST_F(FotoArticoloTest, ChoosesAPhotoInTheViewer)
{
    struct Caso {
        const char* scelta;
        int uscita;
        bool soloVisualizzazione;
        bool atteso;
        QString fileFoto;
    };
    const Caso casi[] = {
        {"1", 0, false, true, "C:\\Foto\\IMG001.jpg"},
        {"2", 0, false, true, "C:\\Foto\\a.png"},
        {"4", 0, false, true, "/srv/foto/c.jpg"},
        {"", 0, false, false, ""},   // closed without choosing
        {"3", 0, false, false, ""},  // a photo without folder
        {"1", 2, false, false, ""},  // the viewer failed
        {"1", 0, true, true, ""},    // browse only
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(std::string(caso.scelta) + " exit " + std::to_string(caso.uscita));
        qputenv("DAVSCANVIEWER_SCELTA", caso.scelta);
        qputenv("DAVSCANVIEWER_USCITA", QByteArray::number(caso.uscita));
        // A new object each round, so an empty FileFoto cannot hide a path left by an earlier
        // case.
        TSelDavPhoto selezione;
        selezione.ImpostaTabX(hub);
        selezione.CodiceItem = "CLI000123";
        selezione.SoloVisualizzazione = caso.soloVisualizzazione;
        EXPECT_EQ(selezione.SelezionaFoto(), caso.atteso);
        EXPECT_EQ(selezione.FileFoto, caso.fileFoto);
    }
    // All seven cases leave a row, including those closed without a choice or ended by a failing
    // viewer. The extension that was never set is stored as NULL, not as an empty text.
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM WYXVIEWERCALL WHERE OPERATORE=7 AND CODICEITEM='CLI000123' "
                    "AND ESTENSIONECODICE IS NULL").toInt(),
        7);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM WYXVIEWERCALL WHERE IDFOTOSCELTA=-1").toInt(), 1)
        << "a browse-only call keeps its mark";

    // The whole content is compared, so the file must hold the arguments of the last run only. The
    // highest ID ties them to the row recorded for that run.
    QFile argomenti(cartella.filePath("argomenti"));
    ASSERT_TRUE(argomenti.open(QIODevice::ReadOnly));
    const int ultima = Leggi("SELECT MAX(ID) FROM WYXVIEWERCALL").toInt();
    EXPECT_EQ(QString::fromUtf8(argomenti.readAll()),
        QString("Utente=7\nDitta=%1\nDavViewerCall=%2\n").arg(hub->GetDitta()).arg(ultima));
}

TEST_F(FotoArticoloTest, AMissingViewerStillRecordsTheCall)
{
    // An empty program folder means that there is no viewer to start. The row is there all the
    // same, with IDFOTOSCELTA still NULL, and the caller gets false instead of an exception.
    QTemporaryDir vuota;
    SetProgramFolder(vuota.path());
    TSelDavPhoto selezione;
    selezione.ImpostaTabX(hub);
    selezione.EstensioneCodice = "X";
    EXPECT_FALSE(selezione.SelezionaFoto());
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM WYXVIEWERCALL WHERE CODICEITEM IS NULL AND ESTENSIONECODICE='X' "
                    "AND IDFOTOSCELTA IS NULL AND OPERATORE=7")
                  .toInt(),
        1);
}

TEST_F(FotoArticoloTest, AnUnrecordedCallIsReported)
{
    TSelDavPhoto selezione;
    selezione.ImpostaTabX(hub);
    // One code of 31 characters makes the insert fail. Unlike a missing viewer, this is raised as
    // EAvviso, with more text after the first line of the message.
    selezione.CodiceItem = QString(31, 'A');
    try {
        selezione.SelezionaFoto();
        FAIL() << "a code longer than the column was recorded";
    } catch (const EAvviso& avviso) {
        EXPECT_TRUE(avviso.Message().startsWith("Fallito inserimento record WYXVIEWERCALL\r")) << avviso.Message().toStdString();
    }
}

TEST_F(FotoArticoloTest, PhotoPrintSettingsOfTheUser)
{
    // An empty text and one that is no number both load as 0, while "-5" comes back as -1.
    const std::pair<QString, int> casi[] = {{"", 0}, {"abc", 0}, {"-5", -1}, {"12", 12}};
    for (const auto& [testo, operatore] : casi) {
        ASSERT_TRUE(Doc().SettaValoreTabX("DocF_VaziviVivPrint_Operatore", testo, true));
        EXPECT_EQ(Doc().LoadVaziviVivPrintConf()->Operatore, operatore) << testo.toStdString();
    }
    TVaziviVivPrintConf conf;
    conf.URL = "http://stampe.local/foto";
    conf.ImpostaOperatore(4);
    conf.Ditta = "ACME";
    // Set to 9 so that the 0 read back below cannot be mistaken for a stored value.
    conf.ImpostaOpzione(9);
    ASSERT_TRUE(Doc().SaveVaziviVivPrintConf(conf));
    const auto letta = Doc().LoadVaziviVivPrintConf();
    EXPECT_EQ(letta->URL, conf.URL);
    EXPECT_EQ(letta->Operatore, 4);
    EXPECT_EQ(letta->Ditta, "ACME");
    EXPECT_EQ(letta->Opzione, 0) << "the fourth integer is not stored";
}

} // namespace
