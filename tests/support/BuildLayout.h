#pragma once

// What the build lays out beside the host, as the installation ships it: the
// print projects in "Report" and the chart templates in "report". A test's
// program folder takes copies of them, so a print finds exactly what ships
// and a test that writes there leaves the build's own files alone.

#include <QDir>
#include <QFile>
#include <QString>

#include "buildfolders/BuildFolders.h"
#include "platform/sys/ProgramFolder.h"

// Copies the build's "Report" and "report" folders into the program folder
// (given with a final "/" or without); false when a file could not be copied.
inline bool CopiaReportDellaBuild(const QString& programFolder)
{
    bool copied = true;
    for (const QString& folder : {QStringLiteral("Report"), QStringLiteral("report")}) {
        const QDir from(BuildFolder() + "/" + folder);
        const QDir to(PercorsoInCartella(programFolder, folder));
        QDir().mkpath(to.path());
        for (const QString& name : from.entryList(QDir::Files)) {
            QFile::remove(to.filePath(name));
            copied = QFile::copy(from.filePath(name), to.filePath(name)) && copied;
        }
    }
    return copied;
}
