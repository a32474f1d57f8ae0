#pragma once

// A program folder with user 1 and a small company, and one shop database of
// the kind under test on the test run's MariaDB server.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QSet>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "host/CallFrame.h"
#include "host/Exports.h"
#include "support/KilledImports.h"
#include "support/ScriptedDialogs.h"
#include "support/FirebirdServer.h"
#include "support/HeadlessHost.h"
#include "support/ShopDatabase.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"

// A connection of the shop's owner (the admin's), on which the test runs
// the owner's statements.
struct ConnessioneTitolare {
    explicit ConnessioneTitolare(const ShopDatabase& shop)
    {
        connessione.SetConnectionString(ShopDatabase::ConnectionString(shop.Name()));
        connessione.Open();
    }
    void Esegui(const QString& sql)
    {
        OdbcQuery query(&connessione);
        query.SetSQL(sql);
        query.ExecSQL();
    }
    OdbcConnection connessione;
};

// How the orders were left imported and not marked in the shop: a run
// killed before its write-back; a shop user refused the right to change
// the orders, granted after; a run killed under an older version, whose
// marks kept no date, the company upgraded since.
enum class Interruzione { Uccisa, PermessoConcesso, UccisaVersionePrecedente };
inline std::string NomeInterruzione(const testing::TestParamInfo<Interruzione>& info)
{
    switch (info.param) {
    case Interruzione::Uccisa: return "AfterAKill";
    case Interruzione::PermessoConcesso: return "AfterARightGranted";
    case Interruzione::UccisaVersionePrecedente: return "AfterAKillUnderAnOlderVersion";
    }
    return {};
}

// Where a run left its write-back: killed before it moved any order,
// killed between the orders' moves and their lines, or refused by the shop
// the right to move them, the right granted after.
enum class Passo { PrimaDelloStato, TraStatoERiga, PermessoConcesso };
inline std::string NomePasso(const testing::TestParamInfo<Passo>& info)
{
    switch (info.param) {
    case Passo::PrimaDelloStato: return "KilledBeforeTheStates";
    case Passo::TraStatoERiga: return "KilledBetweenTheStatesAndTheLines";
    case Passo::PermessoConcesso: return "AfterARightGranted";
    }
    return {};
}

class LettoreNegozioTest : public SessionFolderTest {
protected:
    char buffer[DIVIRAVE_RESULT_BUFFER_SIZE];
    QString companyArchivio; // the company as Rows reads it, when not the file
    bool hostInstallati = false;
    std::unique_ptr<TestFirebirdServer> server;

    // The company on a private server of this test's own, as user 1's
    // "Archivio": several programs share it, and this program logs in to it
    // as they do, until the test ends.
    void DittaSulServer()
    {
        server = std::make_unique<TestFirebirdServer>(Path("firebird"));
        ASSERT_EQ(server->Error(), "");
        companyArchivio = server->Archivio(companyPath);
        UserExec("UPDATE ROZUZODUVA SET VALORE='" + companyArchivio + "' WHERE PARAMETRO='Archivio'");
        QProcessEnvironment accesso;
        TestFirebirdServer::Prepare(accesso);
        qputenv("DIVIRAVE_SYSDBA_PASSWORD", accesso.value("DIVIRAVE_SYSDBA_PASSWORD").toUtf8());
    }

    void TearDown() override
    {
        if (server) {
            qunsetenv("DIVIRAVE_SYSDBA_PASSWORD");
            server.reset();
        }
        SessionFolderTest::TearDown();
    }

    void SetUp() override
    {
        SessionFolderTest::SetUp();
        std::memset(buffer, 'z', sizeof buffer);
        for (const char* line : {"A", "K"})
            CompanyExec(QString("INSERT INTO LINEE (NOME, TIPO, NCIFRENUMDOC) VALUES ('%1', 'ORDC', 5)").arg(line));
        for (const char* rate : {"22", "10", "21", "4"})
            CompanyExec(QString("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (%1, %1)").arg(rate));
    }

