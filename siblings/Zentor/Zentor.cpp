// Stand-in for the spreadsheet library: runs the SELECT it is given on the
// database it is given and writes its rows as a workbook, a heading row of
// field names and one row per record. Numbers and dates are written as
// numbers, everything else as text cells, so a text that looks like a
// formula ("=...", "+...", "-...", "@...") stays text. The workbook is
// written in the Office Open XML format whatever extension the name
// carries (libxlsxwriter writes no other); a template workbook cannot be
// merged and is refused.

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVariant>
#include <cstdio>
#include <xlsxwriter.h>

#include "SiblingAbi.h"
#include "SiblingCompany.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

QString ZentorText(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

void ZentorCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QVariant& value, lxw_format* date,
    lxw_format* dateTime)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: worksheet_write_number(sheet, row, column, value.toDouble(), nullptr); return;
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
        worksheet_write_datetime(sheet, row, column, &when, date);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        lxw_datetime when{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
            t.time().second() + t.time().msec() / 1000.0};
        worksheet_write_datetime(sheet, row, column, &when, dateTime);
        return;
    }
    case QMetaType::QByteArray: worksheet_write_string(sheet, row, column, "(BLOB)", nullptr); return;
    default: worksheet_write_string(sheet, row, column, value.toString().toUtf8().constData(), nullptr); return;
    }
}

int32_t ZentorExport(const char* sql, const char* databaseFile, const char* folder, const char* fileName,
    const char* templateFile)
{
    try {
        if (!sql || !databaseFile || !fileName)
            return -1;
        if (templateFile && *templateFile) {
            std::fprintf(stderr, "Zentor: unione con un modello non disponibile\n");
            return -2;
        }
        Database database;
        SiblingConnect(database, ZentorText(databaseFile));
        Transaction reading(&database);
        reading.SetParams({"isc_tpb_read", "isc_tpb_concurrency", "isc_tpb_nowait"});
        Query query(&database, &reading);
        query.SetParamCheck(false);
        query.SetSQL(ZentorText(sql).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        query.Open();

        const QString path = QDir(ZentorText(folder)).filePath(ZentorText(fileName));
        // Rows go to the file as they come: memory does not grow with them.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!workbook)
            return -3;
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format* date = workbook_add_format(workbook);
        format_set_num_format(date, "dd/mm/yyyy");
        lxw_format* dateTime = workbook_add_format(workbook);
        format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
        for (int i = 0; i < query.FieldCount(); ++i)
            worksheet_write_string(sheet, 0, lxw_col_t(i), query.Fields(i).FieldName().toUtf8().constData(), nullptr);
        lxw_row_t row = 1;
        for (; !query.Eof(); query.Next(), ++row) {
            for (int i = 0; i < query.FieldCount(); ++i)
                ZentorCell(sheet, row, lxw_col_t(i), query.Fields(i).Value(), date, dateTime);
        }
        query.Close();
        reading.Commit();
        return workbook_close(workbook) == LXW_NO_ERROR ? 0 : -3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Zentor: %s\n", error.what());
        return -1;
    }
}

} // namespace

SIBLING_EXPORT int32_t ExportXlsAnsi(
    const char* sql, const char* databaseFile, const char* folder, const char* fileName, const char* templateFile)
{
    return ZentorExport(sql, databaseFile, folder, fileName, templateFile);
}

SIBLING_EXPORT int32_t ExportXlsXAnsi(
    const char* sql, const char* databaseFile, const char* folder, const char* fileName, const char* templateFile)
{
    return ZentorExport(sql, databaseFile, folder, fileName, templateFile);
}
