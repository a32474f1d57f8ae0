#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A MariaDB server of a test's own (tests/fixtures/mariadb.sh in a folder
// of the test, on an address of its own, port 3306), for a test that stops
// it under a run: the run's shared server goes on serving the other tests.
class PrivateShopServer {
public:
    PrivateShopServer(); // throws, with the script's words, when it does not start
    ~PrivateShopServer();
    PrivateShopServer(const PrivateShopServer&) = delete;
    PrivateShopServer& operator=(const PrivateShopServer&) = delete;

    QString Address() const;
    // Shut down as its own shutdown does, and started again `pauseSeconds`
    // later on the same data, address and port. From any thread.
    void Restart(int pauseSeconds);

private:
    void Script(const QStringList& arguments) const;

    QTemporaryDir folder_;
};
