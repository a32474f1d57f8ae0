/*
 * Checks the log of deleted documents, the lookup of a vehicle's customer and the creation of a
 * linked document from an existing one. The log tests seed documents with deletion reasons, call
 * AggiornaLogCancDoc and commit themselves, because the call leaves its row pending on the main
 * transaction. CreaDocFittizioDaDDT instead commits its own copy, or removes all of it when a row
 * fails. Expected values are read back through Leggi, which sees committed data only.
 */
#include <QDate>

#include "documents/DocumentiFixture.h"
#include "support/ScriptedDialogs.h"

namespace {

const QDate logData(2026, 3, 9);

// The seeds are chosen to collide: ORDC and FATTURE both hold a document 5, and the only DDT
// reason belongs to document 7. A lookup that ignored the table or the document would therefore
// pick up a foreign reason.
class LogCancDocTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        Scrivi("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE, OPERATORE) "
               "VALUES (5, 'OC', 'ORD', '0012', :D, 'C001', 3)",
            {logData});
        Exec("INSERT INTO LOGELIMINAZRIGORDCLI (IDDOCUMENTO, IDELIMINAZIONE, CAUANN) VALUES (5, 1, 'Prima')");
        // Of the two reasons for order 5, the log must show this one, which has the higher
        // IDELIMINAZIONE.
        Exec("INSERT INTO LOGELIMINAZRIGORDCLI (IDDOCUMENTO, IDELIMINAZIONE, CAUANN) VALUES (5, 2, 'Ripensamento')");
        Exec("INSERT INTO DDT (ID, LINEA, CODICEFORNITORE, OPERATORE) VALUES (6, 'BO', 'F9', 4)");
        Exec("INSERT INTO LOGELIMINAZRIGDDT (IDDOCUMENTO, IDELIMINAZIONE, CAUANN) VALUES (7, 1, 'Altro documento')");
        // The invoice shares identifier 5 with the order, yet its logged reason must be NULL.
        Exec("INSERT INTO FATTURE (ID, LINEA, NDOCUMENTO, CODICECLIENTE) VALUES (5, 'FT', '0003', 'C002')");
    }

    // The column is pasted into the statement, so an expression such as COUNT(*) works too, while
    // the table name is bound as a value. Reading a plain column relies on there being one log row
    // per table.
    QVariant Log(const QString& colonna, const QString& tabella)
    {
        return Leggi("SELECT " + colonna + " FROM LOGCANCDOC WHERE TABELLA=:T", {tabella});
    }
};

struct AttesoLog {
    const char* colonna;
    QVariant valore; // null: NULL
};

TEST_F(LogCancDocTest, UnaRigaPerDocumentoConLaCausaleUltima)
{
    // OPERATORE is the current operator, 7, who deletes; OPERATORECREAZIONE is the one stored on
    // the document, 3 or 4. An empty {} stands for a column that must be NULL, such as the
    // customer of a DDT that has only a supplier.
    const struct {
        const char* tabella;
        const char* id;
        std::vector<AttesoLog> attesi;
    } casi[] = {
        {"ORDC", "5",
            {{"OPERATORE", 7}, {"IDRECORDELIMINATO", 5}, {"LINEA", "OC"}, {"TIPODOC", "ORD"}, {"NUMDOC", "0012"},
                {"DATADOC", logData}, {"CODICECLIENTE", "C001"}, {"CODICEFORNITORE", {}}, {"OPERATORECREAZIONE", 3},
                {"CAUANN", "Ripensamento"}}},
        {"DDT", "6",
            {{"LINEA", "BO"}, {"TIPODOC", {}}, {"NUMDOC", {}}, {"DATADOC", {}}, {"CODICECLIENTE", {}}, {"CODICEFORNITORE", "F9"},
                {"OPERATORECREAZIONE", 4}, {"CAUANN", {}}}},
        {"FATTURE", "5", {{"NUMDOC", "0003"}, {"CODICECLIENTE", "C002"}, {"CAUANN", {}}}},
    };
    for (const auto& caso : casi) {
        ASSERT_TRUE(Doc().AggiornaLogCancDoc(caso.id, caso.tabella)) << caso.tabella;
        EXPECT_EQ(Log("COUNT(*)", caso.tabella).toInt(), 0) << "pending until the caller commits";
    }
    hub->IBTransaction1.CommitRetaining();
    for (const auto& caso : casi) {
        // The time depends on the clock, so only its presence is checked.
        EXPECT_FALSE(Log("DATAORA", caso.tabella).isNull());
        for (const AttesoLog& atteso : caso.attesi) {
            const QVariant valore = Log(atteso.colonna, caso.tabella);
            // NULL is compared separately because toString() turns it into empty text. The values
            // are then compared as text, which spares matching the database's integer and date
            // types exactly.
            EXPECT_EQ(valore.isNull(), atteso.valore.isNull()) << caso.tabella << " " << atteso.colonna;
            if (!atteso.valore.isNull()) {
                EXPECT_EQ(valore.toString(), atteso.valore.toString()) << caso.tabella << " " << atteso.colonna;
            }
        }
    }
}