    // The user's web settings for a shop of `kind` on `shop`.
    void WebSettings(const QString& kind, const ShopDatabase& shop, const QList<QPair<QString, QString>>& more = {})
    {
        QList<QPair<QString, QString>> settings = {{"HOSTDB", shop.Address()}, {"USERDB", ShopDatabase::User()},
            {"PWDDB", ShopDatabase::Password()}, {"COMMERCEDB", shop.Name()}, {"JOOMLADB", shop.Name()},
            {"WEBLINEAORDINI", "A"}, {"WEBTIPOORDINI", "OC"}, {"WEBGIORNIASSENZAORDINI", "30"},
            {"WEBLINEACORRISP", "K"}, {"WEBTIPOCORRISP", "CO"}, {"WEBGIORNIASSENZACORR", "30"}, {"WEBMODOORDINI", kind}};
        settings += more;
        for (const auto& [name, value] : settings)
            Setting(name, value);
    }

    // A user of `shop` with `rights` on its tables alone, set for the run;
    // its name as a statement quotes it: it holds a quote and a backslash,
    // as a name may.
    QString ShopUserWithRights(ShopDatabase& shop, const QString& rights)
    {
        const QString name = "dirit'ti\\_" + shop.Name().right(8);
        const QString user = QString(name).replace("\\", "\\\\").replace("'", "''");
        shop.RunScript(QString("DROP USER IF EXISTS '%1'@'127.0.0.1';\n"
                               "CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'limitato';\n"
                               "GRANT %3 ON `%2`.* TO '%1'@'127.0.0.1';")
                           .arg(user, shop.Name(), rights));
        Setting("USERDB", QString(name).replace("'", "''"));
        Setting("PWDDB", "limitato");
        return user;
    }

    void Setting(const QString& name, const QString& value, bool shared = false)
    {
        CompanyExec(QString("DELETE FROM TABX WHERE NOME='%1'").arg(name));
        CompanyExec(QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2', %3)")
                        .arg(name, value, shared ? "NULL" : "1"));
    }

    // Every row of a select on the company database, each value as text
    // ("<null>" for NULL).
    QList<QStringList> Rows(const QString& sql) { return RowsOn(companyArchivio.isEmpty() ? companyPath : companyArchivio, sql); }
    // How a notice names the document that holds the order imported under
    // a web number, for the operator to compare with the shop's order now.
    QString NelDocumento(const QString& numero)
    {
        const QStringList testata =
            Rows("SELECT NDOCUMENTO, DATADOCUMENTO, CODICECLIENTE FROM ORDC WHERE RIFNUMWEB=" + numero + " ORDER BY ID").value(0);
        return QString(" nel documento %1 del %2 (cliente %3)").arg(testata.value(0), testata.value(1), testata.value(2));
    }
    QString Value(const QString& sql)
    {
        const auto rows = Rows(sql);
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().first();
    }

    // What the log tells of web order `order`, a line each, after its
    // number; apostrophes as written (the log keeps them as acute accents).
    QString ToldOf(int order)
    {
        const QString prefix = QString("ordine web %1: ").arg(order);
        QStringList told;
        for (const QStringList& row : Rows("SELECT OPERAZIONE FROM LOGERRORI WHERE OPERAZIONE LIKE '%" + prefix + "%' ORDER BY ID"))
            told << row.first().section(prefix, 1);
        return told.join('\n').replace(QChar(0xB4), '\'');
    }

    // The notice of a run over a table of cases, one order each numbered
    // from `first`: each case's `told` under its order, none for an order
    // told nothing.
    template <typename Cases>
    static void ExpectToldOrders(ScriptedDialogs& dialogs, const Cases& cases, int first)
    {
        QStringList notice;
        int order = first;
        for (const auto& c : cases) {
            const QString told = c.told;
            if (!told.isEmpty())
                notice << QString("ordine web %1: %2").arg(order).arg(told);
            ++order;
        }
        dialogs.ExpectMessage(QString("Ordini web importati con avvisi: %1.\r").arg(notice.size()) + notice.join('\r'),
            MessageKind::Warning);
    }

    QString Import(const QString& kind = "ordini")
    {
        std::memset(buffer, 'z', sizeof buffer);
        const int length = EseguiImportOrdiniWeb(buffer, 1, kind, nullptr);
        if (length == 0)
            return {};
        const QString text = QString::fromUtf8(buffer);
        EXPECT_EQ(length, text.size());
        return text;
    }

