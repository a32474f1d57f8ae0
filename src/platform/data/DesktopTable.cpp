/*
 * Reads and writes the accounting's dBase tables through shapelib, with an optional exclusive lock
 * on the file. The constructor takes the lock, then opens the table; the destructor closes in the
 * opposite order. Between the two, the record methods share one shapelib handle and look fields up
 * by their shortened names. Reading goes through ValoreCampo, which turns a stored field into a
 * typed QVariant, and Append does the reverse. Failures are raised as std::runtime_error carrying
 * the table's file name.
 */
#include "platform/data/DesktopTable.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <shapefil.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

#include "platform/format/Cp1252.h"

// Keeps shapelib's types out of the header. `lock` stays -1 when no exclusive use was asked for,
// or when the file could not be opened for locking.
struct DesktopTable::Handle {
    DBFHandle dbf = nullptr;
    int lock = -1; // descriptor holding the exclusive lock
};

namespace {

QByteArray NomeFileDbf(const QString& path)
{
    // shapelib replaces the extension with ".dbf" itself.
    return QFile::encodeName(path);
}

// Gives texts such as: Impossibile aprire la tabella "SCADCLI.DB", without the folder. Both
// arguments go to one arg() call, so a "%1" inside a file name is not replaced.
[[noreturn]] void ErroreTabella(const QString& path, const QString& cosa)
{
    throw std::runtime_error(QStringLiteral("%1 \"%2\"").arg(cosa, QFileInfo(path).fileName()).toStdString());
}

// The name a field is stored under (see the header).
QByteArray NomeCampoDbf(const QString& nome)
{
    // "CodicePersona" gives "CodicePona" and "CodicePersonaAlternativo" gives "CodicePivo". A name
    // of 10 characters or fewer is unchanged, so a name already shortened can be passed again.
    return (nome.size() <= 10 ? nome : nome.left(7) + nome.right(3)).toLatin1();
}

} // namespace

