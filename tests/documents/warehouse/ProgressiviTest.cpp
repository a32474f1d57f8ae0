#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "MovimentiFixture.h"
#include "platform/format/Formats.h"
#include "session/Utilita.h"
#include "support/FirebirdServer.h"

namespace {

const QDate aperturaData(2026, 1, 1);
const QDate fineData(2026, 12, 31);

// An article of warehouse 1 with movements of every kind around an opening
// (5, on 1 January 2026) and a year end, and the same article's movements in
// another warehouse and under another extension.
class ProgressiviTest : public MovimentiTest {
protected:
    void SetUp() override
    {
        MovimentiTest::SetUp();
        Impostazione("CausaleChiusura", "CHI");
        Impostazione("CausaleApertura", "APE");
        Impostazione("RecuperoUbicazioni", "1");
        Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 3, '2025-01-01')");
        Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 5, '2026-01-01')");
        Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, UBICAZIONE) VALUES (90, 1, 3, 'ART1', 'A-01')");
        Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, GIACENZAINIZIALEDIF) VALUES (100, 1, 5, 'ART1', 2)");
        Exec("SET GENERATOR IDPROGMAGCOUNTER TO 500");

        const MovimentoProva righe[] = {
            {1, "ART1", "", "ACQ", 50, 3, QDate(2025, 6, 1), QDate(2025, 6, 1), 1},
            {1, "ART1", "", "APE", 10, 5, aperturaData},
            {1, "ART1", "", "ACQ", 20, 6, QDate(2026, 2, 1), QDate(2026, 1, 30), 2},
            {1, "ART1", "", "ACQ", 5, 7, QDate(2026, 2, 2), QDate(2026, 1, 30), 1},
            {1, "ART1", "", "VEN", 8, 10, QDate(2026, 3, 1)},
            {1, "ART1", "", "CAR", 3, 4, QDate(2026, 3, 5)},
            {1, "ART1", "", "SCA", 2, 0, QDate(2026, 3, 6)},
            {1, "ART1", "", "PRC", 4, 0, QDate(2026, 3, 7)},
            {1, "ART1", "", "PRS", 1, 0, QDate(2026, 3, 8)},
            {1, "ART1", "", "DIF", 1, 0, QDate(2026, 3, 9)},
            {1, "ART1", "", "NOP", 100, 1, QDate(2026, 3, 10)},
            {1, "ART1", "", "CHI", 1000, 1, QDate(2026, 3, 11)},
            {1, "ART1", "", "XXX", 7, 1, QDate(2026, 3, 12)},
            {1, "ART1", "", "VEN", 3, 10, QDate(2027, 1, 5)},
            {2, "ART1", "", "ACQ", 99, 1, QDate(2026, 3, 1), QDate(2026, 6, 1), 1},
            {1, "ART1", "B", "ACQ", 77, 1, QDate(2026, 3, 1), QDate(2026, 6, 1), 1},
            {1, "ART2", "", "CAR", 3, 4, QDate(2026, 5, 1)},
        };
        for (const MovimentoProva& m : righe)
            Movimento(m);
        const OrdineProva ordiniFixture[] = {
            {1, "ART1", "OF", 10, 4, 1, 1, QDate(2024, 5, 1)},
            {1, "ART1", "OC", 6, 0, 0, 0, QDate(2026, 4, 1)},
            {1, "ART1", "OX", 2, 0, 0, 0, QDate(2026, 4, 2)},
            {1, "ART1", "OC", 9, 0, 0, 0, QDate(2027, 2, 1)},
            {2, "ART1", "OC", 50, 0, 0, 0, QDate(2026, 4, 1)},
        };
        for (const OrdineProva& o : ordiniFixture)
            Ordine(o);
    }

    // The test's own count of a multiplier over the movements that count:
    // the article's, in warehouse 1, in the period, no closing causal, no
    // "no operation" causal; a causal that does not exist counts 0.
    double Somma(const QString& codice, int CausaleProva::*moltiplicatore) const
    {
        double somma = 0;
        for (const MovimentoProva& m : movimenti) {
            if (m.magazzino != 1 || m.codice != codice || !m.estensione.isEmpty() || m.data < aperturaData || m.data > fineData
                || m.causale == "CHI" || !causali.contains(m.causale) || causali[m.causale].nessunaOperazione)
                continue;
            somma += m.quantita * causali[m.causale].*moltiplicatore;
        }
        return somma;
    }

    // Outstanding orders up to the end, from whatever date.
    double Ordinato(const QString& codice, const QString& causale, int moltiplicatore, bool soloNoEcommerce) const
    {
        double somma = 0;
        for (const OrdineProva& o : ordini) {
            if (o.magazzino == 1 && o.codice == codice && o.causale == causale && o.data <= fineData && (!soloNoEcommerce || o.noEcommerce))
                somma += (o.ordinata - o.evasa - o.annullata) * moltiplicatore;
        }
        return somma;
    }

    // No period, but nothing dated after today.
    QDate UltimaData(const QString& codice, bool CausaleProva::*flag, bool dataDocumento) const
    {
        QDate ultima;
        for (const MovimentoProva& m : movimenti) {
            const QDate data = dataDocumento ? m.rifData : m.data;
            if (m.magazzino == 1 && m.codice == codice && m.estensione.isEmpty() && causali.contains(m.causale)
                && m.data <= QDate::currentDate()
                && causali[m.causale].*flag && (!ultima.isValid() || data > ultima))
                ultima = data;
        }
        return ultima;
    }

    QVariant Progressivo(const QString& codice, const QString& colonna)
    {
        return Leggi("SELECT " + colonna + " FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=5 AND CODICE=:C", {codice});
    }
};

