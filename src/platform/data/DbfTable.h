#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

// A desktop table of the legacy accounting mode: a dBase file. The name may
// carry the old extension (".DB"); the file read is the ".dbf" of that
// name. Texts are stored in Windows-1252. Fields are named as the desktop
// tables name them; dBase keeps at most 10 characters of a name, so a longer
// one is stored as its first 7 and last 3 characters ("SaldoAperturaDare"
// as "SaldoApare"), which keeps the pairs of the ledger tables apart.
class DbfTable {
public:
    enum class Tipo { Testo, Intero, Decimale, Data };
    struct Campo {
        QString nome;
        Tipo tipo;
        int larghezza = 0;
        int decimali = 0;
    };

    DbfTable() = default;
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Opens for reading and writing; throws std::runtime_error when the file
    // cannot be opened.
    void Open(const QString& path);
    // A new, empty table with those fields (for installations and tests).
    static void Create(const QString& path, const std::vector<Campo>& campi);
    void Close();
    bool Active() const { return handle_ != nullptr; }

    int RecordCount() const;
    // The field's value as text (dates as yyyyMMdd); empty for a missing field.
    QString Testo(int record, const QString& campo) const;
    // The first record whose field holds `valore` (blanks at the end
    // ignored), -1 when none.
    int Trova(const QString& campo, const QString& valore) const;
    // Appends a record: every field not named stays empty.
    void Aggiungi(const std::vector<std::pair<QString, QVariant>>& valori);

    static QByteArray NomeCampo(const QString& nome);

private:
    void* handle_ = nullptr;
};