TEST_F(LogCancDocTest, DocumentoAssenteOTabellaEstraneaNonScrivonoNulla)
{
    // Four refusals: an identifier with no document, a table that holds no documents, SQL in place
    // of a table name, and an identifier that is not a plain number.
    EXPECT_FALSE(Doc().AggiornaLogCancDoc("99", "ORDC"));
    EXPECT_FALSE(Doc().AggiornaLogCancDoc("5", "ZONE"));
    EXPECT_FALSE(Doc().AggiornaLogCancDoc("5", "ORDC WHERE 1=0 UNION SELECT * FROM ORDC"));
    EXPECT_FALSE(Doc().AggiornaLogCancDoc("5 OR 1=1", "ORDC"));
    // Without this commit, a row wrongly written would still be pending and the count would be 0
    // anyway.
    hub->IBTransaction1.CommitRetaining();
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM LOGCANCDOC").toInt(), 0);
}

TEST_F(LogCancDocTest, ClienteDelVeicolo)
{
    Exec("INSERT INTO VEICOLI (CODICEVEICOLO, CODICECLIENTE) VALUES ('AB123CD', 'C001')");
    const struct {
        const char* veicolo;
        const char* cliente;
    } casi[] = {{"", ""}, {"AB123CD", "C001"}, {"ZZ999ZZ", ""}, {"X' OR '1'='1", ""}};
    for (const auto& caso : casi) {
        // A non-empty start value shows that the output is cleared when the vehicle is empty or
        // unknown.
        QString cliente = "prima";
        Doc().DecodificaClienteVeicolo(caso.veicolo, cliente);
        EXPECT_EQ(cliente, caso.cliente) << caso.veicolo;
    }
}

// Document 3 exists in both DDT and DDTCAR with the same content, so either can be the source. The
// type CARF leads through line LF (DCAR) to a DDTCAR and a supplier; VENC leads through LV (DDT)
// to a DDT and a customer.
class DocFittizioTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        Linea("LF", 4);
        Linea("LV", 4);
        Exec("UPDATE LINEE SET TIPO='DCAR' WHERE NOME='LF'");
        Exec("UPDATE LINEE SET TIPO='DDT' WHERE NOME='LV'");
        Exec("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('CARF', 'LF', 1)");
        Exec("INSERT INTO TIPIDOC (TIPODOCUMENTO, LINEA, COLLEGATOACLIOFOR) VALUES ('VENC', 'LV', 0)");
        for (const char* testata : {"DDT", "DDTCAR"})
            Scrivi(QString("INSERT INTO %1 (ID, LINEA, DATADOCUMENTO, TOTALEIMPONIBILE) VALUES (3, 'SRC', :D, 123.45)").arg(testata),
                {logData});
        for (const char* righe : {"RIGHEDDT", "RIGHEDDTCAR"})
            for (int riga : {1, 2})
                Scrivi(QString("INSERT INTO %1 (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, IMPORTO, NOTE) "
                               "VALUES (3, :R, 'ART', :D, 2, 50, 'nota')").arg(righe),
                    {riga * 10, QString("Riga %1").arg(riga)});
    }
};

