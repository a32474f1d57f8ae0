/*
 * Collects variables and fields declared by name, lays them out as a list and delivers the pages
 * to a PDF file, a printer or a preview window. PrintStart notes the destination, and the first
 * call of the print loop fixes the columns. Lines are held back until enough are measured or
 * PrintEnd comes; Flush then builds the layout, opens the spool and writer and replays them.
 * Declarations are overwritten in place, so each print call uses the values that stand at that
 * moment. For a preview the spool stays after PrintEnd, for PreviewDisplay to show and
 * PreviewDeleteFiles to drop.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "platform/report/GenericLayout.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/TableReport.h"
#include "platform/ui/Dialogs.h"

namespace report {

namespace {

// A name's prefix gives its role. Variables under the first go into the page heading instead of
// the header blocks; fields under the other two carry sums, so the partial total of a field
// Importo is declared as Somme.Parziali.Importo.
const QString kCostanti = QStringLiteral("Costanti.");
const QString kParziali = QStringLiteral("Somme.Parziali.");
const QString kTotali = QStringLiteral("Somme.Totali.");

// The type is one of the Motore codes. FieldValue returns one with an empty name to say that
// nothing was found.
struct EngineValue {
    QString name;
    QString text;
    int type = 0;
};

void EngineSet(std::vector<EngineValue>& list, const QString& name, const QString& text, int type)
{
    for (EngineValue& value : list)
        if (value.name == name) {
            // Redeclaring a name replaces its text but keeps its place, so the column order is
            // that of the first declarations however often the values change from row to row.
            value.text = text;
            value.type = type;
            return;
        }
    list.push_back({name, text, type});
}

// A date declared as "yyyymmdd" is shown the way the module writes dates.
QString EngineShown(const EngineValue& value)
{
    // "20240315" becomes "15/03/2024". A date text of any other length, such as an empty one, is
    // shown unchanged.
    if (value.type == Motore::TipoData && value.text.size() == 8)
        return value.text.mid(6, 2) + u'/' + value.text.mid(4, 2) + u'/' + value.text.left(4);
    return value.text;
}

// The calls answer 0 when accepted and a negative Motore code when refused or cancelled. Options
// this engine has no use for are accepted and ignored.
class PdfReportEngine final : public ReportEngine {
public:
    int DefineVariable(const QString& name, const QString& contents, int type) override
    {
        EngineSet(variables_, name, contents, type);
        return 0;
    }
    int DefineField(const QString& name, const QString& contents, int type) override
    {
        EngineSet(fields_, name, contents, type);
        return 0;
    }
    void DefineDecimals(const QString& name, int decimals) override { decimals_[name] = decimals; }
    int PrintStart(int projectKind, const QString& project, int option) override
    {
        // The project file only has to exist: its name without the last suffix becomes the title,
        // and its content is not read here. A refusal comes before any member is changed.
        if (!QFileInfo(project).isFile())
            return Motore::Rifiutato;
        // PrintEnd prints without asking for a printer, so a missing default one is refused before
        // the loop starts.
        if (option == Motore::StampaStampante && QPrinterInfo::defaultPrinter().isNull())
            return Motore::Rifiutato;
        label_ = projectKind == Motore::ProgettoEtichetta;
        project_ = project;
        option_ = option;
        title_ = QFileInfo(project).completeBaseName();
        return 0;
    }
    int PreviewSetTempPath(const QString& folder) override
    {
        // Used when Flush creates the spool, so a folder set after that has no effect on the
        // current print.
        tempFolder_ = folder;
        return 0;
    }
    int PrintSetOption(int, int) override { return 0; }
    int PrintOptionsDialog(quintptr, const QString& title) override
    {
        // Shows no dialog; it only replaces the title that PrintStart took from the file name, and
        // so has to be called after it.
        title_ = title;
        return 0;
    }
    int PrintSetOptionString(int, const QString&) override { return 0; }
    int SetExportParameter(int, const QString&, const QString& key, const QString& value) override
    {
        if (key == QStringLiteral("Export.Path"))
            exportFolder_ = value;
        else if (key == QStringLiteral("Export.File"))
            exportFile_ = value;
        else if (key == QStringLiteral("Export.ShowResult"))
            showResult_ = value == QStringLiteral("1");
        return 0;
    }

    int Print() override
    {
        Start();
        // A new header closes the group before it. The sums are read from the fields as they stand
        // now, so the caller must not redeclare the partial sums before this call.
        if (rowsInGroup_ > 0)
            TotalLine(kParziali, QStringLiteral("Totale parziale"));
        rowsInGroup_ = 0;
        Line block{Line::Block, {}, {}, {}};
        for (const EngineValue& value : variables_)
            if (!value.name.startsWith(kCostanti))
                block.pairs.emplace_back(value.name, GenericValue(Column(value), EngineShown(value)));
        // A label is added even without variables, because Write still gives it a blank line and
        // it keeps its place.
        if (!block.pairs.empty() || label_)
            Add(std::move(block));
        return 0;
    }
    int PrintFields() override
    {
        Start();
        QStringList values;
        // The text is formatted and copied now, since the caller overwrites the fields for the
        // next row while this line may still be waiting in pending_.
        for (const GenericColumn& column : builder_->Columns())
            values << GenericValue(column, EngineShown(FieldValue(column.name)));
        Add({Line::Row, values, {}, {}});
        ++rowsInGroup_;
        // The driver's progress window can be cancelled only while events flow.
        if (++rowsPrinted_ % 200 == 0)
            QCoreApplication::processEvents();
        return 0;
    }
    int PrintFieldsEnd() override
    {
        Start();
        if (rowsInGroup_ > 0)
            TotalLine(kParziali, QStringLiteral("Totale parziale"));
        // Cleared so that a later Print does not write this group's partial total again.
        rowsInGroup_ = 0;
        TotalLine(kTotali, QStringLiteral("Totale"));
        return 0;
    }
    int PrintEnd(int) override
    {
        // Without a builder no print call was made, so there are no pages to deliver.
        if (!builder_)
            return 0;
        // Short reports are still waiting in pending_ at this point; for longer ones this does
        // nothing.
        Flush();
        writer_->Finish();
        // Both go before the next print: a writer left over would take its lines directly, and a
        // builder left over would make Start keep the old columns.
        writer_.reset();
        builder_.reset();
        if (option_ == Motore::StampaExport && !exportFile_.isEmpty()) {
            // A relative file name goes under the export folder; an absolute one is used as it is.
            const QString path = QDir(exportFolder_).filePath(exportFile_);
            if (!WritePdf(*spool_, path, title_))
                return Motore::Rifiutato;
            if (showResult_)
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        } else if (option_ == Motore::StampaStampante) {
            QPrinter printer;
            if (!PrintPages(*spool_, printer)) {
                spool_.reset();
                return Motore::Rifiutato;
            }
        }
        if (option_ != Motore::StampaAnteprima)
            spool_.reset();
        return 0;
    }
    int PreviewDisplay(const QString&, const QString&, quintptr) override
    {
        // The spool exists only from the first Flush on, and after PrintEnd only a preview is
        // meant to keep it.
        if (!spool_)
            return Motore::Rifiutato;
        ReportPreview preview(*spool_, title_);
        Dialogs().ExecModal(preview);
        return 0;
    }
    int PreviewDeleteFiles(const QString&, const QString&) override
    {
        spool_.reset();
        return 0;
    }
    int SelectFileDialog(quintptr, const QString& title, int, QString& file) override
    {
        const QString chosen = QFileDialog::getSaveFileName(nullptr, title, file);
        // An empty result means the user cancelled; file then keeps the caller's value.
        if (chosen.isEmpty())
            return Motore::Annullato;
        file = chosen;
        return 0;
    }
    int DefineLayout(quintptr, const QString& title, int, const QString& project) override
    {
        // What a project of this engine can print: every name declared.
        QDialog designer;
        designer.setObjectName(QStringLiteral("ReportDesigner"));
        designer.setWindowTitle(title + QStringLiteral(" - ") + project);
        auto* layout = new QVBoxLayout(&designer);
        layout->addWidget(new QLabel(QStringLiteral("Variabili e campi disponibili nel report:"), &designer));
        auto* names = new QListWidget(&designer);
        for (const auto* list : {&variables_, &fields_})
            for (const EngineValue& value : *list)
                names->addItem(value.name);
        layout->addWidget(names);
        return Dialogs().ExecModal(designer) == QDialog::Accepted ? 0 : Motore::Annullato;
    }

private:
    // What the list holds until its columns are laid out: a header's
    // fields, a row or a total line.
    struct Line {
        // The kind decides which members count: Block uses pairs, Row uses values, Total uses
        // values and caption.
        enum Kind { Block, Row, Total } kind;
        QStringList values;
        QString caption;
        std::vector<std::pair<QString, QString>> pairs;
    };

    // Numbers depend on the declared decimals: 0 gives a whole number, 3 an amount with three
    // decimals, and no declaration an amount with two. A type that is neither date nor number is
    // text.
    GenericColumn Column(const EngineValue& value) const
    {
        if (value.type == Motore::TipoData)
            return {value.name, ValueKind::Date};
        if (value.type != Motore::TipoNumero)
            return {value.name, ValueKind::Text};
        const auto declared = decimals_.find(value.name);
        if (declared != decimals_.end() && declared->second == 0)
            return {value.name, ValueKind::Whole};
        return {value.name, ValueKind::Amount, declared != decimals_.end() ? declared->second : 2};
    }
    // The columns are the fields declared when the print loop starts.
    void Start()
    {
        // Each call of the print loop comes through here, but only the first one of a print sets
        // the columns. Sum fields get none; TotalLine finds them by name, so they may also be
        // declared later.
        if (builder_)
            return;
        std::vector<GenericColumn> columns;
        for (const EngineValue& value : fields_)
            if (!value.name.startsWith(QStringLiteral("Somme.")))
                columns.push_back(Column(value));
        builder_ = std::make_unique<GenericLayoutBuilder>(columns);
    }
    // The first rows are held back to measure the columns on them; the
    // rest go straight onto the pages.
    void Add(Line line)
    {
        if (writer_) {
            Write(line);
            return;
        }
        // Header blocks run across the heading's width and not in the columns, so they must not
        // influence the column widths.
        if (line.kind != Line::Block)
            builder_->Measure(line.values);
        // Stored before the limit is tested, so that Flush writes this line too, in its turn.
        pending_.push_back(std::move(line));
        if (builder_->Measured() >= kMeasuredRows)
            Flush();
    }
    void Flush()
    {
        if (writer_)
            return;
        // Only the constants a person reads go into the heading; numbers,
        // dates and flags steer the print.
        QStringList headings;
        for (const EngineValue& value : variables_)
            if (value.name.startsWith(kCostanti) && value.type == Motore::TipoTesto && IsReadableText(value.text))
                headings << value.text.simplified();
        if (headings.isEmpty())
            headings << title_;
        // The widths are final from here on; a wider value in a later row no longer changes them.
        const TableLayout layout = builder_->Build(headings);
        blockWidth_ = layout.headingArea.width() - 2 * kCellPadding;
        blockPoints_ = layout.fontPoints;
        // Replaces a spool still kept from an earlier preview, and has to exist before the writer
        // that is built on it.
        spool_ = std::make_unique<PageSpool>(layout.page, tempFolder_);
        writer_ = std::make_unique<TableWriter>(layout, *spool_);
        for (const Line& line : pending_)
            Write(line);
        pending_.clear();
    }
    void Write(const Line& line)
    {
        switch (line.kind) {
        case Line::Block: {
            QStringList lines = LabelledLines(line.pairs, blockWidth_, blockPoints_);
            // The blank line separates one label from the next.
            if (label_)
                lines << QString();
            writer_->Block(lines);
            break;
        }
        case Line::Row: writer_->Row(line.values); break;
        case Line::Total: writer_->Total(line.caption, line.values); break;
        }
    }
    EngineValue FieldValue(const QString& name) const
    {
        for (const EngineValue& value : fields_)
            if (value.name == name)
                return value;
        return {};
    }
    // A line with the sums of the given kind under the columns totalled.
    void TotalLine(const QString& prefix, const QString& caption)
    {
        QStringList values;
        bool any = false;
        // Nothing is added up here: the caller declares the sums. A column shows one only if it is
        // totalled and its sum was declared, formatted like the column's own values; without any
        // such column no line is added.
        for (const GenericColumn& column : builder_->Columns()) {
            const EngineValue sum = FieldValue(prefix + column.name);
            const bool shown = Totalled(column) && !sum.name.isEmpty();
            any = any || shown;
            values << (shown ? GenericValue(column, sum.text) : QString());
        }
        if (any)
            Add({Line::Total, values, caption, {}});
    }

    // Weighs accuracy against memory: more rows give better widths, but all of them wait in
    // pending_ until then.
    static constexpr qint64 kMeasuredRows = 1000;

    std::vector<EngineValue> variables_, fields_;
    std::map<QString, int> decimals_;
    QString project_, title_, tempFolder_, exportFolder_, exportFile_;
    int option_ = 0;
    bool label_ = false;
    bool showResult_ = false;
    // Rows since the last header; above zero means a partial total is still due.
    int rowsInGroup_ = 0;
    qint64 rowsPrinted_ = 0;
    std::unique_ptr<GenericLayoutBuilder> builder_;
    std::vector<Line> pending_;
    // Unlike the heading area it comes from, this width already has the cell padding of both sides
    // taken off.
    int blockWidth_ = 0;
    double blockPoints_ = kGenericPoints;
    // Declared before writer_ because members are destroyed in reverse order, so the writer goes
    // before the spool it refers to.
    std::unique_ptr<PageSpool> spool_;
    std::unique_ptr<TableWriter> writer_;
};

} // namespace

std::unique_ptr<ReportEngine> CreatePdfReportEngine()
{
    return std::make_unique<PdfReportEngine>();
}

} // namespace report
