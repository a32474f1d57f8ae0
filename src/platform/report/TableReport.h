#pragma once

// A list laid out on pages: heading lines at the top of every page, a table
// whose column titles repeat on every page, rows that break onto new pages,
// blocks of text between the rows (a header's fields), total lines and page
// numbers. Rows are given one at a time and finished pages go to the spool,
// so the length of a list costs disk, not memory.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/report/ReportPage.h"

class QFontMetricsF;

namespace report {

// Space between a cell's text and its borders (1 mm each side, as the
// projects' frame spacing).
constexpr int kCellPadding = 100;

struct ReportColumn {
    QString title;
    QString field;     // the data field the column shows
    int width = 0;     // page units
    int align = 0;     // 0 left, 1 centred, 2 right
    int titleAlign = 1;
    bool wrap = true;  // false: one line, shrunk to fit the column (down to half its size), cut beyond
    // With wrap false: the text keeps the layout's size and is cut at the
    // column's border (a project's truncated column), its title's words too.
    bool cut = false;
};

struct TableLayout {
    QSize page{21000, 29690};
    QRect headingArea;            // where the heading lines go; empty: none
    QStringList headings;
    int headingAlign = 0;         // 0 left, 1 centred
    bool headingWrap = true;
    QPoint tableOrigin{730, 2120};
    int tableBottom = 28000;      // rows stop above this line
    double fontPoints = 10;
    std::vector<ReportColumn> columns;
    bool pageNumbers = false;
    QRect pageNumberArea;
};

int QtAlignment(int align);

class TableWriter {
public:
    TableWriter(const TableLayout& layout, PageSpool& spool);
    ~TableWriter();

    // Prints a row when it fits on the current page; false when the page is
    // full (nothing printed). A row alone on a fresh page always prints, cut
    // to the page if it must be.
    bool TryRow(const QStringList& values, bool bold = false);
    // TryRow, on a new page when the current one is full.
    void Row(const QStringList& values, bool bold = false);
    // A total line: the caption across the columns before the first value,
    // the values under their columns.
    bool TryTotal(const QString& caption, const QStringList& values);
    void Total(const QString& caption, const QStringList& values);
    // Lines of text across the table's width, before the rows that follow.
    bool TryBlock(const QStringList& lines);
    void Block(const QStringList& lines);
    // Ends the current page; the next row starts a new one.
    void BreakPage();
    // Ends the last page (an empty list still gives one page).
    void Finish();
    int Pages() const { return pages_; }

private:
    void StartPage();
    void EndPage();
    int RowHeight(const QStringList& values, bool titles = false) const;
    void PaintRow(const QStringList& values, bool bold, bool titles, int height, int span = 0);
    bool Fits(int& height);
    // The font size that keeps text on one line within width, down to half
    // the layout's size.
    double FittingPoints(const QString& text, int width, bool bold) const;
    // The longest start of text that fits width at the layout's size.
    QString FittingText(const QString& text, int width, bool bold) const;
    int TableWidth() const;

    TableLayout layout_;
    PageSpool& spool_;
    ReportPage page_;
    bool open_ = false;
    bool rowsOnPage_ = false;
    int y_ = 0;
    int pages_ = 0;
    int lineHeight_ = 0;
    std::unique_ptr<QFontMetricsF> metrics_;
    std::unique_ptr<QFontMetricsF> boldMetrics_;
};

} // namespace report