TEST_F(ProgressiviTest, RicalcoloControlloIndipendente)
{
    QString errore = "prima";
    ASSERT_TRUE(Mag().RicalcoloProgMag("1", "5", "", DateToStr(fineData), "ART1", "", errore));
    EXPECT_TRUE(errore.isEmpty());

    const struct {
        const char* colonna;
        double atteso;
    } quantita[] = {
        {"QUANTITAPRESENTE", Somma("ART1", &CausaleProva::presente)},
        {"QACQUISTATA", Somma("ART1", &CausaleProva::acquistata)},
        {"QVENDUTA", Somma("ART1", &CausaleProva::venduta)},
        {"QALTRICARICHI", Somma("ART1", &CausaleProva::altriCarichi)},
        {"QALTRISCARICHI", Somma("ART1", &CausaleProva::altriScarichi)},
        {"QPRECARICATA", Somma("ART1", &CausaleProva::precaricata)},
        {"QPRESCARICATA", Somma("ART1", &CausaleProva::prescaricata)},
        {"QUANTITADIFETT", 2 + Somma("ART1", &CausaleProva::difettosa)}, // with the opening's defective stock
        {"ORDINIFOR", Ordinato("ART1", "OF", 1, false)},
        {"ORDINICLI", Ordinato("ART1", "OC", 1, false) + Ordinato("ART1", "OX", -1, false)},
        {"QNOECOMMERCEFOR", Ordinato("ART1", "OF", 1, true)},
        {"QNOECOMMERCECLI", 0},
    };
    for (const auto& q : quantita)
        EXPECT_DOUBLE_EQ(Progressivo("ART1", q.colonna).toDouble(), q.atteso) << q.colonna;
    // The figures in plain numbers, so that the counting above is checked too.
    EXPECT_DOUBLE_EQ(Progressivo("ART1", "QUANTITAPRESENTE").toDouble(), 10 + 20 + 5 - 8 + 3 - 2 - 1);
    EXPECT_DOUBLE_EQ(Progressivo("ART1", "ORDINIFOR").toDouble(), 5);
    EXPECT_DOUBLE_EQ(Progressivo("ART1", "ORDINICLI").toDouble(), 4);

    EXPECT_EQ(Progressivo("ART1", "ULTIMADATAACQUISTO").toDate(), UltimaData("ART1", &CausaleProva::ultimoAcquisto, true));
    EXPECT_EQ(Progressivo("ART1", "ULTIMADATAVENDITA").toDate(), UltimaData("ART1", &CausaleProva::ultimaVendita, false));
    // No period for the last dates: a sale of a later year counts once its day has come.
    EXPECT_EQ(Progressivo("ART1", "ULTIMADATAVENDITA").toDate(),
        QDate::currentDate() >= QDate(2027, 1, 5) ? QDate(2027, 1, 5) : QDate(2026, 3, 1));
    EXPECT_DOUBLE_EQ(Progressivo("ART1", "ULTIMOPREZZOACQUISTO").toDouble(), 6); // the highest row of that document date

    // Period average: the opening 10 at 5 and the loads of the period.
    EXPECT_DOUBLE_EQ(Progressivo("ART1", "PREZZOMEDIO").toDouble(), Arrotonda((10 * 5 + 20 * 6 + 5 * 7) / 35.0, 3));
    // Moving average over every movement of the present stock, in date order.
    double giacenza = 10, media = 5;
    for (const MovimentoProva& m : movimenti) {
        if (m.magazzino != 1 || m.codice != "ART1" || !m.estensione.isEmpty() || m.data <= aperturaData || m.data > fineData
            || !causali.contains(m.causale) || m.causale == "CHI" || causali[m.causale].nessunaOperazione
            || causali[m.causale].presente == 0)
            continue;
        const double q = m.quantita * causali[m.causale].presente;
        if (q > 0.01)
            media = (q * m.prezzo + giacenza * media) / (giacenza + q);
        giacenza += q;
    }
    EXPECT_DOUBLE_EQ(Progressivo("ART1", "PREZZOMEDIOPONDERATO").toDouble(), Arrotonda(media, 2)); // its column holds 2 decimals
    EXPECT_EQ(Progressivo("ART1", "STATUSNEGATIVITA").toInt(), 0);
    // The empty location comes back from the latest earlier opening.
    EXPECT_EQ(Progressivo("ART1", "UBICAZIONE").toString(), "A-01");
    EXPECT_EQ(Progressivo("ART1", "ID").toInt(), 100);
}

