/*
 * Checks how article codes are made and followed: EAN check digits, random codes, chains of
 * predecessor articles, and two static helpers for a terminal coefficient and file names. Random
 * codes rest on the RANDOMCODE table, where a code has to be recorded before it is handed out; one
 * test proves this with two child processes that run this same executable with a filter and print
 * their codes for the parent to compare. The chain tests write articles and work cycles first,
 * then let ComponiCatenaRuri walk them.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include "MovimentiFixture.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "support/ScriptedDialogs.h"

namespace {

// Two processes of this program draw random codes from one database file.
const bool codiciSharedEngine = ShareEmbeddedEngine();

using CodiciArticoloTest = MovimentiTest;

// Published GS1 examples and the rule's corner cases.
TEST_F(CodiciArticoloTest, DigitEAN)
{
    // Digits are weighted 1 and 3 in turn from the left, and the check digit fills the sum up to a
    // multiple of ten. For 400638133393 the sum is 20 + 3 * 23 = 89, so the digit is 1; a sum
    // already at a multiple of ten gives 0.
    const struct {
        const char* corpo;
        const char* digit;
    } casi[] = {
        {"400638133393", "1"}, // GS1 example 4006381333931
        {"501234567890", "0"}, // GS1 example 5012345678900
        {"978020137962", "4"}, // ISBN 978-0-201-37962-4
        {"590123412345", "7"}, // 5901234123457
        {"000000000000", "0"},
        {"000000000001", "7"}, // S = 3
        {"0000000000019999", "7"}, // characters after the twelfth are ignored
    };
    for (const auto& caso : casi) {
        QString digit;
        // The digit comes back twice, as the result and through the second argument, and the two
        // must agree.
        EXPECT_EQ(Mag().CalcolaDigitEAN(caso.corpo, digit), caso.digit) << caso.corpo;
        EXPECT_EQ(digit, caso.digit);
    }
    QString codice;
    // The check digit 7 is appended to the twelve digits, which makes thirteen.
    EXPECT_EQ(Mag().ApplicaDigitEAN("000000000001", codice), "0000000000017");
    EXPECT_EQ(codice, "0000000000017");
    QString digit;
    // The letter stands in the twelfth place, the last one that counts; further on it would be
    // ignored.
    EXPECT_THROW(Mag().CalcolaDigitEAN("40063813339A", digit), ConvertError);
}

TEST_F(CodiciArticoloTest, CodiceRandom)
{
    QString codice;
    EXPECT_EQ(Mag().CreaCodiceRandom(5, codice).size(), 5);
    EXPECT_TRUE(QRegularExpression("^[0-9A-Z]{5}$").match(codice).hasMatch()) << codice.toStdString();

    // Codes of one character: 36 of them. The ones already taken are never
    // handed out again, and each new one is recorded.
    Scrivi("INSERT INTO RANDOMCODE (ID, CODICE) VALUES (-1, 'A')");
    Scrivi("INSERT INTO RANDOMCODE (ID, CODICE) VALUES (-2, '7')");
    QSet<QString> dati;
    // With two of the 36 codes taken, thirty draws leave four free. The last draw finds 31 taken
    // and five free, so the generator has to cope with many collisions and still come to an end.
    for (int i = 0; i < 30; ++i) {
        Mag().GeneraCodiceRandom(1, codice);
        ASSERT_EQ(codice.size(), 1);
        EXPECT_FALSE(codice == "A" || codice == "7" || dati.contains(codice)) << codice.toStdString();
        dati.insert(codice);
    }
    // 32 is the two codes inserted above plus the thirty drawn; fewer would mean a code given but
    // not recorded.
    EXPECT_EQ(Leggi("SELECT COUNT(DISTINCT CODICE) FROM RANDOMCODE").toInt(), 32);
}

TEST_F(CodiciArticoloTest, CodiceRandomNonRegistratoNonDato)
{
    ScriptedDialogs dialoghi;
    dialoghi.ExpectMessage("Errore interno durante l'inserimento del RANDOMCODE", MessageKind::Error);
    // Starts with a value to show that a failure empties the argument too, so a caller cannot go
    // on with an old code.
    QString codice = "X";
    // Longer than the column: the code cannot be recorded and is not given.
    EXPECT_EQ(Mag().GeneraCodiceRandom(40, codice), "");
    EXPECT_EQ(codice, "");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM RANDOMCODE").toInt(), 0);
}

// Draws codes in a process of its own, started by the test below with the
// database in DIVIRAVE_RANDOM_DB; prints each code it receives.
TEST(CodiciProcesso, Estrai)
{
    const QString percorso = qEnvironmentVariable("DIVIRAVE_RANDOM_DB");
    // In a normal run of the whole program the variable is missing and this test skips itself.
    if (percorso.isEmpty())
        GTEST_SKIP() << "run by CodiciRandomDueProcessi";
    auto hub = std::make_shared<TTabXForm>(3);
    hub->SetUserPerNum(7);
    hub->IBDatabase1.SetDatabaseName(percorso);
    hub->IBDatabase1.Open();
    TDataModuleMagF mag(hub);
    for (int i = 0; i < 15; ++i) {
        QString codice;
        mag.GeneraCodiceRandom(1, codice);
        // A failed draw ends the test, and the parent sees it as an exit code other than 0.
        ASSERT_FALSE(codice.isEmpty());
        // The prefix lets the parent pick the codes out of the test framework's own output.
        printf("CODICE=%s\n", qPrintable(codice));
    }
    fflush(stdout);
}

// Two real processes draw one-character codes at once: collisions are
// certain, and still no code is handed out twice.
TEST_F(CodiciArticoloTest, CodiciRandomDueProcessi)
{
    // The session's connection is closed before the children open the same file.
    hub->IBDatabase1.Close();
    std::vector<std::unique_ptr<QProcess>> figli;
    // Both children are started before either is waited for; waiting inside this loop would run
    // them one after the other, without any contention.
    for (int i = 0; i < 2; ++i) {
        auto figlio = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("DIVIRAVE_RANDOM_DB", dbPath);
        figlio->setProcessEnvironment(ambiente);
        figlio->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CodiciProcesso.Estrai"});
        figli.push_back(std::move(figlio));
    }
    QStringList codici;
    for (auto& figlio : figli) {
        // Up to two minutes for each child. The output is read after the end, so it is complete.
        ASSERT_TRUE(figlio->waitForFinished(120000));
        const QString uscita = QString::fromUtf8(figlio->readAllStandardOutput());
        EXPECT_EQ(figlio->exitCode(), 0) << uscita.toStdString();
        for (const QString& riga : uscita.split('\n')) {
            // "CODICE=" has seven characters, so "CODICE=K" yields "K".
            if (riga.startsWith("CODICE="))
                codici << riga.mid(7);
        }
    }
    // Two times fifteen draws fit in the 36 possible codes. The three counts catch different
    // faults: a missing code, a code given twice, and a code given without being recorded.
    EXPECT_EQ(codici.size(), 30);
    EXPECT_EQ(QSet<QString>(codici.begin(), codici.end()).size(), 30);
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM RANDOMCODE").toInt(), 30);
}

TEST_F(CodiciArticoloTest, Codice3)
{
    Scrivi("INSERT INTO ANAMAG (ID, CODICE, CODICE3) VALUES (1, 'ART1', 'K3')");
    Scrivi("INSERT INTO ANAMAG (ID, CODICE) VALUES (2, 'ART2')");
    {
        // Without the customisation a warning is shown and the argument keeps its value. The inner
        // block ends the dialog script before the next steps, which expect no message.
        ScriptedDialogs dialoghi;
        dialoghi.ExpectMessage("Attenzione: personalizzazione GeneraCodice3Random non trovata", MessageKind::Warning);
        QString codice3 = "prima";
        EXPECT_EQ(Mag().GeneraCodice3RandomDaCodice1("ART1", codice3), "prima");
    }
    Mag().ModelloPersonalizzazioni = "ZODO2012";
    QString codice3;
    // ART1 already has a third code: it is returned as it is, and nothing is drawn, as the empty
    // RANDOMCODE shows.
    EXPECT_EQ(Mag().GeneraCodice3RandomDaCodice1("ART1", codice3), "K3");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM RANDOMCODE").toInt(), 0);
    // ART2 has none, so a five-character code is drawn and recorded.
    EXPECT_EQ(Mag().GeneraCodice3RandomDaCodice1("ART2", codice3).size(), 5);
    EXPECT_EQ(Leggi("SELECT CODICE FROM RANDOMCODE").toString(), codice3);
}

class CatenaTest : public MovimentiTest {
protected:
    void Articolo(const QString& codice, const QString& precedente)
    {
        // An empty predecessor is stored as NULL, which marks the end of a chain.
        Scrivi("INSERT INTO ANAMAG (ID, CODICE, CODICEPRECEDENTE) VALUES (GEN_ID(IDANAMAGCOUNTER, 1), :C, :P)",
            {codice, precedente.isEmpty() ? QVariant() : QVariant(precedente)});
    }
    void Ciclo(int id, const QString& codice, int sequenza, const QStringList& componenti)
    {
        // Components get sequences from 1 in list order; an empty list makes a cycle without
        // components.
        Scrivi("INSERT INTO DISTLAV (ID, CODICEARTICOLO, SEQUENZA) VALUES (:I, :C, :S)", {id, codice, sequenza});
        // Written in reverse: the walk orders them by sequence.
        for (int i = componenti.size() - 1; i >= 0; --i)
            Scrivi("INSERT INTO DISTART (IDDISTLAV, CODICECOMPONENTE, SEQUENZA) VALUES (:I, :C, :S)", {id, componenti[i], i + 1});
        // The session's snapshot sees the new rows.
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Commit();
    }
    QStringList Codici(const TCatenaRuri& catena)
    {
        QStringList codici;
        for (const auto& passo : catena)
            codici << passo.Codice;
        return codici;
    }
};

TEST_F(CatenaTest, PassiDalPiuLontano)
{
    Articolo("A", "B");
    Articolo("B", "C");
    Articolo("C", "D");
    Articolo("D", "");
    Articolo("SOLO", "");
    Ciclo(1, "A", 1, {"A1X", "A1Y"});
    // The same object serves all the calls of this test, so each call must replace the earlier
    // steps rather than add to them.
    TCatenaRuri catena;
    Mag().ComponiCatenaRuri("SOLO", catena);
    EXPECT_TRUE(catena.isEmpty());

    // D names no predecessor and ends the walk; B and C have no cycles and
    // are steps all the same.
    Mag().ComponiCatenaRuri("A", catena);
    // The farthest step comes first and the requested article last. Stopping here on a mismatch
    // keeps the indexes below within range.
    ASSERT_EQ(Codici(catena), (QStringList{"C", "B", "A"}));
    EXPECT_TRUE(catena[0].CicliLavorazione.isEmpty());
    ASSERT_EQ(catena[2].CicliLavorazione.size(), 1);
    EXPECT_EQ(catena[2].CicliLavorazione[0].Id, 1);
    EXPECT_EQ(catena[2].CicliLavorazione[0].Componenti, (QStringList{"A1X", "A1Y"}));

    // Two cycles on B: the walk stops after B although B names C.
    Ciclo(4, "B", 2, {"B2X"});
    // Ids and sequences run in opposite order on purpose: cycle 3 has sequence 1 and must come
    // before cycle 4, so ordering by id would fail.
    Ciclo(3, "B", 1, {});
    Mag().ComponiCatenaRuri("A", catena);
    ASSERT_EQ(Codici(catena), (QStringList{"B", "A"}));
    ASSERT_EQ(catena[0].CicliLavorazione.size(), 2);
    EXPECT_EQ(catena[0].CicliLavorazione[0].Id, 3);
    EXPECT_EQ(catena[0].CicliLavorazione[1].Componenti, (QStringList{"B2X"}));
}

TEST_F(CatenaTest, AnelloFermatoESegnalato)
{
    Articolo("A", "B");
    Articolo("B", "C");
    // Closes the ring. Without a check for codes already met the walk would not end; here it warns
    // and keeps the three steps, with A in the chain once.
    Articolo("C", "A");
    ScriptedDialogs dialoghi;
    dialoghi.ExpectMessage("torna sul codice A", MessageKind::Warning);
    TCatenaRuri catena;
    Mag().ComponiCatenaRuri("A", catena);
    EXPECT_EQ(Codici(catena), (QStringList{"C", "B", "A"}));
}

TEST(CoefficienteTerminalino, ParametroOSchermo)
{
    EXPECT_EQ(TDataModuleMagF::CoefficienteTerminalinoPer("40", QSize(1024, 768)), 40);
    // A parameter that is not a number gives 0 and does not fall back on the screen size, which
    // would have given 250 as in the last case.
    EXPECT_EQ(TDataModuleMagF::CoefficienteTerminalinoPer("quaranta", QSize(1024, 768)), 0);
    EXPECT_EQ(TDataModuleMagF::CoefficienteTerminalinoPer("", QSize(240, 320)), 0);
    EXPECT_EQ(TDataModuleMagF::CoefficienteTerminalinoPer("", QSize(241, 320)), 0);
    EXPECT_EQ(TDataModuleMagF::CoefficienteTerminalinoPer("", QSize(1024, 768)), 250);
}

TEST(EscapeNomeFile, NomiValidiDentroLaCartella)
{
    // A forbidden character becomes two hyphens, so the five in the fourth case give ten. A name
    // made of just one or two dots gets one hyphen per dot, because it would mean a folder; dots
    // within a longer name stay, since the separators beside them are already replaced.
    const struct {
        QString nome;
        QString atteso;
    } casi[] = {
        {"a/b:c", "a--b--c"},
        {"<nome>", "--nome--"},
        {"Fattura 12 del 2026.xml", "Fattura 12 del 2026.xml"},
        {"\\*?\"|", "----------"},
        {"..", "--"},
        {".", "-"},
        {"../../etc/passwd", "..--..--etc--passwd"},
        {"...", "..."},
        {".nascosto", ".nascosto"},
        {QString("a") + QChar(0) + "b", "a--b"},
        {"", ""},
    };
    QDir cartella(QDir::tempPath() + "/escape");
    for (const auto& caso : casi) {
        QString risultato;
        TDataModuleMagF::EscapeNomeFile(caso.nome, risultato);
        EXPECT_EQ(risultato, caso.atteso) << caso.nome.toStdString();
        // An empty name denotes no file, so there is no path to check.
        if (risultato.isEmpty())
            continue;
        // cleanPath resolves dot segments as the file system would: a name left as ".." would end
        // up outside the folder and fail the comparison. This is path arithmetic, so the folder
        // need not exist.
        const QString percorso = QDir::cleanPath(cartella.filePath(risultato));
        EXPECT_EQ(QFileInfo(percorso).dir().path(), cartella.path()) << percorso.toStdString();
    }
}

} // namespace
