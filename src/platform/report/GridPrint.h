#pragma once

// The grid print as the print library receives it: the print request (one
// line of elements under DADUdev) and the report project text the list grid
// writes (sections in square brackets, "key=value" lines, "{" and "}"
// around a section's content; lengths in thousandths of a millimetre).

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/TableReport.h"

namespace report {

struct GridPrintRequest {
    QString sql;
    QString project;     // path of the project file
    QString title;
    bool preview = false;
    bool design = false;
};

// Reads the request; the values come XML-escaped and are unescaped. Throws
// std::runtime_error when the text is not a print request.
GridPrintRequest ReadGridPrintRequest(const QString& request);

// One section of a project: its keys in order and the sections inside it.
struct ProjectSection {
    QString name;
    std::vector<std::pair<QString, QString>> keys;
    std::vector<std::unique_ptr<ProjectSection>> children;

    QString Value(const QString& key, const QString& fallback = {}) const;
    const ProjectSection* Child(const QString& name) const;
    std::vector<const ProjectSection*> Children(const QString& name) const;
};

// The project text (Windows-1252) as a tree under a nameless root.
std::unique_ptr<ProjectSection> ReadProject(const QByteArray& text);

// A project's text value without its quotes.
QString GridUnquote(QString text);

// What the grid's project prints: paper and orientation, heading lines,
// page numbers, and the table's columns with their widths, alignments,
// wrapping and font size. Throws std::runtime_error when the project has no table.
TableLayout GridLayoutFromProject(const QByteArray& text);

// A forward source of rows: Next moves to the next row (false at the end),
// Value gives the current row's text of a field.
class ReportRowSource {
public:
    virtual ~ReportRowSource() = default;
    virtual bool Next() = 0;
    virtual QString Value(const QString& field) = 0;
};

// Lays the rows out under the layout into the spool; returns the row count.
qint64 RenderTable(const TableLayout& layout, ReportRowSource& rows, PageSpool& spool);

} // namespace report

namespace report {

// The project's layout with the rows, straight into a PDF file; returns the
// row count. Throws std::runtime_error when the project cannot be read or
// the file cannot be written.
qint64 PrintGridToPdf(const QByteArray& project, ReportRowSource& rows, const QString& pdfPath, const QString& title);

} // namespace report
