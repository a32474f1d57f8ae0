/*
 * Wraps shapelib to read, create and append to dBase files, turning Italian field names and
 * Unicode text into what the file stores. One open shapelib handle is the only state: Open sets
 * it, Close clears it, and the record methods work through it. Every field lookup goes through
 * NomeCampo, so callers use the long names throughout. Create needs no open table and closes its
 * file before returning, so the new table must still be opened to be used.
 */
#include "platform/data/DbfTable.h"

#include <shapefil.h>
#include <stdexcept>

#include "platform/format/Cp1252.h"

namespace {

DBFHandle Handle(void* handle)
{
    return static_cast<DBFHandle>(handle);
}

// "conti.DB" and "conti" both give "conti.dbf"; the test on the old extension ignores case.
QByteArray PercorsoFile(const QString& path)
{
    QString file = path;
    if (file.endsWith(".DB", Qt::CaseInsensitive))
        file.chop(3);
    return (file + ".dbf").toLocal8Bit();
}

} // namespace

QByteArray DbfTable::NomeCampo(const QString& nome)
{
    // "SaldoAperturaAvere" becomes "SaldoAp" + "ere", which stays distinct from the "SaldoApare"
    // of its Dare twin; the first 10 characters alone would be the same for both.
    const QString corto = nome.size() <= 10 ? nome : nome.left(7) + nome.right(3);
    return corto.toLatin1();
}

DbfTable::~DbfTable()
{
    Close();
}

void DbfTable::Open(const QString& path)
{
    // A table already open is closed first, so its handle is not lost; if the new open then fails,
    // the object is left closed.
    Close();
    handle_ = DBFOpen(PercorsoFile(path).constData(), "rb+");
    if (!handle_)
        throw std::runtime_error(("Impossibile aprire la tabella " + path).toStdString());
}

void DbfTable::Create(const QString& path, const std::vector<Campo>& campi)
{
    DBFHandle dbf = DBFCreate(PercorsoFile(path).constData());
    if (!dbf)
        throw std::runtime_error(("Impossibile creare la tabella " + path).toStdString());
    for (const Campo& campo : campi) {
        const QByteArray nome = NomeCampo(campo.nome);
        switch (campo.tipo) {
        case Tipo::Testo: DBFAddField(dbf, nome.constData(), FTString, campo.larghezza, 0); break;
        // A width of 0 means the default: 9 digits, whose largest value, 999999999, still fits the
        // int that Aggiungi writes.
        case Tipo::Intero: DBFAddField(dbf, nome.constData(), FTInteger, campo.larghezza ? campo.larghezza : 9, 0); break;
        case Tipo::Decimale: DBFAddField(dbf, nome.constData(), FTDouble, campo.larghezza ? campo.larghezza : 15, campo.decimali); break;
        case Tipo::Data: DBFAddNativeFieldType(dbf, nome.constData(), 'D', 8, 0); break;
        }
    }
    DBFClose(dbf);
}

void DbfTable::Close()
{
    if (handle_)
        DBFClose(Handle(handle_));
    // Clearing the handle makes a second Close, or the destructor after a Close, do nothing.
    handle_ = nullptr;
}

int DbfTable::RecordCount() const
{
    // A closed table counts 0 records, so Trova returns -1 there without touching the handle.
    return handle_ ? DBFGetRecordCount(Handle(handle_)) : 0;
}

QString DbfTable::Testo(int record, const QString& campo) const
{
    const int field = DBFGetFieldIndex(Handle(handle_), NomeCampo(campo).constData());
    if (field < 0 || DBFIsAttributeNULL(Handle(handle_), record, field))
        return {};
    // The library hands back one shared buffer: copied at once.
    return FromCp1252(QByteArray(DBFReadStringAttribute(Handle(handle_), record, field))).trimmed();
}

// Scans from the first record and compares case-sensitively, with blanks cut at both ends of both
// texts. An empty `valore` matches a record whose field is empty.
int DbfTable::Trova(const QString& campo, const QString& valore) const
{
    for (int record = 0; record < RecordCount(); ++record)
        if (Testo(record, campo) == valore.trimmed())
            return record;
    return -1;
}

void DbfTable::Aggiungi(const std::vector<std::pair<QString, QVariant>>& valori)
{
    DBFHandle dbf = Handle(handle_);
    // Records count from 0, so the current count is the index just past the last one; writing
    // there adds the record.
    const int record = DBFGetRecordCount(dbf);
    bool scritto = true;
    for (const auto& [campo, valore] : valori) {
        const int field = DBFGetFieldIndex(dbf, NomeCampo(campo).constData());
        if (field < 0)
            throw std::runtime_error(("Campo inesistente: " + campo).toStdString());
        // Dates are picked out by native type first, because the branches below tell apart only
        // integers, doubles and text.
        if (DBFGetNativeFieldType(dbf, field) == 'D') {
            const QByteArray data = valore.toDate().toString("yyyyMMdd").toLatin1();
            scritto &= DBFWriteAttributeDirectly(dbf, record, field, const_cast<char*>(data.constData())) != 0;
        } else if (DBFGetFieldInfo(dbf, field, nullptr, nullptr, nullptr) == FTInteger) {
            scritto &= DBFWriteIntegerAttribute(dbf, record, field, valore.toInt()) != 0;
        } else if (DBFGetFieldInfo(dbf, field, nullptr, nullptr, nullptr) == FTDouble) {
            scritto &= DBFWriteDoubleAttribute(dbf, record, field, valore.toDouble()) != 0;
        } else {
            scritto &= DBFWriteStringAttribute(dbf, record, field, ToCp1252(valore.toString()).constData()) != 0;
        }
    }
    // Results are gathered with &=, so one failed write does not stop the others and is raised
    // once here.
    if (!scritto)
        throw std::runtime_error("Scrittura del record non riuscita");
}
