#include <QDate>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/DataModuleContabF.h"
#include "documents/DocumentiFixture.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "web/AggiornamentoArchivio.h"

namespace {

const QDate giorno(2026, 11, 20);

// Every number the system gives, on a history of a few thousand records of
// the line (and more of its other years and of another line): the engine
// reads its top as one index entry, navigating the index without a bitmap of
// another one, on the statistics of an empty company and after they are
// computed.
class NumerazioneLettureTest;

struct CasoLetture {
    const char* nome;
    const char* tabella; // where the history is
    std::function<void(NumerazioneLettureTest&)> storia;
    std::function<QString(NumerazioneLettureTest&)> numero;
    const char* atteso;
};

void PrintTo(const CasoLetture& caso, std::ostream* out)
{
    *out << caso.nome;
}

class NumerazioneLettureTest : public DocumentiTest, public ::testing::WithParamInterface<CasoLetture> {
public:
    using DocumentiTest::Doc;
    using DocumentiTest::Impostazione;
    using DocumentiTest::Linea;

    // `quanti` committed rows in one block: each row's values are `valori`,
    // an expression of the counter :I (0 up).
    void Righe(const QString& tabella, const QString& colonne, const QString& valori, int quanti)
    {
        Transaction own(db.get());
        Query blocco(db.get(), &own);
        blocco.SetParamCheck(false);
        blocco.SetSQL(QStringList {"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QString("WHILE (I < %1) DO BEGIN").arg(quanti),
            QString("INSERT INTO %1 (%2) VALUES (%3);").arg(tabella, colonne, valori), "I = I + 1; END END"});
        blocco.ExecQuery();
        own.Commit();
    }

    // A line's documents: 3000 in 2026 numbered from 0001 with `coda`, one
    // a day from the year's start; 4000 in 2025, numbered higher; as many of
    // another line in 2026, numbered higher still. A DDT without a number
    // lies in every day of the line.
    void Documenti(const QString& tabella, const QString& coda = {})
    {
        const QString colonne = "ID, LINEA, DATADOCUMENTO, NDOCUMENTO";
        const QString numero = "LPAD(:I + %1, 4, '0') || '" + coda + "'";
        Righe(tabella, colonne, ":I, 'W1', DATEADD(:I / 10 DAY TO DATE '2026-01-01'), " + numero.arg(1), 3000);
        Righe(tabella, colonne, "10000 + :I, 'W1', DATEADD(:I / 12 DAY TO DATE '2025-01-01'), " + numero.arg(5001), 4000);
        Righe(tabella, colonne, "20000 + :I, 'W2', DATEADD(:I / 10 DAY TO DATE '2026-01-01'), " + numero.arg(7001), 3000);
        if (tabella == "DDT")
            Righe(tabella, colonne, "30000 + :I, 'W1', DATEADD(:I DAY TO DATE '2026-01-01'), NULL", 300);
    }

    QString Numero(QString (TDataModuleDocF::*numero)(const QString&, const QDate&)) { return (Doc().*numero)("W1", giorno); }

    std::shared_ptr<TTabXForm> Hub() { return hub; }

    // What the hub's connection has read of a table so far, record by record.
    qint64 Letti(const QString& tabella)
    {
        Transaction own(db.get());
        Query letti(db.get(), &own);
        letti.SetSQL({"SELECT COALESCE(SUM(R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS), 0) FROM MON$ATTACHMENTS A",
            "JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID",
            "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID",
            "WHERE A.MON$ATTACHMENT_ID = :A AND T.MON$TABLE_NAME = :T"});
        letti.ParamByName("A").SetInt64(Connessione());
        letti.ParamByName("T").SetString(tabella);
        letti.Open();
        return letti.Fields(0).AsInt64();
    }

    // The plans of the hub's statements that read the table.
    QStringList Piani(const QString& tabella)
    {
        Transaction own(db.get());
        Query piani(db.get(), &own);
        piani.SetSQL("SELECT MON$EXPLAINED_PLAN FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = :A");
        piani.ParamByName("A").SetInt64(Connessione());
        QStringList letti;
        for (piani.Open(); !piani.Eof(); piani.Next()) {
            const QString piano = piani.Fields(0).AsString();
            if (piano.contains("Table \"" + tabella + "\""))
                letti << piano;
        }
        return letti;
    }

    void Statistiche(const QString& tabella)
    {
        QStringList indici;
        {
            Transaction own(db.get());
            Query elenco(db.get(), &own);
            elenco.SetSQL("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = :T");
            elenco.ParamByName("T").SetString(tabella);
            for (elenco.Open(); !elenco.Eof(); elenco.Next())
                indici << elenco.Fields(0).AsString();
        }
        for (const QString& indice : indici)
            Exec("SET STATISTICS INDEX " + indice);
    }

