// Stand-in for the print library: renders the report model files and the
// grid prints of the module with the module's report renderer, and shows
// them in its preview window, prints them or writes them to PDF.

#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <dlfcn.h>

#include "SiblingAbi.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/report/GridPrint.h"
#include "platform/report/ModelReport.h"
#include "platform/report/ReportPreview.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

// The folder the library was loaded from: the host program's folder. Asked
// at every call: the library is unloaded after each (it exports nothing that
// would keep it loaded), so a call from another program folder finds its own.
QString ZideFolder()
{
    Dl_info info{};
    // dladdr looks up which loaded module holds the address of this very function, so the answer
    // is the library's own file rather than the executable's. If the lookup fails the folder is
    // empty.
    if (!dladdr(reinterpret_cast<void*>(&ZideFolder), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + '/';
}

void ZideError(const QString& text)
{
    Dialogs().ShowMessage(MessageKind::Error, text, QStringLiteral("Zide"));
}

void ZidePreview(const report::PageSpool& spool, const QString& title)
{
    report::ReportPreview preview(spool, title);
    preview.exec();
}

// Prints on the default printer without asking the user. Both failures are shown here, so the
// caller only has to turn false into its 0.
bool ZidePrint(const report::PageSpool& spool)
{
    if (QPrinterInfo::defaultPrinter().isNull()) {
        ZideError(QStringLiteral("Nessuna stampante disponibile"));
        return false;
    }
    QPrinter printer;
    if (!report::PrintPages(spool, printer)) {
        ZideError(QStringLiteral("Impossibile stampare su ") + printer.printerName());
        return false;
    }
    return true;
}

// The rows of the print's statement, read from the user's company database
// in a read-only transaction: the request cannot change any data.
class ZideRows final : public report::ReportRowSource {
public:
    // Connects to the database but does not run the statement; the first Next does that. A failure
    // here or there reaches the handler in ShowZide11UniFormD, which shows its text.
    ZideRows(int user, const QString& sql) : hub_(0)
    {
        hub_.SetUserPerNum(user);
        const QString archive = hub_.CaricaParametro(QStringLiteral("Archivio"));
        if (archive.isEmpty())
            throw std::runtime_error(("no company database for user " + QString::number(user)).toStdString());
        database_.SetDatabaseName(archive);
        database_.Open();
        transaction_.SetParams({"read", "read_committed", "rec_version", "nowait"});
        query_.SetParamCheck(false);
        query_.SetSQL(sql);
    }
    bool Next() override
    {
        // The first call opens the query, which already stands on the first row, so it must not
        // advance. Later calls move on. A statement without rows answers false at once.
        if (!query_.Active()) {
            query_.Open();
            return !query_.Eof();
        }
        return query_.Next() && !query_.Eof();
    }
    QString Value(const QString& field) override
    {
        // A column the layout names but the statement does not return prints as empty text instead
        // of stopping the report.
        const Field* column = query_.FindField(field);
        return column ? column->AsString() : QString();
    }

private:
    TTabXForm hub_;
    Database database_;
    // The transaction takes the address of the database, and the query the addresses of both.
    // Members are built in order of declaration and destroyed in reverse, so this order keeps the
    // connection alive until its users are gone.
    Transaction transaction_{&database_};
    Query query_{&database_, &transaction_};
};

// A text the caller answers into a buffer (snprintf-like).
template <typename Answer>
QString ZideText(Answer answer)
{
    QByteArray buffer(256, '\0');
    int32_t length = answer(buffer.data(), int32_t(buffer.size()));
    // The answer is the full length without the terminator, even when the text was cut. For 300
    // bytes the first call returns 300, the buffer grows to 301 and the caller is asked again.
    // Exactly 256 also needs the second call, to make room for the terminator.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = answer(buffer.data(), int32_t(buffer.size()));
    }
    // A negative answer becomes an empty text, and a second answer longer than the first cannot
    // read past the buffer.
    return QString::fromUtf8(buffer.constData(), std::clamp<int32_t>(length, 0, int32_t(buffer.size()) - 1));
}

// The rows of the caller's data set, read through its functions.
class ZideDataSetRows final : public report::ReportRowSource {
public:
    // The names are asked for once and kept in upper case, in field order, so a position in names_
    // is also the field number that Value passes back to the caller's functions.
    explicit ZideDataSetRows(const SiblingDataSet& dataSet) : dataSet_(dataSet)
    {
        for (int32_t field = 0; field < dataSet.fieldCount; ++field)
            names_ << ZideText([&](char* buffer, int32_t size) {
                return dataSet.fieldName(dataSet.context, field, buffer, size);
            }).toUpper();
    }
    const QStringList& Names() const { return names_; }
    bool Next() override
    {
        // The first call goes to first and the later ones to next. started_ is never reset, so the
        // object serves a single pass over the data set.
        const bool row = started_ ? dataSet_.next(dataSet_.context) : dataSet_.first(dataSet_.context);
        started_ = true;
        return row;
    }
    QString Value(const QString& field) override
    {
        const int32_t index = int32_t(names_.indexOf(field.toUpper()));
        if (index < 0)
            return {};
        return ZideText([&](char* buffer, int32_t size) {
            return dataSet_.fieldText(dataSet_.context, index, buffer, size);
        });
    }

private:
    // Only a reference is kept: the caller's data set and its context must outlive this object.
    const SiblingDataSet& dataSet_;
    QStringList names_;
    bool started_ = false;
};

// Every field side by side across a portrait page, under the title.
report::TableLayout ZideLayoutOfFields(const QStringList& fields, const QString& title)
{
    report::TableLayout layout;
    layout.headingArea = QRect(740, 770, 19490, 1040);
    layout.headings = {title};
    layout.pageNumbers = true;
    layout.pageNumberArea = QRect(12530, 28250, 7650, 600);
    // The width is shared equally and rounded down: six fields get 3250 each, seven get 2785.
    // Without the test an empty field list would divide by zero.
    const int width = fields.isEmpty() ? 0 : 19500 / int(fields.size());
    for (const QString& field : fields)
        layout.columns.push_back({field, field, width, 0, 1, true});
    return layout;
}

// Takes the title and the optional project name from the caller's session and the rows from its
// data set, then lays them out and previews them. Returns 1 after the preview, and 0 for missing
// arguments or an exception, whose text is shown.
int32_t ZideShowDataSet(const SiblingDataSet* dataSet, const SiblingHub* const* hub)
{
    try {
        if (!dataSet || !hub || !*hub)
            return 0;
        ApplyModuleFormats();
        const SiblingHub& session = **hub;
        auto value = [&session](const char* name) {
            return ZideText([&](char* buffer, int32_t size) { return session.getV(session.context, name, buffer, size); });
        };
        const QString title = value("TitoloStampa");
        const QString project = value("NomeReport");
        ZideDataSetRows rows(*dataSet);
        report::TableLayout layout;
        QFile file(project);
        // A project that is not named or cannot be opened is not an error here: the print falls
        // back to one column for each field of the data set.
        if (!project.isEmpty() && file.open(QIODevice::ReadOnly))
            layout = report::GridLayoutFromProject(file.readAll());
        else
            layout = ZideLayoutOfFields(rows.Names(), title);
        // The file is still open at this point only if the project supplied the layout, so isOpen
        // also tells whether there is a project folder to hand to the spool.
        report::PageSpool spool(layout.page, file.isOpen() ? QFileInfo(project).absolutePath() : QString());
        report::RenderTable(layout, rows, spool);
        ZidePreview(spool, title.isEmpty() ? QStringLiteral("Stampa") : title);
        return 1;
    } catch (const std::exception& error) {
        ZideError(QString::fromUtf8(error.what()));
        return 0;
    }
}

void ZideShowProject(const QByteArray& project, const QString& path)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("ZideProgetto"));
    dialog.setWindowTitle(QStringLiteral("Progetto di stampa - ") + path);
    dialog.resize(700, 600);
    // Latin-1 gives every byte a character, so the project is shown whatever its encoding. The
    // dialog owns the text box and deletes it when it goes out of scope.
    auto* text = new QPlainTextEdit(QString::fromLatin1(project), &dialog);
    text->setReadOnly(true);
    (new QVBoxLayout(&dialog))->addWidget(text);
    dialog.exec();
}

} // namespace

