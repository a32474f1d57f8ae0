/*
 * Turns a report model's XML into spooled pages by walking the same bytes twice with one reader
 * object. The first walk collects parameters, headings and definitions and measures the formatted
 * values. StartWriter then settles the layout, from a designed project or from those measured
 * widths, and the second walk writes header blocks, rows and totals. The flag render_ tells the
 * shared reading methods which walk they are in. Values are matched to their definitions by
 * position, so the definitions have to come before the data in the file.
 */
#include "platform/report/ModelReport.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/format/Formats.h"
#include "platform/report/GenericLayout.h"
#include "platform/report/GridPrint.h"
#include "platform/report/TableReport.h"

namespace report {

namespace {

// One definition of a header variable or a row field. The type keeps the file's own word, such as
// ftFloat, and stays empty when the element is absent, which ModelColumn treats as text.
struct ModelField {
    QString name;
    QString type;
};

// The module writes numbers with the decimal comma and no grouping.
double ModelNumber(const QString& text)
{
    QString plain = text;
    plain.replace(u',', u'.');
    return plain.toDouble();
}

// Decides how a value is formatted and whether it is summed: only ftFloat gives an Amount, and
// ReadData sums no other kind. A type not listed here falls through to text.
GenericColumn ModelColumn(const ModelField& field)
{
    if (field.type == QStringLiteral("ftFloat"))
        return {field.name, ValueKind::Amount, 2};
    if (field.type == QStringLiteral("ftInteger"))
        return {field.name, ValueKind::Whole};
    if (field.type == QStringLiteral("ftDate") || field.type == QStringLiteral("ftDateTime"))
        return {field.name, ValueKind::Date};
    return {field.name, ValueKind::Text};
}

// The file is read twice: once for the parameters, the definitions and the
// widths of the values, once to lay the pages out.
class ModelReader {
public:
    ModelReader(const QByteArray& bytes, PageSpool& spool) : bytes_(bytes), spool_(spool) { }