    void Verifica(const CasoLetture& caso, const char* come);

private:
    qint64 Connessione()
    {
        Transaction own(&hub->IBDatabase1);
        Query connessione(&hub->IBDatabase1, &own);
        connessione.SetSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        connessione.Open();
        return connessione.Fields(0).AsInt64();
    }
};

using T = NumerazioneLettureTest;

// A plan reads its indexes by navigation, or looks one key up (a record by
// its primary key): it never builds a bitmap of a range.
bool SenzaBitmap(const QString& piano)
{
    const QStringList righe = piano.split('\n');
    for (int i = 0; i < righe.size(); ++i) {
        if (righe[i].contains("-> Bitmap") && (i + 1 == righe.size() || !righe[i + 1].contains("Unique Scan")))
            return false;
    }
    return true;
}

QString CodiceNuovo(T& t, bool clienti)
{
    TDataModuleCliForF anagrafiche(t.Hub());
    QString codice;
    if (clienti)
        anagrafiche.NuovoCodiceClienteTipo(0, codice);
    else
        anagrafiche.NuovoCodiceFornitoreTipo(0, codice);
    return codice;
}

const std::vector<CasoLetture> casiLetture = {
    {"Ordini", "ORDC", [](T& t) { t.Documenti("ORDC"); }, [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoOrdC); }, "3001"},
    {"Corrispettivi", "CORRISP", [](T& t) { t.Documenti("CORRISP"); },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoCorrisp); }, "3001"},
    {"DDT", "DDT", [](T& t) { t.Documenti("DDT"); }, [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoDDT); }, "3001"},
    {"DDTCarico", "DDTCAR", [](T& t) { t.Documenti("DDTCAR"); },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoDDTCar); }, "3001"},
    {"Fatture", "FATTURE", [](T& t) { t.Documenti("FATTURE"); },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoFatture); }, "3001"},
    {"FattureAcquisto", "FATTURECAR", [](T& t) { t.Documenti("FATTURECAR"); },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoFattureCar); }, "3001"},
    {"OrdiniFornitori", "ORDF", [](T& t) { t.Documenti("ORDF"); },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoOrdF); }, "3001"},
    {"LineaConSuffisso", "ORDC",
        [](T& t) {
            t.Linea("W1", 4, "/W");
            t.Documenti("ORDC", "/W");
        },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoOrdC); }, "3001/W"},
    {"DataPiuRecente", "ORDC",
        [](T& t) {
            t.Linea("W1", 4, {}, 1);
            t.Documenti("ORDC");
        },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoOrdC); }, "3001"},
    {"DDTDataPiuRecente", "DDT",
        [](T& t) {
            t.Linea("W1", 4, {}, 1);
            t.Documenti("DDT");
        },
        [](T& t) { return t.Numero(&TDataModuleDocF::NumeroDocumentoDDT); }, "3001"},
    {"Registrazioni", "PNOTA",
        [](T& t) {
            t.Righe("PNOTA", "CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE", ":I, DATE '2026-11-20', :I + 1", 3000);
            t.Righe("PNOTA", "CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE", "10000 + :I, DATE '2026-11-21', 5001 + :I", 3000);
        },
        [](T& t) {
            TDataModuleContabF contabilita(t.Hub());
            QString numero;
            contabilita.CalcolaNRegistrazione(numero, giorno);
            return numero;
        },
        "3001"},
    {"Protocolli", "PNOTA",
        [](T& t) {
            const QString colonne = "CODICEINTERNO, DATAREGISTRAZIONE, TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO";
            // A register's code with a trailing blank is the same register.
            t.Righe("PNOTA", colonne, ":I, DATEADD(:I / 10 DAY TO DATE '2026-01-01'), IIF(MOD(:I, 2) = 0, CAST('V' AS VARCHAR(2)), 'V '), 1, :I + 1", 3000);
            t.Righe("PNOTA", colonne, "10000 + :I, DATEADD(:I / 12 DAY TO DATE '2025-01-01'), 'V', 1, 5001 + :I", 4000);
            t.Righe("PNOTA", colonne, "20000 + :I, DATEADD(:I / 10 DAY TO DATE '2026-01-01'), 'V', 2, 7001 + :I", 3000);
        },
        [](T& t) { return QString::number(TDataModuleContabF(t.Hub()).CalcolaNProtocolloDaPNota("V", "1", "20/11/2026")); }, "3001"},
    {"DataUltimaRegistrazione", "PNOTA",
        [](T& t) {
            t.Impostazione("DataRegistrazione", "UltimaRegistrazione");
            t.Righe("PNOTA", "CODICEINTERNO, DATAREGISTRAZIONE", ":I, DATEADD(MOD(:I * 7, 3000) DAY TO DATE '2018-01-01')", 3000);
        },
        [](T& t) { return TDataModuleContabF(t.Hub()).ProponiDataRegistrazione(giorno).toString(Qt::ISODate); }, "2026-03-19"},
    {"DataUltimoCodice", "PNOTA",
        [](T& t) {
            t.Righe("PNOTA", "CODICEINTERNO, DATAREGISTRAZIONE", ":I, DATEADD(MOD(:I * 7, 3000) DAY TO DATE '2018-01-01')", 3000);
        },
        [](T& t) { return TDataModuleContabF(t.Hub()).ProponiDataRegistrazione(giorno).toString(Qt::ISODate); }, "2026-03-13"},
    {"ProtocolliAcquisto", "FATTURECAR",
        [](T& t) {
            t.Impostazione("ModoContabScad", "1");
            ASSERT_TRUE(t.Hub()->SettaValoreTabX("PropostaDataRegistrazCarico", "2", true));
            const QString colonne = "ID, LINEA, DATADOCUMENTO, NPROTOCOLLO, RECEPTION_TIME, DATAREGISTRAZIONE";
            t.Righe("FATTURECAR", colonne,
                ":I, IIF(MOD(:I, 2) = 0, CAST('W1' AS VARCHAR(8)), 'W1 '), DATEADD(:I / 10 DAY TO DATE '2026-01-01'), :I + 1, DATEADD(:I MINUTE TO TIMESTAMP '2026-01-01 08:00'),"
                " DATEADD(:I / 10 DAY TO DATE '2026-01-01')",
                3000);
            t.Righe("FATTURECAR", colonne,
                "10000 + :I, 'W1', DATEADD(:I / 12 DAY TO DATE '2025-01-01'), 5001 + :I, NULL, NULL", 4000);
        },
        [](T& t) {
            QString protocollo, data, registrazione;
            t.Doc().ProponiDatiRegistrazioneFtCarico("0", protocollo, data, registrazione);
            return protocollo + " " + data;
        },
        "3001 27/10/2026"},
    {"Clienti", "CLIENTI", [](T& t) { t.Righe("CLIENTI", "CODICE", "LPAD(:I + 1, 4, '0')", 3000); },
        [](T& t) { return CodiceNuovo(t, true); }, "3001"},
    {"Fornitori", "FORNITO", [](T& t) { t.Righe("FORNITO", "CODICE", "LPAD(:I + 1, 4, '0')", 3000); },
        [](T& t) { return CodiceNuovo(t, false); }, "3001"},
};

