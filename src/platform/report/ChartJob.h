#pragma once

#include <QImage>
#include <QWidget>
#include <QMap>
#include <QRect>
#include <QStringList>
#include <vector>
#include <QString>
#include <memory>

class QChart;
class QChartView;

namespace report {

// The window of a chart: the chart, and its print and PDF commands.
class ChartWindow : public QWidget {
public:
    explicit ChartWindow(QChart* chart);
    // The chart on a landscape page of the file; false when the file cannot
    // be written.
    bool SavePdf(const QString& path);
    QChartView* View() const { return view_; }

private:
    void Print();
    void AskAndSavePdf();

    QChartView* view_;
};

// A chart print job: a chart template, the work table that holds the data
// and the formulas that give the chart its texts.
//
// A template is a text file of "key=value" lines (";" starts a comment):
//   type        column, bar, line, area, stacked, percent, pie, pies-fixed,
//               pies-proportional
//   axis        horizontal (the categories run along the bottom, the usual
//               chart) or vertical (they run down the left side)
//   depth       flat or 3d (a 3D chart is drawn with shaded bars)
//   category, series, value
//               the table's fields: one bar, point or slice per category,
//               one set of them per series (the legend)
//   title, x-title, y-title, z-title
//               the names of the formulas whose texts title the chart, its
//               two axes and its legend
// The table is a desktop table; the categories are shown in the order of
// their texts, the series in the order they first appear.
class ChartJob {
public:
    // The job of the template; null when the template cannot be read or
    // names a type this engine does not draw.
    static std::unique_ptr<ChartJob> Open(const QString& templatePath);
    ~ChartJob();

    void SetTableLocation(const QString& tablePath);
    // A formula's text: a text constant ('…', an apostrophe inside doubled).
    void SetFormula(const QString& name, const QString& text);
    void OutputToWindow(const QString& title, int left, int top, int width, int height);
    // Draws the chart from the table and, when a window was asked for, shows
    // it without waiting: the window stays open after the job is closed.
    // Raises std::runtime_error when the table cannot be read.
    void Start();

    // The chart drawn by Start(), as an image of the given size.
    QImage Render(int width, int height) const;
    // The window shown by Start(), null without one.
    ChartWindow* Window() const { return window_; }
    // A chart of the data read by Start() (the caller owns it).
    std::unique_ptr<QChart> BuildChart() const;

    // The text of a text-constant formula ("'a''b'" gives "a'b").
    static QString FormulaText(const QString& formula);

private:
    explicit ChartJob(QMap<QString, QString> settings);
    QString Setting(const QString& key) const;
    QString Title(const QString& key) const;
    void ReadTable();

    // The data read from the table: value of (series, category).
    struct Data {
        QStringList categories, series;
        std::vector<std::vector<double>> values;
    };

    QMap<QString, QString> settings_;
    QMap<QString, QString> formulas_;
    QString table_;
    QString windowTitle_;
    QRect windowGeometry_;
    bool toWindow_ = false;
    Data data_;
    ChartWindow* window_ = nullptr;
};

} // namespace report
