#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

#include "buildfolders/BuildFolders.h"
#include "platform/db/Query.h"
#include "support/HeadlessHost.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/AggiornamentoArchivio.h"
#include "web/OggettiDelModulo.h"

namespace {

using Tipo = OggettoDelModulo::Tipo;
using Autore = OggettoDelModulo::Autore;

struct OggettoCatalogo {
    Tipo tipo;
    QString nome;
    bool operator==(const OggettoCatalogo&) const = default;
};

size_t qHash(const OggettoCatalogo& oggetto, size_t seme = 0)
{
    return ::qHash(oggetto.nome, seme) ^ size_t(oggetto.tipo);
}

const char* const ParolaDdl[] = {"TABLE", "GENERATOR", "PROCEDURE", "INDEX", "TRIGGER"};

// Every object the company's schema scripts make.
QSet<OggettoCatalogo> OggettiDelloSchema()
{
    static const QRegularExpression creazione(
        "^CREATE\\s+(TABLE|GENERATOR|PROCEDURE|(?:UNIQUE\\s+|DESCENDING\\s+)*INDEX|TRIGGER)\\s+([A-Za-z0-9_$]+)",
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QSet<OggettoCatalogo> oggetti;
    QDirIterator script(SourceFolder() + "/schema/company", {"*.sql"}, QDir::Files);
    while (script.hasNext()) {
        QFile testo(script.next());
        EXPECT_TRUE(testo.open(QIODevice::ReadOnly));
        for (const QRegularExpressionMatch& voce : creazione.globalMatch(QString::fromUtf8(testo.readAll()))) {
            const QString parola = voce.captured(1).split(QRegularExpression("\\s+")).last().toUpper();
            const auto tipo = std::find(std::begin(ParolaDdl), std::end(ParolaDdl), parola) - std::begin(ParolaDdl);
            oggetti.insert({Tipo(tipo), voce.captured(2).toUpper()});
        }
    }
    return oggetti;
}

// The words of the text literals of the module's sources, but for the list
// itself: what its statements can name.
QSet<QString> ParoleDelleIstruzioni()
{
    static const QRegularExpression letterale("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
    static const QRegularExpression parola("[A-Za-z0-9_$]+");
    QSet<QString> parole;
    QDirIterator sorgente(SourceFolder() + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (sorgente.hasNext()) {
        const QString percorso = sorgente.next();
        if (percorso.endsWith("/OggettiDelModulo.cpp"))
            continue;
        QFile testo(percorso);
        EXPECT_TRUE(testo.open(QIODevice::ReadOnly));
        for (const QRegularExpressionMatch& voce : letterale.globalMatch(QString::fromUtf8(testo.readAll())))
            for (const QRegularExpressionMatch& nome : parola.globalMatch(voce.captured(1)))
                parole.insert(nome.captured(0));
    }
    return parole;
}

QSet<OggettoCatalogo> Catalogo(Database& database)
{
    Transaction lettura(&database);
    Query catalogo(&database, &lettura);
    catalogo.SetSQL("SELECT 0, TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                    " UNION ALL SELECT 1, TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS"
                    " UNION ALL SELECT 2, TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES"
                    // The names the engine gives the keys' indexes change when a table is made again.
                    " UNION ALL SELECT 3, TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME NOT STARTING WITH 'RDB$'"
                    " UNION ALL SELECT 4, TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS");
    QSet<OggettoCatalogo> oggetti;
    for (catalogo.Open(); !catalogo.Eof(); catalogo.Next())
        oggetti.insert({Tipo(catalogo.Fields(0).AsInteger()), catalogo.Fields(1).AsString()});
    catalogo.Close();
    lettura.Commit();
    return oggetti;
}

// The objects sorted by kind and name, readable where they differ.
QStringList Nomi(const QSet<OggettoCatalogo>& oggetti)
{
    QStringList nomi;
    for (const OggettoCatalogo& oggetto : oggetti)
        nomi << QString("%1 %2").arg(ParolaDdl[int(oggetto.tipo)], oggetto.nome);
    nomi.sort();
    return nomi;
}

// Drops the object, after the procedures and triggers that use it (the
// engine keeps an object in use); what was dropped is added to `eliminati`.
void Elimina(Database& database, const OggettoCatalogo& oggetto, QSet<OggettoCatalogo>& eliminati)
{
    if (eliminati.contains(oggetto))
        return;
    QList<OggettoCatalogo> dipendenti;
    {
        Transaction lettura(&database);
        Query query(&database, &lettura);
        query.SetSQL("SELECT DISTINCT RDB$DEPENDENT_TYPE, TRIM(RDB$DEPENDENT_NAME) FROM RDB$DEPENDENCIES"
                     " WHERE RDB$DEPENDED_ON_NAME = :NOME AND RDB$DEPENDENT_TYPE IN (2, 5)");
        query.ParamByName("NOME").SetString(oggetto.nome);
        for (query.Open(); !query.Eof(); query.Next())
            dipendenti.append({query.Fields(0).AsInteger() == 2 ? Tipo::Trigger : Tipo::Procedura, query.Fields(1).AsString()});
        query.Close();
        lettura.Commit();
    }
    for (const OggettoCatalogo& dipendente : dipendenti)
        Elimina(database, dipendente, eliminati);
    Transaction ddl(&database);
    Query drop(&database, &ddl);
    drop.SetSQL(QString("DROP %1 %2").arg(ParolaDdl[int(oggetto.tipo)], oggetto.nome));
    drop.ExecQuery();
    ddl.Commit();
    eliminati.insert(oggetto);
}

class OggettiDelModuloTest : public WorkFolderTest {
protected:
    HeadlessRun Aggiorna(const QString& archivio)
    {
        const QString programma = Path("programma") + '/';
        QDir().mkpath(programma);
        InstallHosts(programma);
        return RunHeadless(programma + "divirave-host", {"upgradedb", archivio});
    }
};

// The list names every object of the company the module's statements name,
// and nothing else: a statement that starts using an object, or stops, and
// the list left as it was fail here. Every object on it but those the
// module makes where it first needs them is one a company made from the
// schema has.
TEST_F(OggettiDelModuloTest, LaListaEQuelloCheLeIstruzioniDelModuloNominano)
{
    const QSet<OggettoCatalogo> schema = OggettiDelloSchema();
    const QSet<QString> parole = ParoleDelleIstruzioni();
    QSet<OggettoCatalogo> elencati;
    for (const OggettoDelModulo& oggetto : OggettiDelModulo()) {
        EXPECT_FALSE(elencati.contains({oggetto.tipo, oggetto.nome})) << "twice: " << qPrintable(oggetto.nome);
        elencati.insert({oggetto.tipo, oggetto.nome});
        if (oggetto.autore != Autore::Uso) {
            EXPECT_TRUE(schema.contains({oggetto.tipo, oggetto.nome})) << "not in the schema: " << qPrintable(oggetto.nome);
        }
        // The upgrade's own names are built from its table's.
        if (oggetto.autore != Autore::Aggiornamento) {
            EXPECT_TRUE(parole.contains(oggetto.nome)) << "named by no statement: " << qPrintable(oggetto.nome);
        }
    }
    for (const OggettoCatalogo& oggetto : schema) {
        if (parole.contains(oggetto.nome)) {
            EXPECT_TRUE(elencati.contains(oggetto)) << "used but not on the list: " << qPrintable(oggetto.nome);
        }
    }
}

// A whole company with one object of the list dropped (and whatever uses
// it) is completed by the upgrade, when the upgrade makes all that was
// dropped or the module works without it; otherwise the upgrade names
// exactly the objects dropped that the module needs and the ERP alone
// makes, and changes nothing.
TEST_F(OggettiDelModuloTest, UnaDittaSenzaUnOggettoVieneCompletataORifiutataConIlSuoNome)
{
    const QString intera = Path("intera.fdb");
    MakeSchemaDatabase(intera, "company");
    QSet<OggettoCatalogo> completo;
    {
        Database database;
        database.SetDatabaseName(intera);
        database.Open();
        completo = Catalogo(database);
    }
    const QList<OggettoDelModulo> lista = OggettiDelModulo();
    int casi = 0;
    for (const OggettoDelModulo& oggetto : lista) {
        // What the module makes where it first needs it may not be there.
        if (!completo.contains({oggetto.tipo, oggetto.nome}))
            continue;
        SCOPED_TRACE(qPrintable(oggetto.nome));
        const QString archivio = Path("ditta.fdb");
        QFile::remove(archivio);
        ASSERT_TRUE(QFile::copy(intera, archivio));
        Database database;
        database.SetDatabaseName(archivio);
        database.Open();
        QSet<OggettoCatalogo> eliminati;
        Elimina(database, {oggetto.tipo, oggetto.nome}, eliminati);
        QStringList attesi;
        QSet<OggettoCatalogo> rifatti;
        for (const OggettoDelModulo& voce : lista) {
            if (!eliminati.contains({voce.tipo, voce.nome}))
                continue;
            // A company made from the schema has none of the settings that
            // make an object needed.
            if (voce.autore == Autore::Erp && !voce.facoltativo && voce.impostazione.isEmpty())
                attesi << voce.nome;
            if (voce.autore == Autore::Aggiornamento)
                rifatti.insert({voce.tipo, voce.nome});
        }
        const QSet<OggettoCatalogo> prima = Catalogo(database);
        const EsitoAggiornamento esito = AggiornaArchivio(database);
        EXPECT_EQ(esito.mancantiErp, attesi);
        EXPECT_EQ(esito.indiciDaCreare, QStringList());
        // Made again whole (the keys' indexes of a table with it), or left
        // as it was.
        const bool rifatta = attesi.isEmpty() && !rifatti.isEmpty();
        if (rifatta) {
            EXPECT_EQ(Nomi(rifatti), Nomi(eliminati));
        }
        EXPECT_EQ(Nomi(Catalogo(database)), Nomi(rifatta ? completo : prima));
        ++casi;
    }
    EXPECT_GE(casi, 190);
}

// A company that lacks only objects the module never names (the ERP's own
// indexes and counters) besides what the upgrade makes is upgraded whole.
TEST_F(OggettiDelModuloTest, UnaDittaSenzaOggettiCheIlModuloNonUsaVieneAggiornata)
{
    const QString archivio = Path("ditta.fdb");
    MakeSchemaDatabase(archivio, "company");
    auto database = std::make_unique<Database>();
    database->SetDatabaseName(archivio);
    database->Open();
    QSet<OggettoCatalogo> elencati;
    for (const OggettoDelModulo& oggetto : OggettiDelModulo())
        elencati.insert({oggetto.tipo, oggetto.nome});
    QSet<OggettoCatalogo> eliminati;
    for (const OggettoCatalogo& oggetto : OggettiDelloSchema())
        if (!elencati.contains(oggetto) && (oggetto.tipo == Tipo::Indice || oggetto.tipo == Tipo::Generatore))
            Elimina(*database, oggetto, eliminati);
    ASSERT_GE(eliminati.size(), 30);
    // An index before its table, which may be one the upgrade makes too.
    for (const OggettoSchema& oggetto : IndiciFattiDallAggiornamento() + OggettiFattiDallAggiornamento())
        if (oggetto.tipo != OggettoSchema::Tipo::Trigger)
            Elimina(*database, {oggetto.tipo == OggettoSchema::Tipo::Tabella ? Tipo::Tabella
                                    : oggetto.tipo == OggettoSchema::Tipo::Generatore ? Tipo::Generatore : Tipo::Indice,
                                   oggetto.nome},
                eliminati);
    database.reset();

    const HeadlessRun run = Aggiorna(archivio);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.out.startsWith("created: SEMAFORI_SITUAZIONI, ")) << qPrintable(run.out + run.err);
    for (const OggettoSchema& oggetto : OggettiFattiDallAggiornamento() + IndiciFattiDallAggiornamento())
        EXPECT_TRUE(run.out.contains(oggetto.nome)) << qPrintable(oggetto.nome);
}

// A company an older makedb left without its price procedures is refused by
// name, with what to do, and left as it is; a company left with a few tables
// only is told the same way, never to be made again.
TEST_F(OggettiDelModuloTest, UpgradedbNominaCioCheSoloLErpFaENonCambiaNulla)
{
    const QString archivio = Path("ditta.fdb");
    MakeSchemaDatabase(archivio, "company");
    for (const char* procedura : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI",
             "CERCACONDIZIONEPREZZO"})
        ExecuteOn(archivio, QString("DROP PROCEDURE ") + procedura);
    ExecuteOn(archivio, "DROP TABLE ORDINIWEBFALLITI");
    const auto catalogo = [&] {
        Database database;
        database.SetDatabaseName(archivio);
        database.Open();
        return Catalogo(database);
    };
    const QStringList prima = Nomi(catalogo());

    const HeadlessRun run = Aggiorna(archivio);
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out + run.err);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.contains("divirave-host: " + archivio + ": Archivio incompleto: mancano TROVAPREZZICONSCONTI, che il"
                                 " modulo usa e che solo l'ERP crea. Nulla è stato modificato: portare l'archivio alla"
                                 " versione attuale con l'aggiornamento dell'ERP"))
        << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains("makedb")) << qPrintable(run.err);
    EXPECT_EQ(Nomi(catalogo()), prima);
}