    ModelReportFile Read()
    {
        // The first walk has to be complete before StartWriter, which needs the measured widths,
        // the headings and the title. The second walk in turn needs the writer, captions_ and
        // designed_ that StartWriter fills.
        Walk();
        render_ = true;
        StartWriter();
        Walk();
        writer_->Finish();
        return file_;
    }

private:
    void Walk()
    {
        // A new reader starts again at the first byte. It lives on the stack, so xml_ is valid
        // only while Walk runs, and the Read methods that use it are reached only from here.
        QXmlStreamReader xml(bytes_);
        xml_ = &xml;
        if (!xml.readNextStartElement() || xml.name() != QStringLiteral("RaduveZIZ"))
            throw std::runtime_error("not a report model file");
        // Dati is tested before render_ because it is the one element both walks read. Skipping
        // the others in the second walk keeps headings_, fields_ and variables_ from being filled
        // twice.
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            if (name == QStringLiteral("Dati"))
                ReadData();
            else if (render_)
                xml.skipCurrentElement();
            else if (name == QStringLiteral("Parametri"))
                ReadParameters();
            else if (name == QStringLiteral("Azione"))
                file_.action = xml.readElementText();
            else if (name == QStringLiteral("Costanti"))
                ReadConstants();
            else if (name == QStringLiteral("DefinizioneDati"))
                ReadDefinitions();
            else
                xml.skipCurrentElement();
        }
        // readNextStartElement returns false at an error just as at an element's end, so the loops
        // stop quietly on broken XML and the error shows only here. In the first walk this throws
        // before anything has reached the spool.
        if (xml.hasError())
            throw std::runtime_error("report model file: " + xml.errorString().toStdString());
    }
    void ReadParameters()
    {
        while (xml_->readNextStartElement()) {
            const QString name = xml_->name().toString();
            if (name == QStringLiteral("TitoloStampa"))
                file_.title = xml_->readElementText();
            else if (name == QStringLiteral("Report"))
                file_.report = xml_->readElementText();
            else if (name == QStringLiteral("File")) {
                // Every child is read as plain text, known or not. A child with elements of its
                // own makes readElementText raise a reader error, which Walk reports.
                while (xml_->readNextStartElement()) {
                    const QString part = xml_->name().toString();
                    const QString value = xml_->readElementText();
                    if (part == QStringLiteral("Tipo"))
                        file_.fileType = value;
                    else if (part == QStringLiteral("Nome"))
                        file_.fileName = value;
                    else if (part == QStringLiteral("MostraSubito"))
                        file_.showAtOnce = value == QStringLiteral("1");
                }
            } else
                xml_->skipCurrentElement();
        }
    }
    // Only the constants a person reads go into the heading; numbers, dates
    // and flags steer the print.
    void ReadConstants()
    {
        // Type and value are both collected before the constant is judged, so their order in the
        // file does not matter. simplified() turns line breaks and runs of blanks into single
        // spaces.
        while (xml_->readNextStartElement()) {
            QString type, value;
            while (xml_->readNextStartElement()) {
                const QString part = xml_->name().toString();
                const QString text = xml_->readElementText();
                if (part == QStringLiteral("Tipo"))
                    type = text;
                else if (part == QStringLiteral("Valore"))
                    value = text;
            }
            if ((type == QStringLiteral("ftString") || type == QStringLiteral("ftBlob")) && IsReadableText(value))
                headings_ << value.simplified();
        }
    }
    void ReadDefinitions()
    {
        while (xml_->readNextStartElement()) {
            // Campi fills the row fields; an element of any other name fills the header variables.
            // The order of the lists matters, since ReadData and ReadHeader look definitions up by
            // index.
            std::vector<ModelField>& list = xml_->name() == QStringLiteral("Campi") ? fields_ : variables_;
            while (xml_->readNextStartElement()) {
                ModelField field;
                while (xml_->readNextStartElement()) {
                    const QString part = xml_->name().toString();
                    const QString text = xml_->readElementText();
                    if (part == QStringLiteral("Nome"))
                        field.name = text;
                    else if (part == QStringLiteral("Tipo"))
                        field.type = text;
                }
                list.push_back(field);
            }
        }
    }
    GenericLayoutBuilder& Builder()
    {
        // Made on first use, and the columns are fixed from then on: a field defined later would
        // get none. ReadData calls this at its start, which is why it may use builder_ directly
        // afterwards.
        if (!builder_) {
            std::vector<GenericColumn> columns;
            for (const ModelField& field : fields_)
                columns.push_back(ModelColumn(field));
            builder_ = std::make_unique<GenericLayoutBuilder>(columns);
        }
        return *builder_;
    }
    // The report's own project, when it is there and holds a table: its
    // columns pick the fields the list shows, by name, with their widths.
    std::optional<TableLayout> DesignedLayout(const QStringList& headings)
    {
        QFile project(file_.report);
        if (file_.report.isEmpty() || !project.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray text = project.readAll();
        TableLayout layout = GridLayoutFromProject(text);
        layout.headings = headings;
        // A header's variables may be given the captions a person reads.
        const auto root = ReadProject(text);
        if (const ProjectSection* captions = root->Child(QStringLiteral("[Variables]")))
            for (const auto& [name, caption] : captions->keys)
                captions_[name] = GridUnquote(caption);
        for (ReportColumn& column : layout.columns) {
            // A designed report's one-line column shows its whole value,
            // smaller if need be: only the grid print cuts at the border.
            column.cut = false;
            // Links each designed column to a model field by exact name. With fields A, B, C and
            // columns C, X, A, designed_ becomes 2, -1, 0.
            const auto field = std::find_if(fields_.begin(), fields_.end(), [&](const ModelField& f) { return f.name == column.field; });
            designed_.push_back(field == fields_.end() ? -1 : int(field - fields_.begin()));
        }
        return layout;
    }
    // Values in the order of the model's fields, as the list's columns show them.
    QStringList Shown(const QStringList& values) const
    {
        // An empty designed_ means the generic layout, whose columns already are the model's
        // fields. Otherwise values a, b, c under designed_ 2, -1, 0 become c, empty, a; a row too
        // short for its index also gives an empty cell.
        if (designed_.empty())
            return values;
        QStringList shown;
        for (int field : designed_)
            shown << (field >= 0 && field < values.size() ? values[field] : QString());
        return shown;
    }
    void StartWriter()
    {
        QStringList headings = headings_;
        // The title follows the constants. "Stampa" stands in only when there is neither title nor
        // constant, so the heading is never empty.
        if (!file_.title.isEmpty() || headings.isEmpty())
            headings << (file_.title.isEmpty() ? QStringLiteral("Stampa") : file_.title);
        const std::optional<TableLayout> designed = DesignedLayout(headings);
        const TableLayout layout = designed ? *designed : Builder().Build(headings);
        spool_.SetPageSize(layout.page);
        // The full width of the heading area, cell padding included; ReadHeader takes the padding
        // off.
        blockWidth_ = layout.headingArea.width();
        blockPoints_ = layout.fontPoints;
        writer_ = std::make_unique<TableWriter>(layout, spool_);
    }
    void ReadData()
    {
        const std::vector<GenericColumn>& columns = Builder().Columns();
        // Starting from zero here keeps the first walk's sums out of the totals the second walk
        // prints.
        totals_.assign(columns.size(), 0);
        while (xml_->readNextStartElement()) { // Testata
            std::vector<double> partial(columns.size(), 0);
            bool anyRow = false;
            while (xml_->readNextStartElement()) {
                if (xml_->name() == QStringLiteral("Variabili"))
                    ReadHeader();
                else if (xml_->name() == QStringLiteral("Righe")) {
                    while (xml_->readNextStartElement()) { // Riga
                        QStringList values;
                        while (xml_->readNextStartElement()) {
                            const QString text = xml_->readElementText();
                            // The number of values read so far is the column's index; the
                            // element's own name is not looked at. Values beyond the last column
                            // are kept as raw text and never summed.
                            const size_t i = size_t(values.size());
                            if (i < columns.size() && columns[i].kind == ValueKind::Amount) {
                                partial[i] += ModelNumber(text);
                                totals_[i] += ModelNumber(text);
                            }
                            values << (i < columns.size() ? GenericValue(columns[i], text) : text);
                        }
                        // The first walk measures the same formatted text that the second one
                        // writes, so the generic widths fit what is printed. Rows are counted only
                        // when written, otherwise the count would double.
                        if (render_) {
                            writer_->Row(Shown(values));
                            ++file_.rows;
                        } else
                            builder_->Measure(values);
                        anyRow = true;
                    }
                } else
                    xml_->skipCurrentElement();
            }
            // A header without rows gets no partial total line.
            if (anyRow)
                SumLine(partial, QStringLiteral("Totale parziale"));
        }
        SumLine(totals_, QStringLiteral("Totale"));
    }
    void ReadHeader()
    {
        std::vector<std::pair<QString, QString>> pairs;
        while (xml_->readNextStartElement()) {
            const QString name = xml_->name().toString();
            const QString text = xml_->readElementText();
            const size_t i = pairs.size();
            // Variables are matched by position too; one without a definition is shown as text.
            // The label is the designed caption if there is one, else the element's name.
            const GenericColumn column = ModelColumn(i < variables_.size() ? variables_[i] : ModelField{name, {}});
            pairs.emplace_back(captions_.value(name, name), GenericValue(column, text));
        }
        // The elements above must be read in both walks to move the reader on, but blockWidth_,
        // blockPoints_ and writer_ are set only after the first.
        if (!render_)
            return;
        const QStringList lines = LabelledLines(pairs, blockWidth_ - 2 * kCellPadding, blockPoints_);
        if (!lines.isEmpty())
            writer_->Block(lines);
    }
    // Builds a line in the order of the model's fields, empty under the columns not totalled, and
    // drops it when no column is totalled. The first walk measures sums as well, because they can
    // be wider than any row's value: 60 and 60 make 120, a digit more.
    void SumLine(const std::vector<double>& sums, const QString& caption)
    {
        const std::vector<GenericColumn>& columns = Builder().Columns();
        QStringList values;
        bool any = false;
        for (size_t i = 0; i < columns.size(); ++i) {
            const bool totalled = Totalled(columns[i]);
            any = any || totalled;
            values << (totalled ? AmountText(sums[i], columns[i].decimals) : QString());
        }
        if (!any)
            return;
        if (render_)
            writer_->Total(caption, Shown(values));
        else
            builder_->Measure(values);
    }

    QByteArray bytes_;
    QXmlStreamReader* xml_ = nullptr;
    PageSpool& spool_;
    // False while measuring, true while writing; Read switches it once, between the walks.
    bool render_ = false;
    ModelReportFile file_;
    QStringList headings_;
    std::vector<ModelField> variables_, fields_;
    std::vector<double> totals_;
    std::unique_ptr<GenericLayoutBuilder> builder_;
    QHash<QString, QString> captions_; // header variable -> caption, from the designed layout
    std::vector<int> designed_; // per column of a designed layout, its model field (-1 none)
    std::unique_ptr<TableWriter> writer_;
    int blockWidth_ = 0;
    double blockPoints_ = kGenericPoints;
};

} // namespace

// Takes everything from the device's current position into memory, so the device need not be able
// to seek back for the second walk. The action and file name are only returned, not acted on.
ModelReportFile RenderModelXml(QIODevice& xml, PageSpool& spool)
{
    return ModelReader(xml.readAll(), spool).Read();
}

} // namespace report
