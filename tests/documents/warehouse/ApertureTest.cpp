#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include "documents/MagazzinoFixture.h"
#include "platform/db/SqlScript.h"
#include "support/FirebirdServer.h"
#include "support/ScriptedDialogs.h"

namespace {

// The old layout: no opening, no opening date, no negative flag.
const char* const apertureVecchioLayout = "CREATE TABLE PROGMAG(ID Integer NOT NULL, MAGAZZINO Integer, CODICE Varchar(30),"
    " ESTENSIONE Varchar(3), QUANTITAPRESENTE Decimal(15,2), GIACENZAINIZIALE Decimal(15,2), PREZZOMEDIOINIZIALE Decimal(15,3),"
    " PREZZOMEDIO Decimal(15,3), ORDINICLI Decimal(15,2), ORDINIFOR Decimal(15,2), QACQUISTATA Decimal(15,2),"
    " QVENDUTA Decimal(15,2), QALTRICARICHI Decimal(15,2), QALTRISCARICHI Decimal(15,2), SCORTAMINIMA Decimal(15,2),"
    " QUANTITADIRIPRISTINO Decimal(15,2), UBICAZIONE Varchar(12), QUANTITADIFETT Decimal(15,2),"
    " ULTIMOPREZZOACQUISTO Decimal(15,3), ULTIMADATAACQUISTO Date, ULTIMADATAVENDITA Date, QPRECARICATA Decimal(15,2),"
    " QPRESCARICATA Decimal(15,2), PREZZOMEDIOPONDERATO Decimal(15,2), GIACENZAINIZIALEDIF Decimal(15,2),"
    " QNOECOMMERCECLI Decimal(15,2), QNOECOMMERCEFOR Decimal(15,2), CONSTRAINT PROGMAG_CHIAVEPRIMARIA PRIMARY KEY (ID))";

// What the rows hold, whatever the layout: count and sums of every kind of value.
const char* const apertureImpronta = "SELECT COUNT(*), SUM(ID), SUM(MAGAZZINO), SUM(QUANTITAPRESENTE), SUM(PREZZOMEDIO),"
    " SUM(QNOECOMMERCEFOR), MAX(CODICE), COUNT(ESTENSIONE), COUNT(UBICAZIONE), MAX(ULTIMADATAVENDITA) FROM ";

class ApertureTest : public MagazzinoTest {
protected:
    // An older database: PROGMAG in the old layout with `righe` rows.
    void VecchioLayout(int righe)
    {
        Exec("DROP TABLE PROGMAG");
        Exec(apertureVecchioLayout);
        Exec(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                     " INSERT INTO PROGMAG (ID, MAGAZZINO, CODICE, ESTENSIONE, QUANTITAPRESENTE, PREZZOMEDIO, QNOECOMMERCEFOR,"
                     " UBICAZIONE, ULTIMADATAVENDITA) VALUES (:I, MOD(:I, 3), 'ART' || :I, IIF(MOD(:I, 2) = 0, 'B', NULL),"
                     " :I / 100.0, MOD(:I, 97) / 10.0, 1, IIF(MOD(:I, 5) = 0, 'U' || MOD(:I, 50), NULL), DATEADD(MOD(:I, 365) DAY TO DATE '2025-01-01'));"
                     " I = I + 1; END END")
                 .arg(righe));
        impronta = RowsOn(dbPath, QString(apertureImpronta) + "PROGMAG");
    }

    // The fixture's own connection, having written PROGMAG, would keep it
    // in use for the upgrade's DROP: it goes before the module starts.
    void FineScritture()
    {
        db->Close();
    }

    // How the checks name the database: the file, or the file on the
    // private server once a test has started one.
    QString archivio;
    QString Archivio() const { return archivio.isEmpty() ? dbPath : archivio; }

    bool Colonna(const QString& tabella, const QString& colonna)
    {
        return !RowsOn(Archivio(), "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='" + tabella + "' AND RDB$FIELD_NAME='" + colonna + "'")
                    .isEmpty();
    }

    bool Tabella(const QString& tabella)
    {
        return !RowsOn(Archivio(), "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='" + tabella + "'").isEmpty();
    }

    bool Indice(const QString& indice)
    {
        return !RowsOn(Archivio(), "SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME='" + indice + "'").isEmpty();
    }