// An object the module uses without a look under an ERP setting is asked
// for where the company has that setting, and only there: the upgrade names
// it with the setting and changes nothing, as an import would fail on it.
TEST_F(OggettiDelModuloTest, UnOggettoUsatoSottoUnImpostazioneEChiestoDoveLaDittaLHa)
{
    const QString intera = Path("intera.fdb");
    MakeSchemaDatabase(intera, "company");
    const QString senza = "Archivio incompleto: mancano TROVAPREZZICONSCONTIAGEPV (usata con l'impostazione"
                          " DocAbilitaFascePromoVeloci = 1), che il modulo usa e che solo l'ERP crea.";
    const struct {
        const char* nome;
        QStringList ddl;
        int esito;
        QString detto; // on the standard error; nothing when empty
    } casi[] = {
        {"the setting on, the procedure missing", {"INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'DocAbilitaFascePromoVeloci', '1')",
            "DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV"}, 1, senza},
        {"the setting on for the company, off for a user",
            {"INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (1, 'DocAbilitaFascePromoVeloci', '0', 1)",
                "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (2, 'DocAbilitaFascePromoVeloci', '1')",
                "DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV"},
            1, senza},
        {"the setting off", {"INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'DocAbilitaFascePromoVeloci', '0')",
            "DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV"}, 0, {}},
        {"no setting", {"DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV"}, 0, {}},
        // The rows are then priced with the plain procedure.
        {"the setting on, no procedure by agent", {"INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'DocAbilitaFascePromoVeloci', '1')",
            "DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV", "DROP PROCEDURE TROVAPREZZICONSCONTIAGE"}, 0, {}},
        {"the setting on, the procedure there", {"INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'DocAbilitaFascePromoVeloci', '1')"},
            0, {}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QString archivio = Path("ditta.fdb");
        QFile::remove(archivio);
        ASSERT_TRUE(QFile::copy(intera, archivio));
        for (const QString& ddl : caso.ddl)
            ExecuteOn(archivio, ddl);
        const HeadlessRun run = Aggiorna(archivio);
        EXPECT_EQ(run.exitCode, caso.esito) << qPrintable(run.out + run.err);
        if (caso.detto.isEmpty()) {
            EXPECT_EQ(run.out, "database up to date\n") << qPrintable(run.out + run.err);
        } else {
            EXPECT_TRUE(run.err.contains(caso.detto)) << qPrintable(run.err);
            EXPECT_EQ(run.out, "");
        }
    }
}

// A form's opening on such a company tells the same, and makes nothing.
class AperturaSuDittaIncompletaTest : public BareSessionTest {};

TEST_F(AperturaSuDittaIncompletaTest, DiceCioCheMancaENonFaNulla)
{
    for (const char* procedura : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI",
             "CERCACONDIZIONEPREZZO"})
        Exec(QString("DROP PROCEDURE ") + procedura);
    Exec("DROP TABLE SEMAFORI_LOG");
    const QStringList prima = Nomi(Catalogo(*db));
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Archivio incompleto: mancano TROVAPREZZICONSCONTI, che il modulo usa e che solo l'ERP crea.",
        MessageKind::Error);
    AggiornaArchivioAllApertura(hub);
    EXPECT_EQ(Nomi(Catalogo(*db)), prima);
}

} // namespace