// A new row (identifier from IDPROGMAGCOUNTER) of an article with no purchase
// or sale: no last dates, no last price, no location.
TEST_F(ProgressiviTest, NuovaRigaSenzaAcquistiNeVendite)
{
    QString errore;
    ASSERT_TRUE(Mag().RicalcoloProgMag("1", "5", "", DateToStr(fineData), "ART2", "", errore));
    EXPECT_EQ(Progressivo("ART2", "ID").toInt(), 501);
    EXPECT_DOUBLE_EQ(Progressivo("ART2", "QUANTITAPRESENTE").toDouble(), Somma("ART2", &CausaleProva::presente));
    EXPECT_TRUE(Progressivo("ART2", "ULTIMADATAACQUISTO").isNull());
    EXPECT_TRUE(Progressivo("ART2", "ULTIMADATAVENDITA").isNull());
    EXPECT_DOUBLE_EQ(Progressivo("ART2", "ULTIMOPREZZOACQUISTO").toDouble(), 0);
    EXPECT_TRUE(Progressivo("ART2", "UBICAZIONE").isNull());
}

// Opening "0" with no start: every movement up to the end counts, the
// initial defective stock is not read.
TEST_F(ProgressiviTest, AperturaZeroContaTuttoFinoAllaFine)
{
    Scrivi("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, GIACENZAINIZIALEDIF) VALUES (101, 1, 0, 'ART1', 9)");
    EXPECT_DOUBLE_EQ(Mag().CalcolaQuantitaPresente("1", "0", "", DateToStr(fineData), "ART1", ""), 50 + 27);
    double acq, ven, altriCar, altriScar, prec, presc, dif;
    Mag().CalcoloQtaDaMovMag("1", "0", "", DateToStr(fineData), "ART1", "", acq, ven, altriCar, altriScar, prec, presc, dif);
    EXPECT_DOUBLE_EQ(acq, 75);
    EXPECT_DOUBLE_EQ(dif, 1);
    EXPECT_THROW(Mag().CalcolaQuantitaPresente("1", "0", "", "", "ART1", ""), ConvertError); // the end must be a date
}

// A failed write: nothing of the recalculation stays, the statement is kept.
TEST_F(ProgressiviTest, ScritturaFallitaNonLasciaNulla)
{
    Exec("CREATE EXCEPTION PROGMAG_RIFIUTATO 'rifiutato'");
    Exec("CREATE TRIGGER PROGMAG_NO FOR PROGMAG BEFORE UPDATE AS BEGIN EXCEPTION PROGMAG_RIFIUTATO; END");
    QString errore;
    EXPECT_FALSE(Mag().RicalcoloProgMag("1", "5", "", DateToStr(fineData), "ART2", "", errore));
    EXPECT_EQ(errore, "Errore interno SQL. Ricalcolo fallito.");
    EXPECT_EQ(Leggi("SELECT COUNT(*) FROM PROGMAG WHERE CODICE='ART2'").toInt(), 0);
    QFile sql("Errore.sql");
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sql.readAll().startsWith("UPDATE PROGMAG SET"));
}

