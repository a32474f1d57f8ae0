/*
 * Turns a table of category, series and value into a Qt chart, following a template of key=value
 * settings. Open reads the template; the table, the formulas and the optional window are then set
 * before Start, which sums the table into a grid of series by category. BuildChart makes a new
 * chart from that grid at each call, so the window and Render each own theirs. The window prints
 * its chart or saves it as PDF through the same painting routine.
 */
#include "platform/report/ChartJob.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QTextStream>
#include <QVBoxLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalPercentBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPercentBarSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/data/DesktopTable.h"
#include "platform/ui/Dialogs.h"

namespace report {

namespace {

// Open refuses a type not listed here. In BuildChart "pie" and "pies-fixed" are drawn alike, and
// "bar" is what remains when no other type matches.
const QStringList Types = {"bar", "line", "area", "stacked", "percent", "pie", "pies-fixed", "pies-proportional"};

// True when the categories stand on the left axis, so that bars run sideways; a missing setting
// gives false.
bool Vertical(const QString& axis)
{
    return axis.compare(QLatin1String("vertical"), Qt::CaseInsensitive) == 0;
}

// A 3D chart's bars: shaded from light to dark across the bar, so that they
// read as solids.
void Shade(QBarSet* set, bool vertical)
{
    const QColor colour = set->color();
    QLinearGradient gradient(0, 0, vertical ? 0 : 1, vertical ? 1 : 0);
    // In object mode 0 to 1 spans the box of the bar being painted, so one gradient fits bars of
    // every size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, colour.lighter(150));
    gradient.setColorAt(1, colour.darker(150));
    set->setBrush(gradient);
    set->setPen(QPen(colour.darker(200)));
}

// Several pies: each is named under itself, wherever the layout puts it.
void NamePies(QChart& chart)
{
    // The cast below holds because BuildChart calls this only for the pie types. The name items
    // are children of the chart, which deletes them.
    QList<QPieSeries*> pies;
    QList<QGraphicsSimpleTextItem*> names;
    for (QAbstractSeries* series : chart.series()) {
        pies << static_cast<QPieSeries*>(series);
        names << new QGraphicsSimpleTextItem(series->name(), &chart);
    }
    // The plot area is known only once the chart is laid out and changes with its size, so the
    // names are placed at each change. A pie's size is its diameter as a share of the shorter
    // side: in an area of 400 by 300 at the origin, a pie of size 0.5 centred at 0.25 across and
    // 0.5 down has a radius of 75, and its name is centred on x 100 with its top at 150 + 75 + 6 =
    // 231.
    QObject::connect(&chart, &QChart::plotAreaChanged, &chart, [pies, names](const QRectF& area) {
        const double side = std::min(area.width(), area.height());
        for (int i = 0; i < pies.size(); ++i) {
            const QRectF text = names[i]->boundingRect();
            names[i]->setPos(area.left() + area.width() * pies[i]->horizontalPosition() - text.width() / 2,
                area.top() + area.height() * pies[i]->verticalPosition() + side * pies[i]->pieSize() / 2 + 6);
        }
    });
}

// The chart drawn on the printer's page, as large as the page allows.
bool PaintChart(QChartView& view, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // The printable area in the printer's own dots. The viewport is scaled into it with its
    // proportions kept, so the page shows the chart in the shape it has on screen.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    view.render(&painter, QRectF(0, 0, page.width(), page.height()), view.viewport()->rect(), Qt::KeepAspectRatio);
    return painter.end();
}

} // namespace

// The view takes ownership of the chart, and the window owns the view.
ChartWindow::ChartWindow(QChart* chart)
    : view_(new QChartView(chart, this))
{
    setObjectName("ChartWindow");
    view_->setRenderHint(QPainter::Antialiasing);
    auto* print = new QPushButton(QStringLiteral("Stampa"), this);
    print->setObjectName("ButtonStampa");
    auto* pdf = new QPushButton(QStringLiteral("Salva PDF"), this);
    pdf->setObjectName("ButtonSalvaPdf");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(pdf);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, [this] { RunHandler([this] { Print(); }); });
    connect(pdf, &QPushButton::clicked, this, [this] { RunHandler([this] { AskAndSavePdf(); }); });
}

