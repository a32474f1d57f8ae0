/*
 * Opens connections that must fail against a real shop database and checks which failures count as
 * an absent server. Each case first fails in a plain Open, whose error ServerAssente sorts; a
 * refused one then goes through ConnessionePropria::Riapri, whose error must not be the one about
 * the shop's server.
 */
#include <gtest/gtest.h>

#include "support/ShopDatabase.h"
#include "web/shops/ConnessionePropria.h"

namespace {

// A server that answers with a refusal is not waited for as one away: its
// own words come back at once. One that nothing answers for is away.
TEST(ConnessionePropriaTest, AServersRefusalIsNoServerAway)
{
    ShopDatabase shop {"opencart"};
    // Users belong to the whole server, not to one database, so the name carries the end of this
    // shop's own.
    const QString utente = "limitato_" + shop.Name().right(8);
    shop.RunScript(QString("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'limitato' WITH MAX_USER_CONNECTIONS 1;\n"
                           "GRANT SELECT ON `%2`.* TO '%1'@'127.0.0.1';")
                       .arg(utente, shop.Name()));
    QString conUtente = shop.OwnConnectionString();
    conUtente.replace("UID=" + ShopDatabase::User() + ";PWD=" + ShopDatabase::Password(), "UID=" + utente + ";PWD=limitato");
    OdbcConnection unica;
    unica.SetConnectionString(conUtente);
    // Takes the one connection this user may hold and keeps it through the loop; closed earlier,
    // the third case would open instead of being refused.
    unica.Open();
    const struct {
        const char* nome;
        QString connessione;
        bool assente;
    } casi[] = {
        {"a wrong password", QString(shop.OwnConnectionString()).replace("PWD=" + ShopDatabase::Password(), "PWD=sbagliata"),
            false},
        {"a database the server lacks", ShopDatabase::ConnectionString(shop.Name() + "_nessuno"), false},
        {"a user past its connections", conUtente, false},
        {"nothing listening", ShopDatabase::ConnectionString(shop.Name()).replace(";PORT=3306;", ";PORT=1;"), true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        OdbcConnection connessione;
        connessione.SetConnectionString(c.connessione);
        try {
            connessione.Open();
            ADD_FAILURE() << "opened";
        } catch (const OdbcError& errore) {
            EXPECT_EQ(negozio::ServerAssente(errore), c.assente) << qPrintable(errore.Message());
        }
        if (c.assente)
            continue;
        negozio::ConnessionePropria propria(connessione);
        try {
            propria.Riapri();
            ADD_FAILURE() << "opened again";
        } catch (const OdbcError& errore) {
            EXPECT_FALSE(errore.Message().startsWith("il server del negozio")) << qPrintable(errore.Message());
        }
    }
    // Closed before the drop, since DROP USER does not end a session already open.
    unica.Close();
    shop.RunScript(QString("DROP USER '%1'@'127.0.0.1';").arg(utente));
}

} // namespace
