/*
 * Gives the folder of the running executable, asked of the system at each call, until a folder is
 * set; setting an empty one brings the executable's back.
 */
#include "platform/sys/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString& ProgramFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString ProgramFolder()
{
    QString folder = ProgramFolderOverride();
    // Drops the last part of the path: "/opt/app/prog" gives "/opt/app".
    if (folder.isEmpty())
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

void SetProgramFolder(const QString& folder)
{
    ProgramFolderOverride() = folder;
}

QString PercorsoInCartella(const QString& cartella, const QString& nome)
{
    return cartella.isEmpty() || cartella.endsWith(u'/') ? cartella + nome : cartella + u'/' + nome;
}