// The target follows the type's line, the source the caller's flag, and the
// party the type's link to customers or suppliers.
TEST_F(DocFittizioTest, CopiaTestataERigheCollegandoLaFonte)
{
    // Each case crosses over: with the flag false the source is DDT and the copy goes to DDTCAR,
    // with true the reverse. The party code P01 must land in one column and leave the other NULL.
    const struct {
        const char* tipo;
        bool daCarico;
        const char* testata;
        const char* righe;
        const char* parte;
        const char* altraParte;
    } casi[] = {
        {"CARF", false, "DDTCAR", "RIGHEDDTCAR", "CODICEFORNITORE", "CODICECLIENTE"},
        {"VENC", true, "DDT", "RIGHEDDT", "CODICECLIENTE", "CODICEFORNITORE"},
    };
    for (const auto& caso : casi) {
        QString id;
        ASSERT_TRUE(Doc().CreaDocFittizioDaDDT(caso.tipo, "P01", "3", id, caso.daCarico)) << caso.tipo;
        ASSERT_FALSE(id.isEmpty());
        // arg() fills the lowest-numbered marker present, so a lone %2 is replaced by its single
        // argument. It returns a new string, which lets the template serve every column.
        const QString testata = QString("SELECT %2 FROM ") + caso.testata + " WHERE ID=" + id;
        EXPECT_EQ(Leggi(testata.arg(caso.parte)).toString(), "P01");
        EXPECT_TRUE(Leggi(testata.arg(caso.altraParte)).isNull());
        EXPECT_EQ(Leggi(testata.arg("ID_DOC_CREANTE")).toInt(), 3);
        EXPECT_EQ(Leggi(testata.arg("LINEA_DOC_CREANTE")).toString(), "SRC");
        EXPECT_DOUBLE_EQ(Leggi(testata.arg("TOTALEIMPONIBILE")).toDouble(), 123.45);
        EXPECT_EQ(Leggi(testata.arg("DATADOCUMENTO")).toDate(), logData);
        EXPECT_EQ(Leggi(testata.arg("TIPODOCUMENTO")).toString(), caso.tipo);
        // Folding the rows into one text lets a single comparison cover their count, numbers,
        // descriptions and notes.
        const QString righe = QString("SELECT LIST(NRIGA || ':' || DESCRIZIONE || ':' || CAST(NOTE AS VARCHAR(10)), ',') FROM ")
            + caso.righe + " WHERE CODICEDOCUMENTO=" + id;
        EXPECT_EQ(Leggi(righe).toString(), "10:Riga 1:nota,20:Riga 2:nota");
    }
}

// A row copy that fails takes away the header made for it.
TEST_F(DocFittizioTest, CopiaRifiutataNonLasciaTestata)
{
    Exec("CREATE EXCEPTION RIGA_BLOCCATA 'bloccata'");
    // Row 10 passes and row 20 raises, so the copy breaks off after the header and one row have
    // been written. The trigger is created after SetUp, whose own row 20 is already in the table.
    Exec("CREATE TRIGGER RIGHEDDTCAR_BLOCCATA FOR RIGHEDDTCAR BEFORE INSERT AS BEGIN "
         "IF (NEW.NRIGA=20) THEN EXCEPTION RIGA_BLOCCATA; END");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Errore interno durante la creazione del documento collegato", MessageKind::Error);
    QString id = "prima";
    EXPECT_FALSE(Doc().CreaDocFittizioDaDDT("CARF", "P01", "3", id, false));
    EXPECT_TRUE(id.isEmpty());
    // What remains is the seeded header and its two rows; the identifier set to "prima" has been
    // emptied as well.
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM DDTCAR").toInt(), 1);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM RIGHEDDTCAR").toInt(), 2);
}

} // namespace