// Returns false when the painter cannot start on the file; the caller tells the user.
bool ChartWindow::SavePdf(const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(windowTitle());
    return PaintChart(*view_, printer);
}

void ChartWindow::AskAndSavePdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salva PDF"), windowTitle() + ".pdf",
        QStringLiteral("PDF (*.pdf)"));
    // An empty path means the dialog was cancelled, which is not an error.
    if (!path.isEmpty() && !SavePdf(path))
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Impossibile scrivere il file ") + path);
}

void ChartWindow::Print()
{
    QPrinter printer;
    // Set before the dialog opens, so that landscape is what the user is first offered.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (Dialogs().ExecModal(dialog) != QDialog::Accepted)
        return;
    if (!PaintChart(*view_, printer))
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Impossibile stampare su ") + printer.printerName());
}

ChartJob::ChartJob(QMap<QString, QString> settings) : settings_(std::move(settings)) { }

ChartJob::~ChartJob() = default;

// Null when the file cannot be read or its type is missing or unknown. Blank lines, lines starting
// with ";" and lines without "=" are skipped; a key given twice keeps its last value.
std::unique_ptr<ChartJob> ChartJob::Open(const QString& templatePath)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    QMap<QString, QString> settings;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (line.isEmpty() || line.startsWith(u';') || equals < 0)
            continue;
        // Cut at the first "=", so a value may contain others. Keys are lowered and values keep
        // their case: "Type = Bar" is stored as type with the value Bar.
        settings.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    if (!Types.contains(settings.value("type").toLower()))
        return nullptr;
    return std::unique_ptr<ChartJob>(new ChartJob(std::move(settings)));
}

// The key must be given in lower case, as Open stored it; an absent one reads as empty.
QString ChartJob::Setting(const QString& key) const
{
    return settings_.value(key);
}

// Unwraps a quoted literal and halves its doubled quotes: 'L''anno' becomes L'anno. Text without
// both outer quotes is only trimmed.
QString ChartJob::FormulaText(const QString& formula)
{
    QString text = formula.trimmed();
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return text;
}

// Goes through two lookups: the setting holds a formula's name, and the formula holds the text.
// Empty when either is missing, and also for a quoted blank, since the text is trimmed again after
// unquoting.
QString ChartJob::Title(const QString& key) const
{
    const QString formula = Setting(key);
    return formula.isEmpty() ? QString() : FormulaText(formulas_.value(formula.toLower())).trimmed();
}

void ChartJob::SetTableLocation(const QString& tablePath)
{
    table_ = tablePath;
}

void ChartJob::SetFormula(const QString& name, const QString& text)
{
    // Lowered here and in Title, so that names match whatever their case.
    formulas_.insert(name.toLower(), text);
}

// Only records the request; Start shows the window. Without this call Start just reads the table,
// which is enough for Render.
void ChartJob::OutputToWindow(const QString& title, int left, int top, int width, int height)
{
    toWindow_ = true;
    windowTitle_ = title;
    windowGeometry_ = QRect(left, top, width, height);
}

void ChartJob::ReadTable()
{
    DesktopTable table(table_, false);
    const QString category = Setting("category"), series = Setting("series"), value = Setting("value");
    // Checked before the old data is dropped, so a missing field leaves the previous grid as it
    // was.
    for (const QString& field : {category, series, value})
        if (!table.HasField(field))
            throw std::runtime_error(QStringLiteral("Campo %1 mancante nella tabella %2").arg(field, table_).toStdString());
    data_ = {};
    struct Riga {
        QString category, series;
        double value;
    };
    // Rows are held back because the grid can be sized only after every category and series has
    // been seen.
    std::vector<Riga> rows;
    for (int record = 0; record < table.RecordCount(); ++record) {
        rows.push_back({table.Value(record, category).toString().trimmed(), table.Value(record, series).toString().trimmed(),
            table.Value(record, value).toDouble()});
        if (!data_.categories.contains(rows.back().category))
            data_.categories << rows.back().category;
        if (!data_.series.contains(rows.back().series))
            data_.series << rows.back().series;
    }
    // Categories are sorted as text, so "10" comes before "2", while series keep the order of
    // their first row. The sort must come before the sums below, which find their column by its
    // place in this list.
    data_.categories.sort();
    // Starts at zero, so a series without a row for some category still has a value there and all
    // series have equal length.
    data_.values.assign(size_t(data_.series.size()), std::vector<double>(size_t(data_.categories.size()), 0.0));
    // Rows with the same pair add up: 5 and 3 for one series and category give 8.
    for (const Riga& row : rows)
        data_.values[size_t(data_.series.indexOf(row.series))][size_t(data_.categories.indexOf(row.category))] += row.value;
}