    // Every old row is in the new PROGMAG once, in opening 0, with its values.
    void RigheRitrovate()
    {
        EXPECT_TRUE(Colonna("PROGMAG", "IDAPERTURA"));
        EXPECT_EQ(RowsOn(Archivio(), QString(apertureImpronta) + "PROGMAG"), impronta);
        EXPECT_EQ(RowsOn(Archivio(), "SELECT COUNT(*) FROM PROGMAG WHERE IDAPERTURA <> 0 OR STATUSNEGATIVITA <> 0 OR DATAAPERTURA IS NOT NULL"),
            QList<QStringList>{{"0"}});
        for (const char* indice : {"PROGMAG_CODEST", "PROGMAG_UBICAZIONE", "PROGMAG_RICERCA"})
            EXPECT_TRUE(Indice(indice)) << indice;
        EXPECT_TRUE(Tabella("APERTUREMAG"));
    }

    // A statement of the session, on its main transaction.
    void InSessione(const QString& sql)
    {
        Query query(&hub->IBDatabase1, &hub->IBTransaction1);
        query.SetSQL(sql);
        query.ExecQuery();
        hub->IBTransaction1.CommitRetaining();
    }

    QList<QStringList> impronta;
};

const char* const apertureDomanda = "Attenzione: la tabella PROGMAG non è aggiornata. Procedere all'aggiornamento?";

TEST_F(ApertureTest, LayoutAttualeNessunaDomanda)
{
    TDataModuleMagF mag(hub);
    ScriptedDialogs dialogs;
    EXPECT_TRUE(mag.DiagnosticaApertureMag());
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

TEST_F(ApertureTest, TabellaApertureCreata)
{
    TDataModuleMagF mag(hub);
    InSessione("DROP TABLE APERTUREMAG");
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Creazione tabella APERTUREMAG", MessageKind::Information);
    EXPECT_TRUE(mag.DiagnosticaApertureMag());
    EXPECT_TRUE(Tabella("APERTUREMAG"));
}

TEST_F(ApertureTest, VecchioLayoutRifiutato)
{
    VecchioLayout(20);
    FineScritture();
    TDataModuleMagF mag(hub);
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(false, QString::fromUtf8(apertureDomanda));
    EXPECT_FALSE(mag.DiagnosticaApertureMag());
    EXPECT_FALSE(Colonna("PROGMAG", "IDAPERTURA"));
    EXPECT_FALSE(Tabella("TMPPROGMAG"));
    EXPECT_EQ(RowsOn(dbPath, QString(apertureImpronta) + "PROGMAG"), impronta);
}

TEST_F(ApertureTest, VecchioLayoutAggiornatoSenzaPerdite)
{
    VecchioLayout(200);
    FineScritture();
    TDataModuleMagF mag(hub);
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, QString::fromUtf8(apertureDomanda));
    ASSERT_TRUE(mag.DiagnosticaApertureMag());
    RigheRitrovate();
    EXPECT_TRUE(Tabella("TMPPROGMAG")); // the work table stays
    // Done once: the next call asks nothing and copies nothing again.
    EXPECT_TRUE(mag.DiagnosticaApertureMag());
    RigheRitrovate();
}

// What an upgrade stopped between two steps had done after filling the work
// table; none: it had done everything but the last index.
struct ApertureInterruzione {
    const char* nome;
    std::vector<QString> fatto;
};

void PrintTo(const ApertureInterruzione& caso, std::ostream* out)
{
    *out << caso.nome;
}

class ApertureRipresaTest : public ApertureTest, public ::testing::WithParamInterface<ApertureInterruzione> { };

// The upgrade is taken up where it stopped, without dropping the work table
// that holds the rows, nor copying them twice.
TEST_P(ApertureRipresaTest, AggiornamentoInterrottoRipreso)
{
    VecchioLayout(50);
    Exec(QString(apertureVecchioLayout).replace("TABLE PROGMAG", "TABLE TMPPROGMAG").replace("PROGMAG_CHIAVE", "TMPPROGMAG_CHIAVE"));
    Exec("INSERT INTO TMPPROGMAG SELECT * FROM PROGMAG");
    for (const QString& sql : GetParam().fatto)
        Exec(sql);
    FineScritture();
    if (GetParam().fatto.empty()) {
        TDataModuleMagF mag(hub);
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, QString::fromUtf8(apertureDomanda));
        ASSERT_TRUE(mag.DiagnosticaApertureMag());
        InSessione("DROP INDEX PROGMAG_RICERCA");
    }
    TDataModuleMagF mag(hub);
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, QString::fromUtf8(apertureDomanda));
    ASSERT_TRUE(mag.DiagnosticaApertureMag());
    RigheRitrovate();
}

QString apertureNuovoLayout()
{
    return QString(apertureVecchioLayout)
        .replace("MAGAZZINO Integer,", "MAGAZZINO Integer, IDAPERTURA Integer,")
        .replace("PREZZOMEDIOINIZIALE Decimal(15,3),", "PREZZOMEDIOINIZIALE Decimal(15,3), DATAAPERTURA Date,")
        .replace(" PREZZOMEDIO Decimal(15,3),", " PREZZOMEDIO Decimal(15,3), STATUSNEGATIVITA Smallint,");
}

