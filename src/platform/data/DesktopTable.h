#pragma once

// The desktop tables of the legacy accounting, kept as dBase files. A table
// is named as the accounting names it ("<folder>/SCADCLI.DB"); the file on
// disk is the dBase file of the same name with the extension ".dbf". Texts
// are stored in Windows-1252. Fields are named as the accounting names them;
// dBase keeps at most 10 characters of a name, so a longer one is stored as
// its first 7 and last 3 characters ("SaldoAperturaDare" as "SaldoApare"),
// which keeps apart the names that share a beginning ("CodicePersona" and
// "CodicePersonaAlternativo", the pairs of the ledger tables).

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <stdexcept>

struct DesktopField {
    enum Kind { Text, Integer, Number, Date, Logical };
    QString Name;
    Kind Type = Text;
    int Width = 10;
    int Decimals = 0;
};

// An exclusive open found the table held by someone else.
struct DesktopTableInUse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DesktopTable final {
public:
    // Opens the table; std::runtime_error naming the file when it cannot.
    // Exclusive: the table is held (an advisory lock on its file, which is
    // how programs here say a file is in use) until it is closed, and
    // DesktopTableInUse is raised when another holds it.
    DesktopTable(const QString& path, bool scrittura, bool esclusiva = false);
    ~DesktopTable();
    DesktopTable(const DesktopTable&) = delete;
    DesktopTable& operator=(const DesktopTable&) = delete;

    // A new empty table with these fields (an existing one is replaced).
    static void Create(const QString& path, const QList<DesktopField>& fields);
    // The file on disk that holds the table.
    static QString FilePath(const QString& path);
    static bool Exists(const QString& path);
    // Deletes the table's file; false when it could not be deleted.
    static bool Remove(const QString& path);

    // Removes every record, keeping the fields (a table opened for writing).
    void Empty();

    int RecordCount() const;
    // The fields as the file stores them (names cut to 10 characters).
    QList<DesktopField> Fields() const;
    bool HasField(const QString& name) const;
    // The value of a record's field: QString, qint64, double, QDate or bool;
    // a null QVariant for an empty field or a field the table does not have.
    QVariant Value(int record, const QString& field) const;
    // The first record whose field holds `value` as text (blanks at the end
    // ignored), -1 when none.
    int Find(const QString& field, const QString& value) const;
    // Appends a record; fields not named are left empty. Raises
    // std::runtime_error when a field is missing or a value cannot be written.
    void Append(const QMap<QString, QVariant>& values);
    // Writes a number into a record's field.
    void SetNumber(int record, const QString& field, double value);

private:
    struct Handle;
    Handle* handle_;
    QString path_;
};
