/*
 * Records text, lines and filled boxes as small operations and replays them later on whatever
 * painter is given. Finished pages are serialised one after another into a temporary file, with
 * their start offsets kept in memory, and are read back one at a time to be painted. Printer and
 * PDF output follow the same path: open the device, scale the painter to page units, replay a
 * page, go on to the next. Layout measures text with the same fonts, so their sizes must stay in
 * page units.
 */
#include "platform/report/ReportPage.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryFile>
#include <cmath>
#include <stdexcept>

namespace report {

QString ReportFontFamily()
{
    // The lookup runs once, on the first call, and its result is kept. If the font file cannot be
    // loaded the plain name is returned, and Qt then substitutes a font of its own choice.
    static const QString family = [] {
        const QString face = QStringLiteral("DejaVu Sans");
        if (!QFontDatabase::families().contains(face)) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                return QFontDatabase::applicationFontFamilies(id).first();
        }
        return face;
    }();
    return family;
}

QFont ReportFont(double points, bool bold)
{
    QFont font(ReportFontFamily());
    // A painter scaled to page units treats one font pixel as one unit, so 10 points become 10 *
    // 35.28, rounded to 353 pixels. Qt rejects a pixel size of zero or less, hence the lower bound
    // of 1.
    font.setPixelSize(std::max(1, int(std::lround(points * kUnitsPerPoint))));
    font.setBold(bold);
    // Hinting would fit glyph widths to the pixel grid of each device, and text measured during
    // layout could then come out wider when painted.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont ReportFixedFont(double points)
{
    static const QString family = [] {
        const QString face = QStringLiteral("DejaVu Sans Mono");
        if (!QFontDatabase::families().contains(face)) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                return QFontDatabase::applicationFontFamilies(id).first();
        }
        return face;
    }();
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(std::max(1, int(std::lround(points * kUnitsPerPoint))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void ReportPage::AddText(const QRect& area, int flags, double points, bool bold, const QString& text)
{
    ReportOp op;
    op.kind = ReportOp::Text;
    op.area = area;
    op.flags = flags;
    op.pointTenths = qint16(std::lround(points * 10));
    op.bold = bold;
    op.text = text;
    ops_.push_back(std::move(op));
}

void ReportPage::AddFixedText(const QRect& area, double points, const QString& text)
{
    ReportOp op;
    op.kind = ReportOp::FixedText;
    op.area = area;
    op.flags = Qt::AlignLeft | Qt::AlignTop;
    op.pointTenths = qint16(std::lround(points * 10));
    op.text = text;
    ops_.push_back(std::move(op));
}

void ReportPage::AddLine(const QPoint& from, const QPoint& to)
{
    ReportOp op;
    op.kind = ReportOp::Line;
    op.area = QRect(from, to);
    ops_.push_back(std::move(op));
}

void ReportPage::AddFill(const QRect& area, QColor colour)
{
    ReportOp op;
    op.kind = ReportOp::Fill;
    op.area = area;
    op.colour = colour.rgba();
    ops_.push_back(std::move(op));
}

void ReportPage::Paint(QPainter& painter) const
{
    QPen pen(Qt::black);
    pen.setWidth(15); // 0.15 mm
    painter.setPen(pen);
    qint16 size = -1;
    bool bold = false;
    for (const ReportOp& op : ops_) {
        switch (op.kind) {
        case ReportOp::Text:
            // Runs of text in the same size and weight share one font instead of building it again
            // for each cell.
            if (op.pointTenths != size || op.bold != bold) {
                size = op.pointTenths;
                bold = op.bold;
                painter.setFont(ReportFont(size / 10.0, bold));
            }
            painter.drawText(op.area, op.flags, op.text);
            break;
        case ReportOp::FixedText:
            painter.setFont(ReportFixedFont(op.pointTenths / 10.0));
            size = -1; // the next proportional text sets its font again
            painter.drawText(op.area, op.flags, op.text);
            break;
        case ReportOp::Line: painter.drawLine(op.area.topLeft(), op.area.bottomRight()); break;
        case ReportOp::Fill: painter.fillRect(op.area, QColor::fromRgba(op.colour)); break;
        }
    }
}

QDataStream& operator<<(QDataStream& out, const ReportPage& page)
{
    // The count comes first and the fields follow in a fixed order. operator>> must read the same
    // types in the same order, as nothing in the stream marks where a field begins.
    out << quint32(page.ops_.size());
    for (const ReportOp& op : page.ops_)
        out << quint8(op.kind) << op.area << op.flags << op.pointTenths << op.bold << op.colour << op.text;
    return out;
}

QDataStream& operator>>(QDataStream& in, ReportPage& page)
{
    quint32 count = 0;
    in >> count;
    page.ops_.clear();
    page.ops_.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        ReportOp op;
        quint8 kind = 0;
        in >> kind >> op.area >> op.flags >> op.pointTenths >> op.bold >> op.colour >> op.text;
        op.kind = ReportOp::Kind(kind);
        page.ops_.push_back(std::move(op));
    }
    return in;
}

PageSpool::PageSpool(QSize pageSize, const QString& folder) : pageSize_(pageSize)
{
    const QString base = folder.isEmpty() ? QDir::tempPath() : folder;
    // QTemporaryFile replaces the XXXXXX with a unique text and deletes the file when it is
    // destroyed, that is, together with the spool.
    auto file = std::make_unique<QTemporaryFile>(base + QStringLiteral("/report-XXXXXX.pages"));
    if (!file->open())
        throw std::runtime_error("cannot create the report's work file in " + base.toStdString());
    file_ = std::move(file);
    stream_.setDevice(file_.get());
}

PageSpool::~PageSpool() = default;

QString PageSpool::FileName() const { return file_->fileName(); }

void PageSpool::SetPageSize(QSize pageSize)
{
    if (!offsets_.empty())
        throw std::logic_error("the pages of a report cannot change size once laid out");
    pageSize_ = pageSize;
}

void PageSpool::Add(const ReportPage& page)
{
    // Page() leaves the file position after the page it read, so go back to the end or the new
    // page would overwrite an older one.
    file_->seek(file_->size());
    offsets_.push_back(file_->pos());
    stream_ << page;
}

ReportPage PageSpool::Page(int index) const
{
    ReportPage page;
    file_->flush();
    file_->seek(offsets_.at(size_t(index)));
    stream_ >> page;
    return page;
}

void PageSpool::SetPageNumbers(const QRect& area, int alignment)
{
    numberArea_ = area;
    numberAlignment_ = alignment;
}

void PageSpool::PaintPage(int index, QPainter& painter) const
{
    Page(index).Paint(painter);
    // Until SetPageNumbers is called the area is a null rectangle and no number is painted. The
    // total is taken while painting, so index 0 of a finished three-page spool reads "Pag. 1 di
    // 3".
    if (numberArea_.isValid()) {
        painter.setFont(ReportFont(10, false));
        painter.drawText(numberArea_, numberAlignment_ | Qt::AlignVCenter,
            QStringLiteral("Pag. %1 di %2").arg(index + 1).arg(Count()));
    }
}

void ScaleToPage(QPainter& painter, const QPaintDevice& device, QSize pageSize)
{
    const double sx = double(device.width()) / pageSize.width();
    const double sy = double(device.height()) / pageSize.height();
    // The smaller ratio keeps the whole page visible and undistorted: 21000 x 29690 units on a 700
    // x 989 image give 0.03333 and 0.03331, so 0.03331 is used.
    const double s = std::min(sx, sy);
    painter.scale(s, s);
}

void OrientPrinter(QPrinter& printer, QSize pageSize)
{
    printer.setPageOrientation(pageSize.width() > pageSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool PrintPages(const PageSpool& spool, QPrinter& printer)
{
    // Set before begin(), since a change made afterwards would miss the first page.
    OrientPrinter(printer, spool.PageSize());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = 0; i < spool.Count(); ++i) {
        // begin() has already opened the first page, so a new one is needed only between pages.
        if (i > 0)
            printer.newPage();
        // scale() multiplies the current transform; without save and restore each page would be
        // scaled on top of the one before.
        painter.save();
        ScaleToPage(painter, printer, spool.PageSize());
        spool.PaintPage(i, painter);
        painter.restore();
    }
    return painter.end();
}

bool WritePdf(const PageSpool& spool, const QString& path, const QString& title)
{
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("DivirAve"));
    writer.setResolution(600);
    const QSizeF mm(spool.PageSize().width() / double(kUnitsPerMm), spool.PageSize().height() / double(kUnitsPerMm));
    writer.setPageSize(QPageSize(mm, QPageSize::Millimeter));
    // With no margins the writer's width and height cover the whole sheet, so page unit (0, 0) is
    // its corner and lengths come out true to size.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < spool.Count(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.save();
        ScaleToPage(painter, writer, spool.PageSize());
        spool.PaintPage(i, painter);
        painter.restore();
    }
    return painter.end();
}

} // namespace report
