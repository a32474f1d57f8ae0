/*
 * Checks the name, builds the path and loads the library on construction; a failure leaves the
 * handle null and a text in its place.
 */
#include "platform/sys/SiblingLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

#include "platform/sys/ProgramFolder.h"

QString SiblingLibrary::FileNameFor(const QString& name)
{
    // "abc" gives "libabc.so"; "abc.x" stays as it is.
    return name.contains(QLatin1Char('.')) ? name : QStringLiteral("lib") + name + QStringLiteral(".so");
}

SiblingLibrary::SiblingLibrary(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == ".."
        || name == ".") {
        loadError_ = QStringLiteral("not a bare file name: ") + name;
        return;
    }
    const QString path = ProgramFolder() + FileNameFor(name);
    if (!QFileInfo(path).isFile()) {
        loadError_ = QStringLiteral("no such file: ") + path;
        return;
    }
    // With RTLD_NOW a missing function symbol fails here, not in the middle of a later call.
    handle_ = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        loadError_ = QString::fromLocal8Bit(::dlerror());
}

SiblingLibrary::~SiblingLibrary()
{
    QString ignored;
    Unload(ignored);
}

void* SiblingLibrary::Symbol(const char* name) const
{
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

bool SiblingLibrary::Unload(QString& error)
{
    if (!handle_)
        return true;
    const bool unloaded = ::dlclose(handle_) == 0;
    // Cleared even when closing failed, so the destructor does not close the handle a second time.
    handle_ = nullptr;
    if (!unloaded)
        error = QString::fromLocal8Bit(::dlerror());
    return unloaded;
}