// With serials recalculated after the progressives, a failing serial makes
// the result false with its error, while the progressives stay committed.
TEST_F(ProgressiviTest, SerialiFallitiDopoIProgressivi)
{
    Impostazione("AbilitaSerialiKit", "2");
    Scrivi("INSERT INTO SERIALI (SERIALE, CODICEARTICOLO) VALUES ('S1', 'ART2')");
    Exec("CREATE EXCEPTION SERIALE_RIFIUTATO 'rifiutato'");
    Exec("CREATE TRIGGER SERIALI_NO FOR SERIALI BEFORE UPDATE AS BEGIN EXCEPTION SERIALE_RIFIUTATO; END");
    QString errore;
    EXPECT_FALSE(Mag().RicalcoloProgMag("1", "5", "", DateToStr(fineData), "ART2", "", errore));
    EXPECT_TRUE(errore.startsWith("Fallito il ricalcolo dei progressivi seriale \"S1\":Errore interno durante l'aggiornamento"))
        << errore.toStdString();
    EXPECT_DOUBLE_EQ(Progressivo("ART2", "QUANTITAPRESENTE").toDouble(), 3);
}

// The weighted average is rounded once, to the 2 decimals of its column: an
// average of 5.6246 is 5.62, where rounding first to 3 decimals gives 5.625
// and then 5.63.
TEST_F(ProgressiviTest, MediaPonderataArrotondataUnaVolta)
{
    Movimento({1, "ART3", "", "ACQ", 2, 5.624, QDate(2026, 2, 1)});
    Movimento({1, "ART3", "", "ACQ", 3, 5.625, QDate(2026, 2, 2)});
    QString errore;
    ASSERT_TRUE(Mag().RicalcoloProgMag("1", "5", "", DateToStr(fineData), "ART3", "", errore));
    EXPECT_DOUBLE_EQ(Progressivo("ART3", "PREZZOMEDIOPONDERATO").toDouble(), 5.62);
    EXPECT_DOUBLE_EQ(Progressivo("ART3", "PREZZOMEDIO").toDouble(), 5.625); // three decimals in its column
}

// A movement dated after today has not happened yet: it counts neither in
// the quantities nor in the last sale and purchase dates, whatever end the
// caller gives.
TEST_F(ProgressiviTest, MovimentiDopoOggiNonContano)
{
    const QDate oggi = QDate::currentDate();
    Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (3, 1, :D)", {oggi.addDays(-60)});
    Movimento({3, "ART4", "", "ACQ", 10, 4, oggi.addDays(-20), oggi.addDays(-20), 1});
    Movimento({3, "ART4", "", "VEN", 2, 9, oggi.addDays(-10)});
    Movimento({3, "ART4", "", "VEN", 5, 9, oggi.addDays(10)});
    Movimento({3, "ART4", "", "ACQ", 7, 6, oggi.addDays(12), oggi.addDays(12), 1});
    const auto valore = [&](const char* colonna) {
        return Leggi(QString("SELECT ") + colonna + " FROM PROGMAG WHERE MAGAZZINO=3 AND CODICE='ART4'");
    };
    for (const QDate& fine : {oggi, oggi.addDays(30)}) {
        QString errore;
        ASSERT_TRUE(Mag().RicalcoloProgMag("3", "1", "", DateToStr(fine), "ART4", "", errore));
        EXPECT_DOUBLE_EQ(valore("QUANTITAPRESENTE").toDouble(), 8) << DateToStr(fine).toStdString();
        EXPECT_DOUBLE_EQ(valore("QVENDUTA").toDouble(), 2);
        EXPECT_EQ(valore("ULTIMADATAVENDITA").toDate(), oggi.addDays(-10));
        EXPECT_EQ(valore("ULTIMADATAACQUISTO").toDate(), oggi.addDays(-20));
        EXPECT_DOUBLE_EQ(valore("ULTIMOPREZZOACQUISTO").toDouble(), 4);
        EXPECT_DOUBLE_EQ(valore("PREZZOMEDIOPONDERATO").toDouble(), 4);
    }
}

TEST_F(ProgressiviTest, NomeOperazioneDallaCausale)
{
    Scrivi("UPDATE CAUMAG1 SET NOMEOPERAZIONE='Vendita <RifNumDoc> del <RifDataDoc> (<RifNumDoc>)' WHERE CODICE='VEN'");
    QString nome;
    Mag().ComponiNomeOperazione("VEN", "0012", "03/03/2026", nome);
    EXPECT_EQ(nome, "Vendita 0012 del 03/03/2026 (0012)");
    Mag().ComponiNomeOperazione("NESSUNA", "0012", "03/03/2026", nome);
    EXPECT_TRUE(nome.isEmpty());
}