    // A run of the host program as a scheduler starts it, and what it must
    // give: its exit status (and the line the host prints of it), a text of
    // its notice on the standard error and a text of the lines it adds to
    // LOGERRORI (an empty text: none added; none given: not looked at).
    // `prepara` runs before it, `ripristina` after.
    struct EsecuzioneHost {
        const char* nome;
        QStringList argomenti;
        int esito;
        QString errore;
        std::optional<QString> log;
        std::function<void()> prepara = {};
        std::function<void()> ripristina = {};
    };
    // A text with the moment of each run's sighting it names as "<ora>":
    // the runs' own clock, with its zone.
    static QString SenzaOraVista(QString testo)
    {
        static const QRegularExpression ora(
            "importazione del [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}( UTC[+-][0-9]{2}:[0-9]{2})?");
        return testo.replace(ora, "importazione del <ora>");
    }
    void EseguiNelHost(const QList<EsecuzioneHost>& esecuzioni)
    {
        if (!hostInstallati) {
            InstallHosts(programFolder);
            hostInstallati = true;
        }
        auto log = [this] {
            QStringList righe;
            for (const QStringList& riga : Rows("SELECT OPERAZIONE FROM LOGERRORI ORDER BY ID"))
                righe << riga.first();
            return righe;
        };
        for (const EsecuzioneHost& esecuzione : esecuzioni) {
            SCOPED_TRACE(esecuzione.nome);
            if (esecuzione.prepara)
                esecuzione.prepara();
            const qsizetype prima = log().size();
            const HeadlessRun run = RunHeadless(programFolder + "divirave-host", esecuzione.argomenti);
            EXPECT_EQ(run.exitCode, esecuzione.esito) << qPrintable(run.out + run.err);
            // What the host prints says the same.
            EXPECT_TRUE(run.out.contains(QString("%1 exit status %2\n").arg(esecuzione.argomenti.value(0)).arg(esecuzione.esito)))
                << qPrintable(run.out);
            EXPECT_TRUE(run.err.contains(esecuzione.errore)) << qPrintable(run.err);
            if (esecuzione.log) {
                // The log keeps apostrophes as acute accents, as every text it stores.
                const QString atteso = SenzaOraVista(QString(*esecuzione.log).replace('\'', QChar(0xB4)));
                const QString aggiunte = SenzaOraVista(log().mid(prima).join('\n'));
                EXPECT_TRUE(atteso.isEmpty() ? aggiunte.isEmpty() : aggiunte.contains(atteso)) << qPrintable(aggiunte);
            }
            if (esecuzione.ripristina)
                esecuzione.ripristina();
        }
    }

