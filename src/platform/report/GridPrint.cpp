/*
 * Turns a grid's print project, a text of nested sections, and a source of rows into a PDF table.
 * The project text is first parsed into a tree of ProjectSection nodes, from which a TableLayout
 * takes the page, heading, page number and columns. The rows are then written through a
 * TableWriter into a PageSpool, and the spool becomes the PDF. The print request is read
 * separately into a plain struct and nothing here passes it on to the printing. Malformed input
 * and a failed write raise std::runtime_error.
 */
#include "platform/report/GridPrint.h"

#include <QFileInfo>
#include <cmath>
#include <stdexcept>

#include "platform/format/Cp1252.h"

namespace report {

namespace {

QString GridUnescape(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // The ampersand comes last so that each text is unescaped once: "&amp;lt;" gives "&lt;", where
    // an earlier replacement would turn it into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// Takes the text between the first opening tag and the first closing tag after it. A missing
// element gives the same empty string as an empty one, so callers cannot tell them apart.
QString GridElement(const QString& request, const QString& name)
{
    const QString open = '<' + name + '>';
    const QString close = "</" + name + '>';
    const qsizetype start = request.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype end = request.indexOf(close, start + open.size());
    if (end < 0)
        return {};
    return GridUnescape(request.mid(start + open.size(), end - start - open.size()));
}

// A project length (thousandths of a millimetre) in page units.
int GridUnits(const QString& value) { return int(std::lround(value.toDouble() / 10.0)); }

// Follows the first child of each name down the path and gives null at the first step that is
// missing.
const ProjectSection* GridFind(const ProjectSection& from, const QStringList& path)
{
    const ProjectSection* section = &from;
    for (const QString& name : path) {
        section = section->Child(name);
        if (!section)
            return nullptr;
    }
    return section;
}

// The pointers lead into the project's tree and are valid only while its root lives. A table
// without this part gives an empty list.
std::vector<const ProjectSection*> GridColumns(const ProjectSection& table, const QString& part)
{
    const ProjectSection* columns = GridFind(table, {part, "[Lines]", "[Line]", "[Columns]"});
    return columns ? columns->Children(QStringLiteral("[Column]")) : std::vector<const ProjectSection*>{};
}

} // namespace

// Removes one pair of enclosing quotes and leaves inner ones alone. The length check matters for a
// single quote character, which both starts and ends with a quote and is kept.
QString GridUnquote(QString text)
{
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

GridPrintRequest ReadGridPrintRequest(const QString& request)
{
    // Only the two opening tags are required; other elements may be absent and then read as empty
    // text or false.
    if (!request.contains(QStringLiteral("<DADUdev>")) || !request.contains(QStringLiteral("<NomeReport>")))
        throw std::runtime_error("not a print request");
    GridPrintRequest result;
    result.sql = GridElement(request, QStringLiteral("SQLStampa"));
    result.project = GridElement(request, QStringLiteral("NomeReport"));
    result.title = GridElement(request, QStringLiteral("TitoloStampa"));
    result.preview = GridElement(request, QStringLiteral("AnteprimaDiretta")) == QStringLiteral("1");
    result.design = GridElement(request, QStringLiteral("EditaReportDiretto")) == QStringLiteral("1");
    return result;
}

// The first of duplicate keys wins. The fallback stands in for a missing key only: a key present
// with no value gives an empty string.
QString ProjectSection::Value(const QString& key, const QString& fallback) const
{
    for (const auto& [name, value] : keys)
        if (name == key)
            return value;
    return fallback;
}

const ProjectSection* ProjectSection::Child(const QString& wanted) const
{
    for (const auto& child : children)
        if (child->name == wanted)
            return child.get();
    return nullptr;
}

std::vector<const ProjectSection*> ProjectSection::Children(const QString& wanted) const
{
    std::vector<const ProjectSection*> found;
    for (const auto& child : children)
        if (child->name == wanted)
            found.push_back(child.get());
    return found;
}

// Parses line by line with a stack of open blocks, whose bottom entry is the root, so a stack size
// above one means "inside a block". Blank lines are dropped beforehand, which lets the look-ahead
// find a "{" even when empty lines separate it from its head.
std::unique_ptr<ProjectSection> ReadProject(const QByteArray& text)
{
    auto root = std::make_unique<ProjectSection>();
    QStringList lines;
    for (const QString& line : FromCp1252(text).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    // Inside a block every head belongs to the block. At the top a head
    // followed by "{" belongs to the top-level section above it (an object's
    // tables and lines); any other head starts a new top-level section.
    std::vector<ProjectSection*> open{root.get()};
    ProjectSection* topLevel = root.get();
    ProjectSection* last = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            auto section = std::make_unique<ProjectSection>();
            section->name = line;
            // The raw pointer is taken before the section is moved into its parent; it stays valid
            // because the move hands over ownership without relocating the section.
            last = section.get();
            const bool opensBlock = i + 1 < lines.size() && lines[i + 1] == QStringLiteral("{");
            if (open.size() > 1)
                open.back()->children.push_back(std::move(section));
            else if (opensBlock)
                topLevel->children.push_back(std::move(section));
            else {
                root->children.push_back(std::move(section));
                topLevel = last;
            }
        } else if (line == QStringLiteral("{")) {
            // A brace opens the latest head seen since the previous brace. Clearing the pointer
            // after each brace makes a second "{" without a new head an error.
            if (!last)
                throw std::runtime_error("\"{\" without a section");
            open.push_back(last);
            last = nullptr;
        } else if (line == QStringLiteral("}")) {
            if (open.size() == 1)
                throw std::runtime_error("unbalanced \"}\"");
            open.pop_back();
            last = nullptr;
        } else {
            // Splits at the first "=", so "Text=a=b" gives the value "a=b". Lines with no "=" or
            // with nothing before it are skipped. Inside a block the key goes to the block itself,
            // otherwise to the current top-level section.
            const qsizetype equals = line.indexOf(u'=');
            ProjectSection* owner = open.size() > 1 ? open.back() : topLevel;
            if (equals > 0)
                owner->keys.emplace_back(line.left(equals), line.mid(equals + 1));
        }
    }
    if (open.size() != 1)
        throw std::runtime_error("unclosed section");
    return root;
}

TableLayout GridLayoutFromProject(const QByteArray& text)
{
    const auto root = ReadProject(text);
    TableLayout layout;
    // Lengths shrink tenfold on the way in: the default 210000 by 296900 becomes 21000 by 29690
    // page units.
    if (const ProjectSection* page = root->Child(QStringLiteral("[Layout]")))
        layout.page = QSize(GridUnits(page->Value(QStringLiteral("xSize"), QStringLiteral("210000"))),
            GridUnits(page->Value(QStringLiteral("ySize"), QStringLiteral("296900"))));

    const ProjectSection* table = nullptr;
    for (const ProjectSection* object : root->Children(QStringLiteral("[Object]"))) {
        const QString name = object->Value(QStringLiteral("ObjectName"));
        const QRect area(GridUnits(object->Value(QStringLiteral("Position/Left"))),
            GridUnits(object->Value(QStringLiteral("Position/Top"))),
            GridUnits(object->Value(QStringLiteral("Position/Width"))),
            GridUnits(object->Value(QStringLiteral("Position/Height"))));
        // An object without a condition counts as shown, since only "False", in any case, hides
        // it.
        const bool shown = object->Value(QStringLiteral("Condition")).compare(QStringLiteral("False"),
                               Qt::CaseInsensitive) != 0;
        if (name == QStringLiteral("Table")) {
            table = GridFind(*object, {"[@Tables]", "[Tables]", "[Table]"});
            layout.tableOrigin = area.topLeft();
            // QRect::bottom() is top + height - 1: a top of 1000 and a height of 5000 in page
            // units give 5999.
            layout.tableBottom = area.bottom();
            continue;
        }
        const ProjectSection* lines = GridFind(*object, {"[@Lines]", "[Lines]"});
        if (name != QStringLiteral("Text") || !lines)
            continue;
        const auto textLines = lines->Children(QStringLiteral("[Line]"));
        const bool pageNumber = !textLines.empty() && textLines.front()->Value(QStringLiteral("Text")).contains(
                                                          QStringLiteral("Page$()"));
        // A text object whose first line holds the page function places the page number and never
        // becomes the heading. Its area is kept even when it is hidden.
        if (pageNumber) {
            layout.pageNumbers = shown;
            layout.pageNumberArea = area;
        } else if (shown) {
            // A later shown text object replaces the heading of an earlier one. Alignment and
            // wrapping are single values for the whole heading, so its last line decides them,
            // even if that line is empty and dropped below.
            layout.headingArea = area;
            layout.headings.clear();
            for (const ProjectSection* line : textLines) {
                layout.headings << GridUnquote(line->Value(QStringLiteral("Text")));
                layout.headingAlign = line->Value(QStringLiteral("Align")).toInt();
                layout.headingWrap = line->Value(QStringLiteral("LineWrap")) != QStringLiteral("0");
            }
            // Only trailing empty lines go; those between texts keep their place.
            while (!layout.headings.isEmpty() && layout.headings.last().isEmpty())
                layout.headings.removeLast();
        }
    }
    if (!table)
        throw std::runtime_error("the project has no table");

    const auto body = GridColumns(*table, QStringLiteral("[Body]"));
    const auto heading = GridColumns(*table, QStringLiteral("[Header]"));
    // Body and header columns are paired by position and the body sets the count: surplus header
    // columns are ignored, and a body column without a header keeps the default title.
    for (size_t i = 0; i < body.size(); ++i) {
        ReportColumn column;
        column.field = body[i]->Value(QStringLiteral("Text"));
        column.width = GridUnits(body[i]->Value(QStringLiteral("Width")));
        column.align = body[i]->Value(QStringLiteral("Align")).toInt();
        column.wrap = body[i]->Value(QStringLiteral("LineWrap")) != QStringLiteral("0");
        // A column that does not wrap is truncated, as the print dialog says
        // of its last column and of texts that exceed the borders.
        column.cut = !column.wrap;
        if (i < heading.size()) {
            column.title = GridUnquote(heading[i]->Value(QStringLiteral("Text")));
            column.titleAlign = heading[i]->Value(QStringLiteral("Align")).toInt();
        }
        // The layout has one font size, so the last body column with a font section sets it for
        // the table.
        if (const ProjectSection* font = body[i]->Child(QStringLiteral("[Font]")))
            layout.fontPoints = font->Value(QStringLiteral("Size"), QStringLiteral("10")).toDouble();
        layout.columns.push_back(column);
    }
    return layout;
}

// Values are fetched by field name in the order of the layout's columns, which is how each lands
// in its column. The writer is finished after the last row, also when there were no rows. Returns
// the number of rows written.
qint64 RenderTable(const TableLayout& layout, ReportRowSource& rows, PageSpool& spool)
{
    TableWriter writer(layout, spool);
    qint64 count = 0;
    QStringList values;
    while (rows.Next()) {
        values.clear();
        for (const ReportColumn& column : layout.columns)
            values << rows.Value(column.field);
        writer.Row(values);
        ++count;
    }
    writer.Finish();
    return count;
}

} // namespace report

namespace report {

qint64 PrintGridToPdf(const QByteArray& project, ReportRowSource& rows, const QString& pdfPath, const QString& title)
{
    // The layout comes first because the spool needs its page size, and a malformed project thus
    // raises its error before a spool exists. The spool is given the directory of the PDF, made
    // absolute when the path is relative.
    const TableLayout layout = GridLayoutFromProject(project);
    PageSpool spool(layout.page, QFileInfo(pdfPath).absolutePath());
    const qint64 count = RenderTable(layout, rows, spool);
    if (!WritePdf(spool, pdfPath, title))
        throw std::runtime_error("cannot write " + pdfPath.toStdString());
    return count;
}

} // namespace report
