// Prints a list of 100,000 rows to PDF through the grid-print project of a
// portrait grid, and reports the time, the pages and the peak memory. The
// pages are laid out to a work file and written one at a time, so memory
// stays flat however long the list is.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "platform/report/GridPrint.h"
#include "buildfolders/BuildFolders.h"

namespace {

class GeneratedRows final : public report::ReportRowSource {
public:
    explicit GeneratedRows(int count) : count_(count) { }
    bool Next() override { return ++row_ <= count_; }
    QString Value(const QString& field) override
    {
        if (field == QLatin1String("CODICE"))
            return QStringLiteral("C%1").arg(row_, 6, 10, QChar('0'));
        if (field == QLatin1String("RAGSOC"))
            return QStringLiteral("Cliente numero %1 S.r.l.").arg(row_);
        return row_ % 2 ? QStringLiteral("Forlì") : QStringLiteral("Reggio nell'Emilia");
    }

private:
    int count_;
    int row_ = 0;
};

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    QFile projectFile(SourceFolder() + "/tests/fixtures/report/grid_portrait.lst");
    if (!projectFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(projectFile.fileName()));
        return 1;
    }
    const QByteArray project = projectFile.readAll();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("list.pdf"));

    const long before = PeakKilobytes();
    QElapsedTimer timer;
    timer.start();
    GeneratedRows source(rows);
    const qint64 printed = report::PrintGridToPdf(project, source, pdf, QStringLiteral("Stampa CLIENTI"));
    const double seconds = timer.elapsed() / 1000.0;

    std::printf("rows printed:     %lld\n", static_cast<long long>(printed));
    std::printf("time:             %.2f s (%.0f rows/s)\n", seconds, printed / seconds);
    std::printf("PDF size:         %.1f MB\n", QFileInfo(pdf).size() / 1048576.0);
    std::printf("peak memory:      %.1f MB (%.1f MB before printing)\n", PeakKilobytes() / 1024.0, before / 1024.0);
    return printed == rows ? 0 : 1;
}