    // A shop for VisteNellOrdineDelleImportazioni, by scripts on a database
    // of its own: `prima`, order 1 in the euro at rate 1, then the shop's
    // default switched to the dollar and order 2 placed in pounds under it,
    // out of the import state; `dopo`, the default back to the euro, as
    // the shop reads it; `daImportare`, order 2 put in the import state.
    // `motivo` is what order 2 is refused for, "<ora>" standing for the
    // moment of the run that saw the dollar, as that text names it.
    struct NegozioDelleViste {
        const char *tipo, *schema;
        QString prima, dopo, daImportare, motivo;
    };
    // The runs' sightings of the shop's default are taken in the order the
    // runs took them, whatever the clocks of their machines say: a run whose
    // clock is an hour or ten minutes behind the run before (the hour
    // repeated at the end of summer time, a clock corrected), or a run of a
    // workstation in another zone, comes after it all the same. An order
    // placed under the dollar, out of the import state while the first run
    // saw the dollar and the next the euro, and paid after both, is refused
    // by the first sighting, named with the moment of its run in the zone of
    // the run that tells it, and never imported as euros.
    void VisteNellOrdineDelleImportazioni(const NegozioDelleViste& negozio)
    {
        const struct {
            const char* name;
            const char *zoneBefore, *zoneAfter;
            int ahead; // seconds the first run's clock was ahead of the next one's
        } cases[] = {
            {"an hour back", "Europe/Rome", "Europe/Rome", 3600},
            {"ten minutes back", "Europe/Rome", "Europe/Rome", 600},
            {"a workstation of another zone", "Europe/Rome", "UTC", 0},
            {"and the other way", "America/New_York", "Asia/Tokyo", 0},
        };
        InstallHosts(programFolder);
        // A run of the host program on a machine of zone `zone` (TZ), as a
        // scheduler starts it there.
        auto run = [this](const char* zone, int status, const QString& notice) {
            QProcessEnvironment environment;
            environment.insert("TZ", zone);
            const HeadlessRun run =
                RunHeadlessKilledAt(programFolder + "divirave-host", {"ImportOrdiniWebE", "1"}, 0, environment);
            EXPECT_EQ(run.exitCode, status) << qPrintable(run.out + run.err);
            EXPECT_TRUE(run.err.contains(notice)) << qPrintable(run.err);
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ShopDatabase caso {negozio.tipo, {negozio.schema}};
            Setting("COMMERCEDB", caso.Name());
            Setting("JOOMLADB", caso.Name());
            caso.RunScript(negozio.prima);
            run(c.zoneBefore, 0, "");
            CompanyExec(QString("UPDATE ORDINIWEBVALUTEVISTE SET DATAORA=DATEADD(%1 SECOND TO DATAORA) WHERE ARCHIVIO='%2'")
                            .arg(c.ahead)
                            .arg(caso.Name()));
            caso.RunScript(negozio.dopo);
            run(c.zoneAfter, 0, "");
            caso.RunScript(negozio.daImportare);
            const QDateTime seen = QDateTime::fromString(
                Value(QString("SELECT CAST(DATAORA AS VARCHAR(24)) FROM ORDINIWEBVALUTEVISTE WHERE ARCHIVIO='%1' AND"
                              " VALUTA='USD'")
                          .arg(caso.Name()))
                    .left(19),
                "yyyy-MM-dd hh:mm:ss");
            const QDateTime there = QDateTime(seen.date(), seen.time(), Qt::UTC).toTimeZone(QTimeZone(c.zoneAfter));
            const int minutes = there.offsetFromUtc() / 60;
            const QString moment = there.toString("dd/MM/yyyy hh:mm:ss")
                + QString(" UTC%1%2:%3")
                      .arg(minutes < 0 ? '-' : '+')
                      .arg(std::abs(minutes) / 60, 2, 10, QChar('0'))
                      .arg(std::abs(minutes) % 60, 2, 10, QChar('0'));
            run(c.zoneAfter, 3, "Ordini web non importati, in attesa dell'operatore: 1 (2).");
            EXPECT_EQ(ToldOf(2), QString(negozio.motivo).replace("<ora>", moment));
            EXPECT_EQ(Rows("SELECT RIFNUMWEB FROM ORDC ORDER BY RIFNUMWEB"), QList<QStringList>({{"1"}}));
            CompanyExec("DELETE FROM LOGERRORI");
            CompanyExec("DELETE FROM ORDINIWEBFALLITI");
            CompanyExec("DELETE FROM RIGHEORDC");
            CompanyExec("DELETE FROM ORDC");
            CompanyExec("DELETE FROM ORDINIWEBIMPORTATI");
        }
    }