// Renders the whole model into the spool first, and only then looks at the action the model asks
// for: export, print, mail or, for anything else, preview. Returns 1 when the action was carried
// out, 0 when it was refused or failed, with a message unless path is null.
SIBLING_EXPORT int32_t ShowZide11XMLFormD(const char* path)
{
    try {
        if (!path)
            return 0;
        ApplyModuleFormats(); // numbers and dates written as the module writes them
        const QString file = QFile::decodeName(path);
        QFile xml(file);
        // Thrown so that the handler at the end of the function shows it like any other failure.
        if (!xml.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + std::string(path));
        report::PageSpool spool(QSize(21000, 29690), QFileInfo(file).absolutePath());
        const report::ModelReportFile model = report::RenderModelXml(xml, spool);
        const QString title = model.title.isEmpty() ? QStringLiteral("Stampa") : model.title;
        if (model.action == QStringLiteral("Export")) {
            // PDF is the only export format, and it needs a file name. Other requests are refused
            // with a message before anything is written.
            if (model.fileType != QStringLiteral("PDF") || model.fileName.isEmpty()) {
                ZideError(QStringLiteral("Esportazione non disponibile nel formato ") + model.fileType);
                return 0;
            }
            if (!report::WritePdf(spool, model.fileName, title)) {
                ZideError(QStringLiteral("Impossibile scrivere il file ") + model.fileName);
                return 0;
            }
            if (model.showAtOnce)
                QDesktopServices::openUrl(QUrl::fromLocalFile(model.fileName));
            return 1;
        }
        if (model.action == QStringLiteral("Stampa"))
            return ZidePrint(spool) ? 1 : 0;
        if (model.action == QStringLiteral("InvioMail")) {
            ZideError(QStringLiteral("Invio per posta elettronica non disponibile"));
            return 0;
        }
        ZidePreview(spool, title);
        return 1;
    } catch (const std::exception& error) {
        ZideError(QString::fromUtf8(error.what()));
        return 0;
    }
}

