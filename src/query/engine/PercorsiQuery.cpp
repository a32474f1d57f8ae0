/*
 * Chooses the INI file of a program and turns its Windows path into a local one; PercorsoFileIni
 * itself uses PercorsoLocale to test the folder, yet returns the Windows form.
 */
#include "query/engine/PercorsiQuery.h"

#include <QDir>
#include <algorithm>

#include "platform/sys/ProgramFolder.h"

QString PercorsoFileIni(const QString& nomeFile)
{
    const qsizetype separatore = std::max(nomeFile.lastIndexOf(u'/'), nomeFile.lastIndexOf(u'\\'));
    const QString cartella = nomeFile.left(std::max<qsizetype>(separatore, 0)) + QStringLiteral("/ini_log_err");
    if (separatore > 0 && QDir(PercorsoLocale(cartella)).exists())
        return cartella + QStringLiteral("/dizivev.ini");
    return FileIniWindows;
}

QString PercorsoLocale(const QString& percorso)
{
    QString locale = percorso;
    // The character after the prefix must be "\" or the end, so "C:\WINDOWS2\x" is not taken for
    // the folder.
    if (locale.startsWith(CartellaWindows, Qt::CaseInsensitive)
        && (locale.size() == CartellaWindows.size() || locale[CartellaWindows.size()] == u'\\'))
        locale = ProgramFolder() + locale.mid(CartellaWindows.size() + 1);
    return locale.replace(u'\\', u'/');
}