// Two processes recalculate the same new articles at once, on one database
// of a private server as a multi-user installation has it.
const int concorrentiArticoli = 120;
const char* const concorrentiVariabile = "DIVIRAVE_PROGMAG_DB";

QString ConcorrenteCodice(int i)
{
    return QString("ART%1").arg(i, 4, 10, QChar('0'));
}

// Every other article has an extension, so that both kinds of key meet.
QString ConcorrenteEstensione(int i)
{
    return i % 2 == 0 ? QString("B") : QString();
}

// One of the two processes, started by the test below.
TEST(ProgressiviProcesso, RicalcolaArticoliNuovi)
{
    const QString archivio = qEnvironmentVariable(concorrentiVariabile);
    if (archivio.isEmpty())
        GTEST_SKIP() << "run by DueProcessiUnaRigaPerArticolo";
    auto hub = std::make_shared<TTabXForm>(3);
    hub->SetUserPerNum(7);
    hub->IBDatabase1.SetDatabaseName(archivio);
    hub->IBDatabase1.Open();
    TDataModuleMagF mag(hub);
    // Both start together, so that they meet on the same articles.
    const QString via = qEnvironmentVariable("DIVIRAVE_PROGMAG_VIA");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(via); }, 120000)) << "no start from the other process";
    const QString oggi = DateToStr(QDate::currentDate());
    for (int i = 1; i <= concorrentiArticoli; ++i) {
        QString errore;
        EXPECT_TRUE(mag.RicalcoloProgMag("1", "0", "", oggi, ConcorrenteCodice(i), ConcorrenteEstensione(i), errore))
            << ConcorrenteCodice(i).toStdString() << ": " << errore.toStdString();
    }
}

TEST_F(ProgressiviTest, DueProcessiUnaRigaPerArticolo)
{
    Exec(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                 " INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, ESTENSIONECODICEART, CAUSALE, QUANTITA, PREZZO, DATA)"
                 " VALUES (1000 + :I, 1, 'ART' || LPAD(:I, 4, '0'), IIF(MOD(:I, 2) = 0, 'B', NULL), 'ACQ', :I, 2, DATE '2026-02-01');"
                 " I = I + 1; END END")
             .arg(concorrentiArticoli));
    // A slow insert keeps each new row pending a while, so that the other
    // process meets it on its way.
    Exec("CREATE TRIGGER PROGMAG_LENTO FOR PROGMAG BEFORE INSERT AS DECLARE I INTEGER = 0; BEGIN"
         " WHILE (I < 200000) DO I = I + 1; END");
    hub->IBDatabase1.Close();
    db->Close();
    TestFirebirdServer server(Path("firebird"));
    ASSERT_EQ(server.Error(), "");
    const QString archivio = server.Archivio(dbPath);
    const QString via = Path("via");

    QProcess processi[2];
    for (QProcess& processo : processi) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(concorrentiVariabile, archivio);
        ambiente.insert("DIVIRAVE_PROGMAG_VIA", via);
        TestFirebirdServer::Prepare(ambiente);
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ProgressiviProcesso.RicalcolaArticoliNuovi"});
        ASSERT_TRUE(processo.waitForStarted());
    }
    // Both attached and waiting: then they start together.
    EXPECT_TRUE(QTest::qWaitFor([&] { return TestFirebirdServer::OthersAttached(archivio) == 2; }, 120000));
    QFile(via).open(QIODevice::WriteOnly);
    for (QProcess& processo : processi) {
        ASSERT_TRUE(processo.waitForFinished(300000));
        EXPECT_EQ(processo.exitCode(), 0) << processo.readAll().toStdString();
    }

    EXPECT_EQ(RowsOn(archivio, "SELECT CODICE, ESTENSIONE, COUNT(*) FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=0"
                               " GROUP BY CODICE, ESTENSIONE HAVING COUNT(*) > 1"),
        QList<QStringList>{});
    // One row per article, each with its own stock.
    EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=0"),
        QList<QStringList>{{QString::number(concorrentiArticoli)}});
    EXPECT_EQ(RowsOn(archivio, "SELECT COUNT(*) FROM PROGMAG P JOIN MOVMAG M ON M.CODICEARTICOLO=P.CODICE"
                               " AND M.ESTENSIONECODICEART IS NOT DISTINCT FROM P.ESTENSIONE"
                               " WHERE P.MAGAZZINO=1 AND P.IDAPERTURA=0 AND P.QUANTITAPRESENTE=M.QUANTITA"),
        QList<QStringList>{{QString::number(concorrentiArticoli)}});
}

} // namespace
