/*
 * Turns rows of strings into page operations, moving a cursor, y_, down the page from the table's
 * origin. Pages are opened on demand with their headings and column titles, and a full page goes
 * to the spool before the next begins. The Try methods report a full page by returning false,
 * while Row, Total and Block then break the page and try again. Text is measured in page units, so
 * it compares directly with the column widths. Finish must be called at the end, or a page still
 * open does not reach the spool.
 */
#include "platform/report/TableReport.h"

#include <QFontMetricsF>
#include <cmath>

namespace report {

namespace {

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
    boldMetrics_ = std::make_unique<QFontMetricsF>(ReportFont(layout_.fontPoints, true));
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

int TableWriter::RowHeight(const QStringList& values, bool titles) const
{
    int lines = 1;
    const QFontMetricsF& metrics = titles ? *boldMetrics_ : *metrics_;
    for (size_t i = 0; i < layout_.columns.size() && i < size_t(values.size()); ++i) {
        const ReportColumn& column = layout_.columns[i];
        const int inner = std::max(1, column.width - 2 * kCellPadding);
        // Most cells hold one line: measuring its width is much cheaper than laying it out.
        if ((!column.wrap && !titles) || values[int(i)].isEmpty()
            || (!values[int(i)].contains(u'\n') && metrics.horizontalAdvance(values[int(i)]) <= inner))
            continue;
        // The box is practically endless downwards, so the text wraps at the column's width and
        // its full height is measured.
        const QRectF box(0, 0, inner, 1e9);
        const QRectF used = metrics.boundingRect(box, Qt::TextWordWrap, values[int(i)]);
        // The 0.01 absorbs rounding noise: a ratio of 2.000001 gives 2 lines, not 3.
        lines = std::max(lines, int(std::ceil(used.height() / metrics.lineSpacing() - 0.01)));
    }
    return lines * lineHeight_ + 2 * kCellPaddingTop;
}

void TableWriter::StartPage()
{
    page_.Clear();
    open_ = true;
    // Headings and column titles do not count as rows; Fits relies on this to tell a fresh page
    // from a used one.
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
        const int height = RowHeight(titles, true);
        // Operations are painted in the order they were added, so the grey must come before the
        // titles or it would cover them.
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

double TableWriter::FittingPoints(const QString& text, int width, bool bold) const
{
    const QFontMetricsF& metrics = bold ? *boldMetrics_ : *metrics_;
    // Most cells are far narrower than their column: no need to lay them out.
    if (text.size() * metrics.maxWidth() <= width)
        return layout_.fontPoints;
    const double wide = metrics.horizontalAdvance(text);
    if (wide <= width)
        return layout_.fontPoints;
    // The size is scaled by width / wide and rounded down to a tenth: at 10 points, text 1300 wide
    // in a width of 1000 gets 7.6. Text 3000 wide would need 3.3 but stops at half, 5, and is
    // still too wide.
    return std::max(layout_.fontPoints / 2, std::floor(layout_.fontPoints * width / wide * 10) / 10);
}

QString TableWriter::FittingText(const QString& text, int width, bool bold) const
{
    const QFontMetricsF& metrics = bold ? *boldMetrics_ : *metrics_;
    if (text.size() * metrics.maxWidth() <= width || metrics.horizontalAdvance(text) <= width)
        return text;
    // Binary search: the first "fits" characters fit, the first "wider" do not. For 8 characters
    // of which 5 fit, the middles 4, 6 and 5 narrow the pair to 5 and 6. In a very narrow column
    // the result can be empty.
    qsizetype fits = 0, wider = text.size();
    while (wider - fits > 1) {
        const qsizetype middle = (fits + wider) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width)
            fits = middle;
        else
            wider = middle;
    }
    return text.left(fits);
}

void TableWriter::PaintRow(const QStringList& values, bool bold, bool titles, int height, int span)
{
    // y_ stays where it is here; the callers move it on by the same height, so a row's bottom line
    // and the next row's top line coincide.
    int x = layout_.tableOrigin.x();
    const int right = x + TableWidth();
    page_.AddLine({x, y_}, {right, y_});
    page_.AddLine({x, y_ + height}, {right, y_ + height});
    for (size_t i = 0; i < layout_.columns.size();) {
        const ReportColumn& column = layout_.columns[i];
        int width = column.width;
        // A span of 2 makes the first cell cover columns 0 and 1, and the loop goes on at column
        // 2. With span 0 each cell covers its own column.
        size_t next = i + 1;
        // The caption of a total line spans the columns before its values.
        for (; i == 0 && next < size_t(span); ++next)
            width += layout_.columns[next].width;
        page_.AddLine({x, y_}, {x, y_ + height});
        const QString text = values.value(int(i));
        if (!text.isEmpty()) {
            const QRect box(x + kCellPadding, y_ + kCellPaddingTop, width - 2 * kCellPadding,
                height - 2 * kCellPaddingTop);
            const bool caption = span > 0 && i == 0;
            const bool wrap = titles || (column.wrap && !caption);
            const int flags = QtAlignment(titles ? column.titleAlign : caption ? 0 : column.align) | Qt::AlignTop
                | (wrap ? Qt::TextWordWrap : 0);
            double points = layout_.fontPoints;
            QString shown = wrap ? text : text.simplified();
            // Titles of a cut column lose the end of words that are too wide, but still wrap
            // between words. Other titles shrink as a whole to the size their widest word needs.
            if (titles && column.cut && !column.wrap) {
                QStringList words;
                for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
                    words << FittingText(word, box.width(), true);
                shown = words.join(u' ');
            } else if (titles) {
                // A title breaks between its words, never inside one.
                for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
                    points = std::min(points, FittingPoints(word, box.width(), true));
            } else if (!wrap && column.cut)
                shown = FittingText(shown, box.width(), bold);
            else if (!wrap)
                points = FittingPoints(shown, box.width(), bold);
            page_.AddText(box, flags, points, bold, shown);
        }
        x += width;
        i = next;
    }
    page_.AddLine({right, y_}, {right, y_ + height});
}

bool TableWriter::Fits(int& height)
{
    if (y_ + height > layout_.tableBottom) {
        if (rowsOnPage_)
            return false;
        // Nothing else is on the page, so a new one would not help: the row gets the space that is
        // left, at least one line. With y_ at 2500 and a bottom of 28000, a height of 30000
        // becomes 25500, and the caller paints with that.
        height = std::max(lineHeight_, layout_.tableBottom - y_);
    }
    return true;
}

bool TableWriter::TryTotal(const QString& caption, const QStringList& values)
{
    if (!open_)
        StartPage();
    // Counts the empty values before the first filled one: two empty values and then "12" give 2,
    // so the caption covers two columns.
    int span = 0;
    while (span < int(values.size()) && values[span].isEmpty())
        ++span;
    int height = RowHeight(values);
    // A value in the first column leaves no room for the caption: it goes
    // on a line of its own above.
    const int captionLine = span == 0 ? lineHeight_ + 2 * kCellPaddingTop : 0;
    // Checked for the caption line and the row together before anything is drawn, so that a
    // caption is not left at the foot of a page without its values.
    if (y_ + captionLine + height > layout_.tableBottom && rowsOnPage_)
        return false;
    QStringList cells = values;
    if (span == 0)
        TryBlock({caption});
    else
        cells[0] = caption;
    if (!Fits(height))
        return false;
    PaintRow(cells, true, false, height, span);
    y_ += height;
    rowsOnPage_ = true;
    return true;
}

void TableWriter::Total(const QString& caption, const QStringList& values)
{
    if (!TryTotal(caption, values)) {
        BreakPage();
        TryTotal(caption, values);
    }
}

bool TableWriter::TryRow(const QStringList& values, bool bold)
{
    if (!open_)
        StartPage();
    int height = RowHeight(values);
    if (!Fits(height))
        return false;
    PaintRow(values, bold, false, height);
    y_ += height;
    rowsOnPage_ = true;
    return true;
}

void TableWriter::Row(const QStringList& values, bool bold)
{
    // The second try cannot fail: BreakPage closes the page, so TryRow opens a fresh one, where
    // Fits accepts a row of any height.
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
    // A narrow table still gives its blocks the heading's width.
    QRect line(layout_.tableOrigin.x() + kCellPadding, y_ + kCellPaddingTop,
        std::max({TableWidth(), layout_.headingArea.width(), 1}) - 2 * kCellPadding, lineHeight_);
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
    // With no page open this still yields a page with headings and titles only, so two breaks in a
    // row leave one without rows.
    if (!open_)
        StartPage();
    EndPage();
}

void TableWriter::Finish()
{
    // A page is started here only when none was ever finished; after a closing BreakPage nothing
    // is added, as EndPage ignores a page that is not open.
    if (!open_ && pages_ == 0)
        StartPage();
    EndPage();
}

} // namespace report