    // Runs of each of `importazioni` (the host's arguments) on a company that
    // lacks an object it needs: refused before any module opens the company,
    // naming what lacks and what to run, to the operator and in the log, and
    // exit 1. The stock openings, which every module reads as it starts, are
    // made again by the upgrade; the procedure the quick promotion bands use
    // without a look is named with its setting, and needed no more once the
    // setting is off.
    QList<EsecuzioneHost> SenzaOggettiNecessari(const QList<QStringList>& importazioni)
    {
        const QString aperture = "Archivio da aggiornare: mancano APERTUREMAG. Nessun ordine importato: eseguire"
                                 " l'aggiornamento dell'archivio (divirave-host upgradedb <archivio>";
        const QString procedura = "Archivio incompleto: mancano TROVAPREZZICONSCONTIAGEPV (usata con l'impostazione"
                                  " DocAbilitaFascePromoVeloci = 1), che il modulo usa e che solo l'ERP crea. Nulla è stato"
                                  " modificato";
        QList<EsecuzioneHost> esecuzioni;
        for (const QStringList& argomenti : importazioni) {
            esecuzioni.append({"senza APERTUREMAG", argomenti, 1, aperture, aperture,
                [this] { CompanyExec("DROP TABLE APERTUREMAG"); },
                [this] {
                    const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"upgradedb", companyPath});
                    EXPECT_TRUE(run.exitCode == 0 && run.out.contains("created: APERTUREMAG")) << qPrintable(run.out + run.err);
                }});
            esecuzioni.append({"fasce promozionali veloci senza la loro procedura", argomenti, 1, procedura, procedura,
                [this] {
                    Setting("DocAbilitaFascePromoVeloci", "1", true);
                    CompanyExec("DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV");
                },
                [this] {
                    Setting("DocAbilitaFascePromoVeloci", "0", true);
                    CompanyExec("RECREATE PROCEDURE TROVAPREZZICONSCONTIAGEPV AS BEGIN END");
                }});
        }
        return esecuzioni;
    }

    // An import through a real host program killed outright (SIGKILL) once
    // it has committed `ordini` orders and while the owner's admin holds the
    // shop's orders' table `tabella` for reading, so that the write-back of
    // none of them has reached the shop; the write-back's statement still
    // waiting is ended with it. The company is on a server of the test's
    // own from then on.
    void ImportazioneUccisaPrimaDelSegno(ShopDatabase& shop, const QString& tabella, int ordini)
    {
        ImportazioneUccisaMentreAttende(shop, "`" + tabella + "` READ", "UPDATE `" + tabella + "`", ordini);
    }
    // A run of the host (`argomenti`) killed outright once it has committed
    // `ordini` orders and its write-back waits, in a statement starting as
    // `attesa`, for the shop's tables the owner's admin holds (`blocco`, as
    // LOCK TABLES takes them); the waiting statement is ended with it. The
    // company is on a server of the test's own from then on.
    void ImportazioneUccisaMentreAttende(ShopDatabase& shop, const QString& blocco, const QString& attesa, int ordini,
        const QStringList& argomenti = {"ImportOrdiniWebE", "1"})
    {
        if (!server)
            DittaSulServer();
        if (!hostInstallati) {
            InstallHosts(programFolder);
            hostInstallati = true;
        }
        ConnessioneTitolare titolare(shop);
        auto esegui = [&titolare](const QString& sql) { titolare.Esegui(sql); };
        // A MyISAM table's waiting update holds back every read that comes
        // after it, the run's own reads of the orders still to import among
        // them: while the hold lasts, the connections the run makes let
        // reads go first, as a server set for reports does.
        esegui("SET GLOBAL low_priority_updates=ON");
        const auto priorita = qScopeGuard([&esegui] { esegui("SET GLOBAL low_priority_updates=OFF"); });
        esegui("LOCK TABLES " + blocco);
        QProcess importazione;
        StartHeadless(importazione, programFolder + "divirave-host", argomenti);
        if (HasFatalFailure())
            return;
        const QString importati = QString("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB IS NOT NULL");
        OdbcQuery attese(&titolare.connessione);
        attese.SetSQL("SELECT ID FROM information_schema.PROCESSLIST WHERE DB=DATABASE() AND ID<>CONNECTION_ID()"
                      " AND INFO LIKE '" + attesa + "%'");
        QStringList connessioni;
        auto inAttesa = [&] {
            connessioni.clear();
            for (attese.Open(); !attese.Eof(); attese.Next())
                connessioni << attese.Fields(0).AsString();
            attese.Close();
            return !connessioni.isEmpty();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return importazione.state() == QProcess::NotRunning || (Value(importati).toInt() >= ordini && inAttesa());
        }, 60000));
        EXPECT_EQ(importazione.state(), QProcess::Running) << importazione.readAllStandardError().toStdString();
        importazione.kill();
        importazione.waitForFinished();
        EXPECT_TRUE(TestFirebirdServer::WaitAlone(companyArchivio, 60000));
        // The server may have ended a statement whose client went away on
        // its own, while it waited for a lock: that one is gone already.
        for (const QString& connessione : connessioni) {
            try {
                esegui("KILL CONNECTION " + connessione);
            } catch (const std::exception& errore) {
                if (!QString::fromUtf8(errore.what()).contains("Unknown thread id"))
                    throw;
            }
        }
        esegui("UNLOCK TABLES");
        EXPECT_EQ(Value(importati).toInt(), ordini);
    }

    // What a test of the owner's lines needs of a shop: its orders' and
    // history's tables, and the write-back's statement that waits for a
    // history the owner holds once the orders moved; a select of its whole
    // history, in the order the lines were written, and one of its orders'
    // states; the owner's statements, as his admin or a module writes them;
    // what the next run tells; the states after it, and the lines it adds.
    struct RigheTitolare {
        const char *ordini, *storico, *attesaRiga;
        QString storia, stati, titolare, detto, statiDopo, nostre;
    };
    // Three orders imported and left unmarked at `passo`, then the owner's
    // lines: the next runs delete none of the shop's lines and add only
    // `nostre` after them, each a line of a move of the module's that has
    // none; every mark owed is settled.
    void RigheDelTitolareDopo(ShopDatabase& shop, const RigheTitolare& t, Passo passo)
    {
        const QStringList importa {"ImportOrdiniWebE", "1"};
        const QString prima = shop.Scalar(t.storia);
        QString utente;
        switch (passo) {
        case Passo::PrimaDelloStato:
            ImportazioneUccisaPrimaDelSegno(shop, t.ordini, 3);
            break;
        case Passo::TraStatoERiga:
            ImportazioneUccisaMentreAttende(shop, QString("`%1` WRITE").arg(t.storico), t.attesaRiga, 3);
            break;
        case Passo::PermessoConcesso:
            utente = ShopUserWithRights(shop, "SELECT, INSERT");
            EseguiNelHost({{"without the right", importa, 3, "non segnato nel negozio: il server del negozio non permette"}});
            break;
        }
        EXPECT_EQ(shop.Scalar(t.storia), prima);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "3");
        shop.RunScript(t.titolare);
        const QString delTitolare = shop.Scalar(t.storia);
        if (!utente.isEmpty())
            shop.RunScript(QString("GRANT UPDATE ON `%1`.* TO '%2'@'127.0.0.1';").arg(shop.Name(), utente));
        EseguiNelHost({{"the next run", importa, 0, t.detto, t.detto}, {"a run after it", importa, 0, {}, QString()}});
        EXPECT_EQ(shop.Scalar(t.storia), delTitolare + "," + t.nostre);
        EXPECT_EQ(shop.Scalar(t.stati), t.statiDopo);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC"), "3");
        if (!utente.isEmpty())
            shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(utente));
    }

    // What a test of a re-used number needs of a shop: its orders' table,
    // key, date and state columns, its history table and its state column,
    // three orders of it in the import state, and the final state.
    struct NegozioRiusato {
        const char *ordini, *chiave, *data, *stato, *storico, *statoStorico;
        int numeri[3];
        int finale;
    };

    // The three orders imported and left owed to the shop, then the shop
    // gives the middle one's number to another order (a shop restored from
    // its copy, a counter set back by a restart of its server): the next
    // runs of the real host move the two others, each with one line, and
    // leave the new order untouched, waiting for the operator as any number
    // imported with another date, the mark owed for the old one named and
    // dropped; the operator's REIMPORTA imports it as a new order.
    void NumeroRiusatoDopo(ShopDatabase& shop, const NegozioRiusato& n, Interruzione interruzione)
    {
        const QStringList importa {"ImportOrdiniWebE", "1"};
        const QString riusato = QString::number(n.numeri[1]);
        QString utente;
        if (interruzione == Interruzione::PermessoConcesso) {
            utente = ShopUserWithRights(shop, "SELECT, INSERT, DELETE");
            EseguiNelHost({{"without the right", importa, 3, "non segnato nel negozio: il server del negozio non permette"}});
        } else {
            ImportazioneUccisaPrimaDelSegno(shop, QString(n.ordini).remove('`'), 3);
        }
        auto stati = [&] {
            return shop.Scalar(QString("SELECT GROUP_CONCAT(%1, ':', %2 ORDER BY %1) FROM %3").arg(n.chiave, n.stato, n.ordini));
        };
        auto righe = [&] {
            return shop.Scalar(
                QString("SELECT GROUP_CONCAT(%1, ':', %2 ORDER BY %1) FROM %3 WHERE %2=%4").arg(n.chiave, n.statoStorico, n.storico).arg(n.finale));
        };
        const QString inAttesa = stati();
        ASSERT_EQ(righe(), "");
        ASSERT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE WHERE DATAWEB IS NOT NULL"), "3");
        if (interruzione == Interruzione::UccisaVersionePrecedente) {
            ExecuteOn(companyArchivio, "ALTER TABLE ORDINIWEBDASEGNARE DROP DATAWEB");
            const HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"upgradedb", companyArchivio});
            ASSERT_TRUE(run.exitCode == 0 && run.out.contains("created: ORDINIWEBDASEGNARE")) << qPrintable(run.out + run.err);
        }
        auto data = [&](const QString& numero) {
            return shop.Scalar(QString("SELECT DATE_FORMAT(%1, '%d/%m/%Y %H:%i:%s') FROM %2 WHERE %3=%4").arg(n.data, n.ordini, n.chiave, numero));
        };
        const QString importata = data(riusato);
        shop.RunScript(QString("UPDATE %1 SET %2=%2 + INTERVAL 1 DAY WHERE %3=%4;").arg(n.ordini, n.data, n.chiave, riusato));
        const QString nuova = data(riusato);
        if (!utente.isEmpty())
            shop.RunScript(QString("GRANT UPDATE ON `%1`.* TO '%2'@'127.0.0.1';").arg(shop.Name(), utente));
        QStringList mossi = inAttesa.split(',');
        for (int i : {0, 2})
            mossi[i] = QString("%1:%2").arg(n.numeri[i]).arg(n.finale);
        const QString attende = "non importati: 1 (" + riusato + " importato con la data " + importata + NelDocumento(riusato)
            + ", nel negozio del " + nuova + ")";
        EseguiNelHost({
            {"the next run", importa, 3, attende,
                "ordine web " + riusato + ": importato da un'importazione precedente e non ancora segnato nel negozio, ma il negozio"
                    " non ha più l'ordine del " + importata + ": il numero è ora dell'ordine del " + nuova
                    + ", che resta nel suo stato; controllare l'ordine importato"},
            {"a run after it", importa, 3, attende, QString(), {}, [&] {
                EXPECT_EQ(stati(), mossi.join(','));
                EXPECT_EQ(righe(), QString("%1:%2,%3:%2").arg(n.numeri[0]).arg(n.finale).arg(n.numeri[2]));
                EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
            }},
            {"REIMPORTA", {"ImportOrdiniWebESingolo", "1", riusato, nuova, "REIMPORTA"}, 0, "", "(REIMPORTA)"},
        });
        mossi[1] = QString("%1:%2").arg(riusato).arg(n.finale);
        EXPECT_EQ(stati(), mossi.join(','));
        EXPECT_EQ(righe(), QString("%1:%2,%3:%2,%4:%2").arg(n.numeri[0]).arg(n.finale).arg(riusato).arg(n.numeri[2]));
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDC WHERE RIFNUMWEB=" + riusato), "2");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM ORDINIWEBDASEGNARE"), "0");
        if (!utente.isEmpty())
            shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(utente));
    }

    // Imports through real host processes, each killed once `progress` (read
    // while the process runs) has reached a higher mark, then lets one run to
    // its end. `whole` checks the databases after each run and gives the
    // number of orders imported so far; meanwhile Rows reads the company
    // through the server the programs share.
    void KilledImportsThenOneWhole(int orders, const std::function<int()>& progress, const std::function<int()>& whole)
    {
        KilledImports imports(Path("firebird"), programFolder, companyPath);
        companyArchivio = imports.Archivio();
        imports.Run(orders, progress, whole);
        companyArchivio = companyPath;
    }
};