INSTANTIATE_TEST_SUITE_P(Passi, ApertureRipresaTest,
    ::testing::Values(ApertureInterruzione{"ProgmagEliminata", {"DROP TABLE PROGMAG"}},
        ApertureInterruzione{"ProgmagNuovaVuota", {"DROP TABLE PROGMAG", apertureNuovoLayout()}},
        ApertureInterruzione{"ProgmagCopiataSenzaUltimoIndice", {}}),
    [](const auto& info) { return std::string(info.param.nome); });

// Says yes to the question and nothing else.
class ApertureSi final : public DialogService {
public:
    void ShowMessage(MessageKind, const QString&, const QString&) override { }
    bool Confirm(const QString&, const QString&) override { return true; }
    int Question(const QString&, const QStringList&, const QString&) override { return -1; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    int ExecModal(QDialog&) override { return 0; }
};

// The upgrade of another process, started by the test below with the
// database in DIVIRAVE_APERTURE_DB.
TEST(ApertureProcesso, Aggiornamento)
{
    const QString percorso = qEnvironmentVariable("DIVIRAVE_APERTURE_DB");
    if (percorso.isEmpty())
        GTEST_SKIP() << "run by AggiornamentoUccisoRipreso";
    auto hub = std::make_shared<TTabXForm>(3);
    hub->SetUserPerNum(7);
    hub->IBDatabase1.SetDatabaseName(percorso);
    hub->IBDatabase1.Open();
    ApertureSi si;
    ScopedDialogService servizio(si);
    TDataModuleMagF mag(hub);
    EXPECT_TRUE(mag.DiagnosticaApertureMag());
}

// A real process upgrading is killed (SIGKILL) at growing moments; each next
// run takes the upgrade up again; in the end every row is there once. The
// processes reach the database through a private server, as in a multi-user
// installation: a killed program's connection drops and the server undoes its
// open work (a program killed inside an embedded engine can stall the engines
// of the others).
TEST_F(ApertureTest, AggiornamentoUccisoRipreso)
{
    VecchioLayout(60000);
    hub->IBDatabase1.Close();
    FineScritture();
    TestFirebirdServer server(Path("firebird"));
    ASSERT_EQ(server.Error(), "");
    archivio = server.Archivio(dbPath);
    const auto esegui = [&](int uccidiDopoMs) {
        QProcess figlio;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("DIVIRAVE_APERTURE_DB", archivio);
        TestFirebirdServer::Prepare(ambiente);
        figlio.setProcessEnvironment(ambiente);
        figlio.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ApertureProcesso.Aggiornamento"});
        EXPECT_TRUE(figlio.waitForStarted());
        if (uccidiDopoMs > 0 && !figlio.waitForFinished(uccidiDopoMs))
            figlio.kill(); // SIGKILL: nothing is cleaned up
        if (figlio.state() != QProcess::NotRunning) {
            EXPECT_TRUE(figlio.waitForFinished(120000));
        }
        EXPECT_TRUE(TestFirebirdServer::WaitAlone(archivio, 30000));
        const bool finito = figlio.exitStatus() == QProcess::NormalExit;
        if (finito) {
            EXPECT_EQ(figlio.exitCode(), 0) << figlio.readAll().toStdString();
        }
        return finito;
    };

    int interrotti = 0;
    int ritardo = 300;
    for (int tentativo = 0; tentativo < 30; ++tentativo) {
        if (esegui(ritardo))
            break;
        // Stopped half-way: the rows are whole in one of the two tables.
        const bool lavoro = Tabella("TMPPROGMAG");
        const bool nuova = Colonna("PROGMAG", "IDAPERTURA");
        const bool meta = lavoro && !(nuova && Indice("PROGMAG_RICERCA"));
        if (meta) {
            ++interrotti;
            if (!Tabella("PROGMAG") || RowsOn(archivio, "SELECT COUNT(*) FROM PROGMAG").first().first() == "0") {
                EXPECT_EQ(RowsOn(archivio, QString(apertureImpronta) + "TMPPROGMAG"), impronta);
            }
        } else if (!nuova) {
            EXPECT_EQ(RowsOn(archivio, QString(apertureImpronta) + "PROGMAG"), impronta);
        }
        ritardo += meta ? 60 : 150;
    }
    EXPECT_TRUE(esegui(0));
    RigheRitrovate();
    EXPECT_GT(interrotti, 0) << "no kill landed in the middle of the upgrade";
}

} // namespace