DesktopTable::DesktopTable(const QString& path, bool scrittura, bool esclusiva) : handle_(new Handle), path_(path)
{
    if (esclusiva) {
        // The lock has a descriptor of its own, apart from the one shapelib opens. flock needs no
        // write access, and O_CLOEXEC keeps a program started from here from inheriting the
        // descriptor and holding the lock on. The plain open needs the real ".dbf" name, hence
        // FilePath.
        handle_->lock = ::open(QFile::encodeName(FilePath(path)).constData(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB answers at once instead of waiting for the holder. When the file itself could
        // not be opened, the code goes on and the DBFOpen below decides whether to raise the
        // error.
        if (handle_->lock >= 0 && ::flock(handle_->lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(handle_->lock);
            // The destructor does not run when a constructor throws, so each failing path frees
            // the handle and the descriptor by hand.
            delete handle_;
            throw DesktopTableInUse(QStringLiteral("Tabella in uso \"%1\"").arg(QFileInfo(path).fileName()).toStdString());
        }
    }
    handle_->dbf = DBFOpen(NomeFileDbf(path).constData(), scrittura ? "rb+" : "rb");
    if (!handle_->dbf) {
        if (handle_->lock >= 0)
            ::close(handle_->lock);
        delete handle_;
        ErroreTabella(path, QStringLiteral("Impossibile aprire la tabella"));
    }
}

DesktopTable::~DesktopTable()
{
    // Closing lets shapelib write out what it still holds in memory, so it must come before the
    // lock is dropped.
    DBFClose(handle_->dbf);
    if (handle_->lock >= 0)
        ::close(handle_->lock); // drops the lock
    delete handle_;
}

QString DesktopTable::FilePath(const QString& path)
{
    // As shapelib names it: the extension replaced by ".dbf".
    const QFileInfo info(path);
    // Only the last extension goes: "A.B.DB" gives "A.B.dbf", and "SCADCLI" gives "SCADCLI.dbf".
    // The dot is looked for in the file name alone, so one in a folder's name does not count.
    const QString base = info.fileName().contains(u'.') ? info.fileName().left(info.fileName().lastIndexOf(u'.')) : info.fileName();
    return QDir(info.path()).filePath(base + QStringLiteral(".dbf"));
}

bool DesktopTable::Exists(const QString& path)
{
    return QFileInfo::exists(FilePath(path));
}

bool DesktopTable::Remove(const QString& path)
{
    return QFile::remove(FilePath(path));
}

void DesktopTable::Empty()
{
    // dBase has no truncation: the file is written again with the same
    // fields (the same file, so a lock held on it stays).
    QList<QByteArray> names;
    // The field definitions are copied out first, because DBFCreate below wipes the header they
    // are read from.
    QList<DBFFieldType> types;
    QList<QPair<int, int>> sizes;
    for (int i = 0; i < DBFGetFieldCount(handle_->dbf); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        types << DBFGetFieldInfo(handle_->dbf, i, name, &width, &decimals);
        names << QByteArray(name);
        sizes << qMakePair(width, decimals);
    }
    DBFClose(handle_->dbf);
    handle_->dbf = DBFCreate(NomeFileDbf(path_).constData());
    bool ok = handle_->dbf != nullptr;
    // Testing `ok` in the condition stops at the first field that cannot be added; the error is
    // raised after the reopening below.
    for (int i = 0; ok && i < names.size(); ++i)
        ok = DBFAddField(handle_->dbf, names[i].constData(), types[i], sizes[i].first, sizes[i].second) >= 0;
    if (handle_->dbf)
        DBFClose(handle_->dbf);
    // The created file is closed, which completes its header, and opened again for reading and
    // writing, so the object can go on being used.
    handle_->dbf = DBFOpen(NomeFileDbf(path_).constData(), "rb+");
    if (!ok || !handle_->dbf)
        ErroreTabella(path_, QStringLiteral("Impossibile svuotare la tabella"));
}

QList<DesktopField> DesktopTable::Fields() const
{
    QList<DesktopField> campi;
    for (int i = 0; i < DBFGetFieldCount(handle_->dbf); ++i) {
        char nome[XBASE_FLDNAME_LEN_READ + 1] = {};
        DesktopField campo;
        switch (DBFGetFieldInfo(handle_->dbf, i, nome, &campo.Width, &campo.Decimals)) {
        case FTInteger: campo.Type = DesktopField::Integer; break;
        case FTDouble: campo.Type = DesktopField::Number; break;
        case FTDate: campo.Type = DesktopField::Date; break;
        case FTLogical: campo.Type = DesktopField::Logical; break;
        // A field of any other type is reported as text.
        default: campo.Type = DesktopField::Text; break;
        }
        campo.Name = QString::fromLatin1(nome);
        campi << campo;
    }
    return campi;
}

void DesktopTable::SetNumber(int record, const QString& field, double value)
{
    // The lookup gives a negative index for a field the table lacks; that and a failed write raise
    // different messages.
    const int indice = DBFGetFieldIndex(handle_->dbf, NomeCampoDbf(field).constData());
    if (indice < 0)
        ErroreTabella(path_, "Campo " + field + " mancante nella tabella");
    if (!DBFWriteDoubleAttribute(handle_->dbf, record, indice, value))
        ErroreTabella(path_, QStringLiteral("Errore di scrittura nella tabella"));
}

void DesktopTable::Create(const QString& path, const QList<DesktopField>& fields)
{
    DBFHandle dbf = DBFCreate(NomeFileDbf(path).constData());
    if (!dbf)
        ErroreTabella(path, QStringLiteral("Impossibile creare la tabella"));
    for (const DesktopField& campo : fields) {
        DBFFieldType tipo = FTString;
        int larghezza = campo.Width;
        switch (campo.Type) {
        case DesktopField::Text: tipo = FTString; break;
        case DesktopField::Integer: tipo = FTInteger; break;
        case DesktopField::Number: tipo = FTDouble; break;
        // Dates and logicals have a fixed size in dBase, 8 characters for yyyyMMdd and 1 for the
        // flag, so the caller's width is ignored.
        case DesktopField::Date: tipo = FTDate; larghezza = 8; break;
        case DesktopField::Logical: tipo = FTLogical; larghezza = 1; break;
        }
        if (DBFAddField(dbf, NomeCampoDbf(campo.Name).constData(), tipo, larghezza, campo.Decimals) < 0) {
            // The new file is closed before raising, since no object owns this handle.
            DBFClose(dbf);
            ErroreTabella(path, "Campo " + campo.Name + " non valido nella tabella");
        }
    }
    DBFClose(dbf);
}

int DesktopTable::RecordCount() const
{
    return DBFGetRecordCount(handle_->dbf);
}

bool DesktopTable::HasField(const QString& name) const
{
    return DBFGetFieldIndex(handle_->dbf, NomeCampoDbf(name).constData()) >= 0;
}

namespace {

// A record's value in the field at `indice` (see Value in the header).
QVariant ValoreCampo(DBFHandle dbf, int record, int indice)
{
    // Accepts the negative index of a failed lookup and a record out of range, giving a null
    // QVariant, so Value and Find can pass the lookup's result on unchecked.
    if (indice < 0 || record < 0 || record >= DBFGetRecordCount(dbf) || DBFIsAttributeNULL(dbf, record, indice))
        return {};
    switch (DBFGetFieldInfo(dbf, indice, nullptr, nullptr, nullptr)) {
    case FTInteger:
        // Read as text and parsed in 64 bits, because shapelib's own integer reader returns an
        // int.
        return QVariant::fromValue<qint64>(QByteArray(DBFReadStringAttribute(dbf, record, indice)).trimmed().toLongLong());
    case FTDouble:
        return DBFReadDoubleAttribute(dbf, record, indice);
    case FTDate: {
        const QDate data = QDate::fromString(QString::fromLatin1(DBFReadStringAttribute(dbf, record, indice)), "yyyyMMdd");
        // Digits that form no real date, such as 20230231, give a null value instead of an invalid
        // QDate.
        return data.isValid() ? QVariant(data) : QVariant();
    }
    case FTLogical: {
        const char* valore = DBFReadLogicalAttribute(dbf, record, indice);
        // T and Y in either case mean true; any other stored character means false.
        return valore && QByteArray("TtYy").contains(valore[0]);
    }
    default:
        return FromCp1252(QByteArray(DBFReadStringAttribute(dbf, record, indice)));
    }
}

} // namespace

QVariant DesktopTable::Value(int record, const QString& field) const
{
    return ValoreCampo(handle_->dbf, record, DBFGetFieldIndex(handle_->dbf, NomeCampoDbf(field).constData()));
}

// The field is looked up once, not once a record.
int DesktopTable::Find(const QString& field, const QString& value) const
{
    const int indice = DBFGetFieldIndex(handle_->dbf, NomeCampoDbf(field).constData());
    const QString cercato = value.trimmed();
    // Values are compared in QVariant's text form: an integer as "12", a date as "2024-03-05" and
    // not as the stored "20240305", a logical as "true" or "false". An empty `value` matches a
    // record whose field is null.
    for (int record = 0; record < RecordCount(); ++record)
        if (ValoreCampo(handle_->dbf, record, indice).toString().trimmed() == cercato)
            return record;
    return -1;
}

void DesktopTable::Append(const QMap<QString, QVariant>& values)
{
    const int record = RecordCount();
    bool scritto = true;
    // Every field is first set to NULL in the record just past the last one. This creates the
    // record even when `values` is empty, and leaves the fields not named empty.
    for (int indice = 0; indice < DBFGetFieldCount(handle_->dbf); ++indice)
        scritto = DBFWriteNULLAttribute(handle_->dbf, record, indice) && scritto;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int indice = DBFGetFieldIndex(handle_->dbf, NomeCampoDbf(it.key()).constData());
        if (indice < 0)
            ErroreTabella(path_, "Campo " + it.key() + " mancante nella tabella");
        const QVariant& valore = it.value();
        // A null value needs no write: the field is already NULL from the loop above.
        if (valore.isNull())
            continue;
        switch (DBFGetFieldInfo(handle_->dbf, indice, nullptr, nullptr, nullptr)) {
        case FTInteger:
        case FTDouble:
            // Integers go through double too, which holds whole numbers exactly up to 2^53, well
            // past the range of an int. The call stands before `&& scritto` so that it still runs
            // after an earlier failure.
            scritto = DBFWriteDoubleAttribute(handle_->dbf, record, indice, valore.toDouble()) && scritto;
            break;
        case FTDate:
        {
            QByteArray data = valore.toDate().toString("yyyyMMdd").toLatin1();
            scritto = DBFWriteAttributeDirectly(handle_->dbf, record, indice, data.data()) && scritto;
        }
            break;
        case FTLogical:
            scritto = DBFWriteLogicalAttribute(handle_->dbf, record, indice, valore.toBool() ? 'T' : 'F') && scritto;
            break;
        default:
            scritto = DBFWriteStringAttribute(handle_->dbf, record, indice, ToCp1252(valore.toString()).constData()) && scritto;
        }
    }
    // Failures from both loops end here, after every field has been tried.
    if (!scritto)
        ErroreTabella(path_, QStringLiteral("Errore di scrittura nella tabella"));
}