SIBLING_EXPORT int32_t ShowZide11FormD(int32_t, const SiblingDataSet* dataSet, const SiblingHub* const* hub)
{
    return ZideShowDataSet(dataSet, hub);
}

SIBLING_EXPORT int32_t ShowZide11MemFormD(int32_t, const SiblingDataSet* dataSet, const SiblingHub* const* hub)
{
    return ZideShowDataSet(dataSet, hub);
}

// Unlike ZideShowDataSet, this print cannot do without its project file: if it does not open, the
// user sees an error and the call answers 0.
SIBLING_EXPORT int32_t ShowZide11UniFormD(int32_t user, int32_t, const char* request)
{
    try {
        if (!request)
            return 0;
        ApplyModuleFormats();
        const report::GridPrintRequest print = report::ReadGridPrintRequest(QString::fromUtf8(request));
        QFile file(print.project);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + print.project.toStdString());
        const QByteArray project = file.readAll();
        // A design request only shows the project's text; the statement is not run and no database
        // is opened.
        if (print.design) {
            ZideShowProject(project, print.project);
            return 1;
        }
        const report::TableLayout layout = report::GridLayoutFromProject(project);
        // Set before ZideRows is built, because its constructor already reads the user's
        // parameters and opens the company database.
        SetProgramFolder(ZideFolder());
        ZideRows rows(user, print.sql);
        report::PageSpool spool(layout.page, QFileInfo(print.project).absolutePath());
        report::RenderTable(layout, rows, spool);
        ZidePreview(spool, print.title);
        return 1;
    } catch (const std::exception& error) {
        ZideError(QString::fromUtf8(error.what()));
        return 0;
    }
}
