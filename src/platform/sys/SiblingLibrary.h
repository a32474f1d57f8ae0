#pragma once

#include <QString>

// A sibling library loaded for one call and unloaded afterwards. Only a bare
// file name is accepted, and it is loaded by absolute path from the host
// program's folder, never through the system's search rules: a name taken
// from the database cannot point the module at code elsewhere. A name
// without extension means "lib" + name + ".so".
class SiblingLibrary final {
public:
    explicit SiblingLibrary(const QString& name);
    ~SiblingLibrary(); // unloads
    SiblingLibrary(const SiblingLibrary&) = delete;
    SiblingLibrary& operator=(const SiblingLibrary&) = delete;

    static QString FileNameFor(const QString& name);
    static QString MissingFileText(const QString& name) { return QStringLiteral("Non trovato il file ") + name; }
    static QString MissingFunctionText(const QString& function)
    {
        return QStringLiteral("Non trovata funzione ") + function;
    }

    bool Loaded() const { return handle_ != nullptr; }
    // Why the library is not loaded (the loader's text), empty when it is.
    QString LoadError() const { return loadError_; }

    // The exported function, null when the library has none of that name.
    template <typename Function>
    Function Resolve(const char* name) const
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

    // Unloads now; false with the loader's text when that failed.
    bool Unload(QString& error);

private:
    void* Symbol(const char* name) const;

    void* handle_ = nullptr;
    QString loadError_;
};
