#pragma once

// What the report tests share: golden files, screenshots for reviewers and
// the poppler tools that read a PDF back.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "support/Screenshots.h"
#include "buildfolders/BuildFolders.h"

// The bytes of tests/fixtures/report/<name>.
inline QByteArray ReportGolden(const QString& name)
{
    QFile file(SourceFolder() + "/tests/fixtures/report/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Beside the golden file, what the test produced, for a reviewer to diff.
inline void ReportActual(const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(BuildFolder() + "/report-actual");
    QFile file(BuildFolder() + "/report-actual/" + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QString ScreensFolder()
{
    const QString folder = BuildFolder() + "/screens/";
    QDir().mkpath(folder);
    return folder;
}

// The text a test printed against its golden file
// tests/fixtures/report/<name>; what it printed goes beside it for a
// reviewer to diff (build/report-actual/<name>).
inline bool SameAsGoldenText(const QString& text, const QString& name)
{
    ReportActual(name, text.toUtf8());
    return text == QString::fromUtf8(ReportGolden(name));
}

// The text of a PDF as pdftotext lays it out; empty when it cannot be read.
inline QString PdfText(const QString& pdf, int firstPage = 0, int lastPage = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (firstPage > 0)
        arguments << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        arguments << QStringLiteral("-l") << QString::number(lastPage);
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The size in points of the first page of a PDF, as pdfinfo reads it; empty
// when it cannot be read.
inline QSizeF PdfPageSize(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                                             .match(QString::fromUtf8(process.readAllStandardOutput()));
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble()) : QSizeF();
}

// Page 1 of a PDF as build/screens/<name>.png.
inline bool PdfFirstPageToPng(const QString& pdf, const QString& name)
{
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
        pdf, ScreensFolder() + name});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}
