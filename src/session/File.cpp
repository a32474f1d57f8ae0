/*
 * Wraps Qt's file calls: copying, deleting and renaming throw with the action, the path and a
 * reason, while the queries and TryDelete answer with a bool. A rename is a Copy followed by a
 * Delete, so the old file goes only after the copy has succeeded.
 */
#include "session/File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "platform/sys/ExclusiveAccess.h"

namespace {

[[noreturn]] void FileRaise(const QString& action, const QString& path, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("%1 \"%2\": %3").arg(action, path, reason).toStdString());
}

} // namespace

bool TFile::Exists(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

void TFile::Copy(const QString& source, const QString& destination)
{
    QFile from(source);
    // The destination goes only once the copy can be made.
    if (!from.exists())
        FileRaise(QStringLiteral("Impossibile copiare il file"), source, QStringLiteral("file non trovato"));
    QFile to(destination);
    // QFile::copy never overwrites, so an existing destination has to go first.
    if (to.exists() && !to.remove())
        FileRaise(QStringLiteral("Impossibile sovrascrivere il file"), destination, to.errorString());
    if (!from.copy(destination))
        FileRaise(QStringLiteral("Impossibile copiare il file"), source, from.errorString());
}

bool TFile::TryDelete(const QString& path)
{
    return QFile::remove(path);
}

void TFile::Delete(const QString& path)
{
    QFile file(path);
    if (!file.remove())
        FileRaise(QStringLiteral("Impossibile cancellare il file"), path, file.errorString());
}

void TFile::Move(const QString& path, const QString& newFileName)
{
    const QFileInfo info(path);
    // "A.doc" to "a.DOC" stops here: where the file system ignores case, Copy would remove the
    // source as its own destination.
    if (info.fileName().compare(newFileName, Qt::CaseInsensitive) == 0)
        return;
    Copy(path, info.dir().filePath(newFileName));
    Delete(path);
}

bool TFile::IsInUse(const QString& path)
{
    return Exists(path) && !CanOpenExclusively(path);
}
