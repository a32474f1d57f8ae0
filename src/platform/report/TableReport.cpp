#include "platform/report/TableReport.h"

#include <QFontMetricsF>
#include <cmath>

namespace report {

namespace {

constexpr int kCellPadding = 100; // 1 mm each side, as the projects' frame spacing
constexpr int kCellPaddingTop = 50;

} // namespace

int QtAlignment(int align)
{
    switch (align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

TableWriter::TableWriter(const TableLayout& layout, PageSpool& spool) : layout_(layout), spool_(spool)
{
    metrics_ = std::make_unique<QFontMetricsF>(ReportFont(layout_.fontPoints, false));
    lineHeight_ = int(std::ceil(metrics_->lineSpacing()));
    if (layout_.pageNumbers)
        spool_.SetPageNumbers(layout_.pageNumberArea, Qt::AlignRight);
}

TableWriter::~TableWriter() = default;

int TableWriter::TableWidth() const
{
    int width = 0;
    for (const ReportColumn& column : layout_.columns)
        width += column.width;
    return width;
}

int TableWriter::RowHeight(const QStringList& values) const
{
    int lines = 1;
    const QFontMetricsF& metrics = *metrics_;
    for (size_t i = 0; i < layout_.columns.size() && i < size_t(values.size()); ++i) {
        const ReportColumn& column = layout_.columns[i];
        const int inner = std::max(1, column.width - 2 * kCellPadding);
        // Most cells hold one line: measuring its width is much cheaper than laying it out.
        if (!column.wrap || values[int(i)].isEmpty()
            || (!values[int(i)].contains(u'\n') && metrics.horizontalAdvance(values[int(i)]) <= inner))
            continue;
        const QRectF box(0, 0, inner, 1e9);
        const QRectF used = metrics.boundingRect(box, Qt::TextWordWrap, values[int(i)]);
        lines = std::max(lines, int(std::ceil(used.height() / metrics.lineSpacing() - 0.01)));
    }
    return lines * lineHeight_ + 2 * kCellPaddingTop;
}

void TableWriter::StartPage()
{
    page_.Clear();
    open_ = true;
    rowsOnPage_ = false;
    if (layout_.headingArea.isValid() && !layout_.headings.isEmpty()) {
        const int flags = QtAlignment(layout_.headingAlign) | (layout_.headingWrap ? Qt::TextWordWrap : 0);
        QRect line = layout_.headingArea;
        const int step = int(std::ceil(QFontMetricsF(ReportFont(12, true)).lineSpacing()));
        line.setHeight(step);
        for (const QString& heading : layout_.headings) {
            page_.AddText(line, flags | Qt::AlignTop, 12, true, heading);
            line.translate(0, step);
        }
    }
    y_ = layout_.tableOrigin.y();
    QStringList titles;
    for (const ReportColumn& column : layout_.columns)
        titles << column.title;
    if (!layout_.columns.empty()) {
        const int height = RowHeight(titles);
        page_.AddFill(QRect(layout_.tableOrigin.x(), y_, TableWidth(), height), QColor(224, 224, 224));
        PaintRow(titles, true, true, height);
        y_ += height;
    }
}

void TableWriter::EndPage()
{
    if (!open_)
        return;
    spool_.Add(page_);
    page_.Clear();
    open_ = false;
    ++pages_;
}

void TableWriter::PaintRow(const QStringList& values, bool bold, bool titles, int height)
{
    int x = layout_.tableOrigin.x();
    const int right = x + TableWidth();
    page_.AddLine({x, y_}, {right, y_});
    page_.AddLine({x, y_ + height}, {right, y_ + height});
    for (size_t i = 0; i < layout_.columns.size(); ++i) {
        const ReportColumn& column = layout_.columns[i];
        page_.AddLine({x, y_}, {x, y_ + height});
        const QString text = i < size_t(values.size()) ? values[int(i)] : QString();
        if (!text.isEmpty()) {
            const QRect box(x + kCellPadding, y_ + kCellPaddingTop, column.width - 2 * kCellPadding,
                height - 2 * kCellPaddingTop);
            const int flags = QtAlignment(titles ? column.titleAlign : column.align) | Qt::AlignTop
                | (column.wrap || titles ? Qt::TextWordWrap : 0);
            page_.AddText(box, flags, layout_.fontPoints, bold, column.wrap || titles ? text : text.simplified());
        }
        x += column.width;
    }
    page_.AddLine({right, y_}, {right, y_ + height});
}

bool TableWriter::TryRow(const QStringList& values, bool bold)
{
    if (!open_)
        StartPage();
    int height = RowHeight(values);
    if (y_ + height > layout_.tableBottom) {
        if (rowsOnPage_)
            return false;
        height = std::max(lineHeight_, layout_.tableBottom - y_);
    }
    PaintRow(values, bold, false, height);
    y_ += height;
    rowsOnPage_ = true;
    return true;
}

void TableWriter::Row(const QStringList& values, bool bold)
{
    if (!TryRow(values, bold)) {
        BreakPage();
        TryRow(values, bold);
    }
}

bool TableWriter::TryBlock(const QStringList& lines)
{
    if (!open_)
        StartPage();
    const int height = int(lines.size()) * lineHeight_ + 2 * kCellPaddingTop;
    if (y_ + height > layout_.tableBottom && rowsOnPage_)
        return false;
    QRect line(layout_.tableOrigin.x() + kCellPadding, y_ + kCellPaddingTop,
        std::max(TableWidth(), 1) - 2 * kCellPadding, lineHeight_);
    for (const QString& text : lines) {
        page_.AddText(line, Qt::AlignLeft | Qt::AlignTop, layout_.fontPoints, true, text);
        line.translate(0, lineHeight_);
    }
    y_ += height;
    rowsOnPage_ = true;
    return true;
}

void TableWriter::Block(const QStringList& lines)
{
    if (!TryBlock(lines)) {
        BreakPage();
        TryBlock(lines);
    }
}

void TableWriter::BreakPage()
{
    if (!open_)
        StartPage();
    EndPage();
}

void TableWriter::Finish()
{
    if (!open_ && pages_ == 0)
        StartPage();
    EndPage();
}

} // namespace report
