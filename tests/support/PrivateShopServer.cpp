#include "PrivateShopServer.h"

#include <QFile>
#include <QProcess>
#include <stdexcept>
#include <unistd.h>

#include "buildfolders/BuildFolders.h"

PrivateShopServer::PrivateShopServer()
{
    Script({"start", "own"});
}

PrivateShopServer::~PrivateShopServer()
{
    try {
        Script({"stop"});
    } catch (const std::exception&) {
        // The holder of its lock lets a later start take the folder's server down.
    }
}

QString PrivateShopServer::Address() const
{
    QFile file(folder_.path() + "/address");
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no address of the test's MariaDB server in " + file.fileName().toStdString());
    return QString::fromLatin1(file.readAll()).trimmed();
}

void PrivateShopServer::Restart(int pauseSeconds)
{
    Script({"restart", QString::number(pauseSeconds)});
}

void PrivateShopServer::Script(const QStringList& arguments) const
{
    // The script knows the server's owner by its parent: this process.
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    // The server and its lock's holder outlive the script: they keep none
    // of this process's files, the test's embedded company database among
    // them, whose lock the engine would then find held by another.
    script.setChildProcessModifier([] { ::close_range(3, ~0U, 0); });
    QStringList all {SourceFolder() + "/tests/fixtures/mariadb.sh", arguments.first(), folder_.path()};
    all += arguments.mid(1);
    script.start("bash", all);
    if (!script.waitForFinished(180'000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        throw std::runtime_error("mariadb.sh " + arguments.join(' ').toStdString() + ": "
            + QString::fromLocal8Bit(script.readAll()).toStdString());
}
