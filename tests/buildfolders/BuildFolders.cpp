#include "buildfolders/BuildFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Missing(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

const char* const Cache = "CMakeCache.txt";

// The nearest folder above the program that holds the build's cache: every
// program of the build lives somewhere below it.
QString FindBuildFolder()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    for (QDir folder = QFileInfo(program).dir(); !folder.isRoot(); folder.cdUp()) {
        if (folder.exists(Cache))
            return folder.absolutePath();
    }
    Missing("no " + QString(Cache) + " in a folder above " + program);
}

// The cache names the checkout the build was configured from.
QString FindSourceFolder()
{
    const QString cachePath = BuildFolder() + "/" + Cache;
    QFile cache(cachePath);
    if (!cache.open(QIODevice::ReadOnly))
        Missing("cannot read " + cachePath);
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key))
            return QString::fromLocal8Bit(line.mid(key.size()));
    }
    Missing("no checkout named in " + cachePath);
}

} // namespace

const QString& BuildFolder()
{
    static const QString folder = FindBuildFolder();
    return folder;
}

const QString& SourceFolder()
{
    static const QString folder = FindSourceFolder();
    return folder;
}
