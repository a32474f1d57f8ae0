#pragma once

// The report model's XML file (root RaduveZIZ) in the generic list layout
// (or, when the model's report project exists and holds a table, in that
// table's columns; its [Variables] section, "NAME=\"Caption\"" lines, gives
// the header's variables the captions a person reads):
// the text constants and the print's title at the top of every page, each
// header's fields above its rows, partial totals of the amounts after each
// header's rows and grand totals at the end.

#include <QString>

class QIODevice;

namespace report {

class PageSpool;

struct ModelReportFile {
    QString action;       // the Azione element: Stampa, Anteprima, Export, ...
    QString title;
    QString report;
    QString fileType;     // PDF, XLS, CSV, RTF; empty without a File element
    QString fileName;
    bool showAtOnce = false;
    qint64 rows = 0;
};

// Reads the file and lays it out into the spool (A4, turned to landscape
// when the columns need it). Throws
// std::runtime_error when the file is not a report model.
ModelReportFile RenderModelXml(QIODevice& xml, PageSpool& spool);

} // namespace report
