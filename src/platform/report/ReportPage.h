#pragma once

// The pages a report is laid out on, kept as a short list of drawing
// operations so that they can be painted on a PDF, a printer or a preview
// window alike. Lengths are in hundredths of a millimetre; a painter that
// paints pages is scaled to that unit first (ScaleToPage).

#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace report {

// Hundredths of a millimetre per millimetre and per point.
constexpr int kUnitsPerMm = 100;
constexpr double kUnitsPerPoint = 2540.0 / 72.0;

// Every report prints with the faces of fonts-dejavu-core; the projects'
// "Arial" stands for the sans-serif face.
QString ReportFontFamily();

struct ReportOp {
    // FixedText: a line of a text page, in the fixed-pitch face so that
    // its columns stay in line.
    enum Kind : quint8 { Text, Line, Fill, FixedText };
    Kind kind = Text;
    QRect area;          // Text, Fill: the box; Line: from top-left to bottom-right
    qint32 flags = 0;    // Text: Qt::AlignmentFlag | Qt::TextWordWrap
    qint16 pointTenths = 100; // Text: font size in tenths of a point
    bool bold = false;
    QRgb colour = 0xff000000;
    QString text;
};

class ReportPage {
public:
    void AddText(const QRect& area, int flags, double points, bool bold, const QString& text);
    void AddFixedText(const QRect& area, double points, const QString& text);
    void AddLine(const QPoint& from, const QPoint& to);
    void AddFill(const QRect& area, QColor colour);
    const std::vector<ReportOp>& Ops() const { return ops_; }
    bool Empty() const { return ops_.empty(); }
    void Clear() { ops_.clear(); }
    void Paint(QPainter& painter) const;

    friend QDataStream& operator<<(QDataStream& out, const ReportPage& page);
    friend QDataStream& operator>>(QDataStream& in, ReportPage& page);

private:
    std::vector<ReportOp> ops_;
};

// The font a report text of that size is painted with, in page units.
QFont ReportFont(double points, bool bold);
// The fixed-pitch face of the text pages (fonts-dejavu-core's mono face).
QFont ReportFixedFont(double points);

// Finished pages on a temporary file beside the report (only their offsets in
// memory): a list of many thousand pages is laid out, shown and written with
// one page in memory at a time.
class PageSpool {
public:
    // folder: where the work file goes; empty: the system's temporary folder.
    PageSpool(QSize pageSize, const QString& folder = {});
    ~PageSpool();
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    QSize PageSize() const { return pageSize_; }
    // Turns the pages (landscape); only before the first page is added.
    void SetPageSize(QSize pageSize);
    void Add(const ReportPage& page);
    int Count() const { return int(offsets_.size()); }
    ReportPage Page(int index) const;
    QString FileName() const;

    // "Pag. N di M" at the bottom of every page, in the box given.
    void SetPageNumbers(const QRect& area, int alignment);
    // Paints page index with its page number.
    void PaintPage(int index, QPainter& painter) const;

private:
    QSize pageSize_;
    std::unique_ptr<QFile> file_;
    mutable QDataStream stream_;
    std::vector<qint64> offsets_;
    QRect numberArea_;
    int numberAlignment_ = 0;
};

// Scales a painter on the device so that it paints in page units.
void ScaleToPage(QPainter& painter, const QPaintDevice& device, QSize pageSize);

// Every page of the spool on the printer, turned as the pages are
// (landscape when they are wider than tall); false when the printer cannot
// be opened.
bool PrintPages(const PageSpool& spool, QPrinter& printer);
// Turns the printer as the spool's pages, before its dialog shows.
void OrientPrinter(QPrinter& printer, QSize pageSize);

// Every page of the spool into a PDF file; false when the file cannot be written.
bool WritePdf(const PageSpool& spool, const QString& path, const QString& title);

} // namespace report