void ChartJob::Start()
{
    ReadTable();
    if (!toWindow_)
        return;
    // The pointer is released because the window's view takes the chart over.
    window_ = new ChartWindow(BuildChart().release());
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(windowTitle_);
    window_->setGeometry(windowGeometry_);
    window_->show();
}

// Reads only the settings, the formulas and the grid, so Start must have filled the grid first.
// The caller owns the chart returned.
std::unique_ptr<QChart> ChartJob::BuildChart() const
{
    auto chart = std::make_unique<QChart>();
    // Render paints the chart straight after building it, and an animation would be caught at its
    // beginning.
    chart->setAnimationOptions(QChart::NoAnimation);
    const QString type = Setting("type").toLower();
    const bool vertical = Vertical(Setting("axis"));
    const bool depth = Setting("depth").compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
    // Chart titles are read as HTML, so the texts are escaped to show "&" as typed. The line break
    // is added after escaping, or it would appear as text.
    QString title = Title("title").toHtmlEscaped();
    const QString legend = Title("z-title");
    if (!legend.isEmpty())
        title += "<br>" + legend.toHtmlEscaped();
    chart->setTitle(title);

    if (type.startsWith(QLatin1String("pie"))) {
        // One pie per series, side by side; "proportional" pies grow with
        // their series' total (by area).
        double largest = 0;
        std::vector<double> totals;
        // Totals use absolute values, as the slices do, because a pie cannot show a negative
        // share.
        for (const auto& values : data_.values) {
            double total = 0;
            for (double v : values)
                total += std::fabs(v);
            totals.push_back(total);
            largest = std::max(largest, total);
        }
        const int count = int(data_.series.size());
        for (int s = 0; s < count; ++s) {
            auto* pie = new QPieSeries;
            pie->setName(data_.series[s]);
            // Zero values are added too, so slice c is the same category in every pie; the colour
            // copy below relies on it.
            for (int c = 0; c < data_.categories.size(); ++c)
                pie->append(data_.categories[c], std::fabs(data_.values[size_t(s)][size_t(c)]));
            // Each pie gets an equal share of the width, up to 0.7: one pie is 0.7 wide, three are
            // a third each, centred at 1/6, 1/2 and 5/6.
            double size = std::min(0.7, 1.0 / std::max(1, count));
            // The root makes the area, not the diameter, follow the total. With two pies of totals
            // 100 and 25 the sizes are 0.5 and 0.25, a quarter of the area. The test on `largest`
            // avoids dividing by zero when all values are zero.
            if (type == QLatin1String("pies-proportional") && largest > 0)
                size *= std::sqrt(totals[size_t(s)] / largest);
            pie->setPieSize(size);
            pie->setHorizontalPosition((s + 0.5) / std::max(1, count));
            // Must precede the colour copy: the chart's theme colours the slices and the legend
            // gets its markers when the series is added.
            chart->addSeries(pie);
            // One legend for every pie: a category keeps its colour in each
            // and is named once.
            if (s > 0) {
                const QList<QPieSlice*> first = static_cast<QPieSeries*>(chart->series()[0])->slices();
                for (int c = 0; c < pie->count(); ++c)
                    pie->slices()[c]->setBrush(first[c]->brush());
                for (auto* marker : chart->legend()->markers(pie))
                    marker->setVisible(false);
            }
        }
        chart->legend()->setAlignment(Qt::AlignRight);
        if (count > 1)
            NamePies(*chart);
        return chart;
    }

    auto* categories = new QBarCategoryAxis;
    categories->append(data_.categories);
    categories->setTitleText(Title("x-title"));
    auto* values = new QValueAxis;
    values->setTitleText(Title("y-title"));
    // Titles stay with their axis: x-title names the categories and y-title the values, even when
    // the two change sides.
    chart->addAxis(categories, vertical ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, vertical ? Qt::AlignBottom : Qt::AlignLeft);

    // A series can be attached to an axis only when both are already in the chart, hence the axes
    // added above and the series added first here.
    auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(categories);
        series->attachAxis(values);
    };

    if (type == QLatin1String("line") || type == QLatin1String("area")) {
        // Points sit at the categories' places (0, 1, …) on the category
        // axis; areas are stacked, each on the one before.
        std::vector<double> base(size_t(data_.categories.size()), 0.0);
        // Starting both at zero keeps the zero line within the range.
        double low = 0, high = 0;
        for (int s = 0; s < data_.series.size(); ++s) {
            auto* upper = new QLineSeries;
            auto* lower = new QLineSeries;
            for (int c = 0; c < data_.categories.size(); ++c) {
                const double bottom = base[size_t(c)];
                const double top = type == QLatin1String("area") ? bottom + data_.values[size_t(s)][size_t(c)]
                                                                  : data_.values[size_t(s)][size_t(c)];
                // With categories on the left the value becomes x and the category's place becomes
                // y.
                upper->append(vertical ? QPointF(top, c) : QPointF(c, top));
                lower->append(vertical ? QPointF(bottom, c) : QPointF(c, bottom));
                low = std::min({low, top, bottom});
                high = std::max({high, top, bottom});
                if (type == QLatin1String("area"))
                    base[size_t(c)] = top;
            }
            if (type == QLatin1String("area")) {
                auto* area = new QAreaSeries(upper, lower);
                area->setName(data_.series[s]);
                attach(area);
            } else {
                // A line has no lower edge, so the second series is dropped; an area keeps using
                // both.
                delete lower;
                upper->setName(data_.series[s]);
                upper->setPointsVisible(true);
                attach(upper);
            }
        }
        // The two are equal only when there is nothing but zeros or no data at all; the range is
        // then 0 to 1 instead of empty.
        values->setRange(low, high == low ? low + 1 : high);
        values->applyNiceNumbers();
        return chart;
    }

    // Qt has separate classes for sideways bars. The casts give both arms of each choice a common
    // type.
    QAbstractBarSeries* bars = nullptr;
    if (type == QLatin1String("stacked"))
        bars = vertical ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries) : new QStackedBarSeries;
    else if (type == QLatin1String("percent"))
        bars = vertical ? static_cast<QAbstractBarSeries*>(new QHorizontalPercentBarSeries) : new QPercentBarSeries;
    else
        bars = vertical ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries) : new QBarSeries;
    for (int s = 0; s < data_.series.size(); ++s) {
        // One set per series, its values in category order, so that each bar falls on its own
        // category.
        auto* set = new QBarSet(data_.series[s]);
        for (double v : data_.values[size_t(s)])
            *set << v;
        bars->append(set);
    }
    attach(bars);
    // Done after attaching, because Shade starts from the colour the theme gives a set when its
    // series joins the chart.
    if (depth)
        for (QBarSet* set : bars->barSets())
            Shade(set, !vertical);
    // A percent chart keeps the scale the library gives it.
    if (type != QLatin1String("percent"))
        values->applyNiceNumbers();
    return chart;
}

// Needs the grid filled by Start but no window. The chart is built for this one image and goes
// with the scene.
QImage ChartJob::Render(int width, int height) const
{
    QGraphicsScene scene;
    QChart* chart = BuildChart().release();
    scene.addItem(chart); // the scene owns it from here
    chart->setGeometry(0, 0, width, height);
    QImage image(width, height, QImage::Format_ARGB32);
    // A new image holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source and target are the same size, so the chart is drawn at one unit per pixel and not
    // scaled to the scene's own bounds.
    scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    return image;
}

} // namespace report
