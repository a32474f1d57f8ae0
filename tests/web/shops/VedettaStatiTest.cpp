#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

#include "support/ImportiNegozio.h"
#include "support/ShopDatabase.h"
#include "web/shops/ConnessionePropria.h"
#include "web/shops/ScritturaNegozio.h"
#include "web/shops/VedettaStati.h"

namespace {

// The state of an order read ahead vouches for its turn only while it is
// young. The run's first turns come back to back, so that the state of
// order 5 comes with order 4's, read before order 4 was written; the run is
// then busy past the age the reader trusts, and the owner cancelled order 5
// meanwhile: at its turn its state is read again and the cancellation seen.
TEST(VedettaStatiTest, AStateReadAheadLongBeforeItsTurnIsReadAgain)
{
    ShopDatabase shop {"opencart", {"opencart.sql"}};
    shop.RunScript("INSERT INTO order_status (order_status_id, language_id, name) VALUES (7, 1, 'Annullato');");
    QList<qint64> ordini;
    for (int id = 1; id <= 12; ++id) {
        shop.RunScript(OpenCartOrdineSql(id, 1, "customer_id", "0"));
        ordini << id;
    }
    OdbcConnection propria;
    propria.SetConnectionString(shop.OwnConnectionString());
    propria.Open();
    negozio::ConnessionePropria lettura(propria);

    negozio::VedettaStati vedetta(lettura, negozio::StatiOpenCart(), 1, 1, [] {});
    vedetta.Ordini(ordini);
    for (qint64 chiave = 1; chiave <= 4; ++chiave) {
        EXPECT_FALSE(vedetta.StatoCambiato(chiave)) << chiave;
        // The owner cancels order 5 while order 4 is written: its state came
        // with order 4's, read before. A read sent after the write (a busy
        // machine lets that one age past the bound first) sees the change.
        if (chiave == 4)
            shop.RunScript("UPDATE `order` SET order_status_id=7, date_modified=NOW() WHERE order_id=5;");
        vedetta.Scritto();
    }
    // The run's work on order 4 after its write, as a commit that waits
    // until every read sent before the cancellation is older than the
    // reader trusts.
    const auto annullato = std::chrono::steady_clock::now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::chrono::steady_clock::now() - annullato > vedetta.Fiducia(); }, 60000));
    const std::optional<negozio::StatoNegozio> stato = vedetta.StatoCambiato(5);
    ASSERT_TRUE(stato);
    EXPECT_EQ(stato->Testo(), "7 (Annullato)");
    EXPECT_FALSE(vedetta.StatoCambiato(6));
}

// The run's reading connection is one, with one patience for a server away:
// once the run has waited for it as long as a restart takes, the states read
// on that connection (where the shop grants the run no connection more) are
// not waited for again.
TEST(VedettaStatiTest, AServerAwayIsWaitedForOnceOnTheRunsReadingConnection)
{
    OdbcConnection propria;
    propria.SetConnectionString(ShopDatabase::ConnectionString("nessuno").replace(";PORT=3306;", ";PORT=1;"));
    negozio::ConnessionePropria lettura(propria);
    lettura.RipetiLetture([](const QString&) {});
    EXPECT_THROW(lettura.Riapri(), OdbcError);
    negozio::VedettaStati vedetta(lettura, negozio::StatiOpenCart(), 1, 1, [] {});
    vedetta.Ordini({1});
    try {
        vedetta.StatoCambiato(1);
        ADD_FAILURE() << "read";
    } catch (const OdbcError& errore) {
        EXPECT_TRUE(errore.Message().startsWith("il server del negozio non accetta ancora la connessione, atteso già per 30 s"
                                                " in questa importazione"))
            << qPrintable(errore.Message());
    }
}

} // namespace