// The number, and the statements that gave it each reading one index entry.
void T::Verifica(const CasoLetture& caso, const char* come)
{
    // Every statement prepared afresh, under the statistics as they are.
    doc.reset();
    hub->IBDatabase1.ClearStatementCache();
    const qint64 prima = Letti(caso.tabella);
    EXPECT_EQ(caso.numero(*this), caso.atteso) << come;
    const qint64 letti = Letti(caso.tabella) - prima;
    const QStringList piani = Piani(caso.tabella);
    ASSERT_FALSE(piani.isEmpty()) << come;
    for (const QString& piano : piani) {
        EXPECT_TRUE(SenzaBitmap(piano)) << come << qPrintable(piano);
        EXPECT_FALSE(piano.contains("Table \"" + QString(caso.tabella) + "\" Full Scan")) << come << qPrintable(piano);
    }
    // One entry a statement: the top, or the line's latest date.
    EXPECT_LE(letti, piani.size()) << come << qPrintable(piani.join("\n"));
}

TEST_P(NumerazioneLettureTest, UnaVoceDIndice)
{
    const CasoLetture& caso = GetParam();
    caso.storia(*this);
    Verifica(caso, "statistics of an empty company: ");
    Statistiche(caso.tabella);
    Verifica(caso, "statistics computed: ");
}

// A company the upgrade has not brought its indexes to gives the same
// numbers, as it reads them; the upgrade then makes them one entry.
TEST_P(NumerazioneLettureTest, SenzaGliIndiciPoiAggiornata)
{
    const CasoLetture& caso = GetParam();
    caso.storia(*this);
    for (const OggettoSchema& indice : IndiciFattiDallAggiornamento()) {
        if (indice.ddl.join(' ').contains(" ON " + QString(caso.tabella) + " "))
            Exec("DROP INDEX " + indice.nome);
    }
    EXPECT_EQ(caso.numero(*this), caso.atteso);
    doc.reset();
    hub->IBDatabase1.ClearStatementCache();
    const EsitoAggiornamento esito = AggiornaArchivio(*db);
    EXPECT_TRUE(esito.indiciDaCreare.isEmpty()) << qPrintable(IndiciDaCreare(esito));
    Verifica(caso, "upgraded: ");
}

INSTANTIATE_TEST_SUITE_P(Tabella, NumerazioneLettureTest, ::testing::ValuesIn(casiLetture),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
