/*
 * Builds a free name for a print file, writes its lines under a given path and escapes text for
 * XML; the functions share no state.
 */
#include "framework/FileStampa.h"

#include <QFile>
#include <QFileInfo>

#include "framework/RaduveZIZ.h"
#include "platform/format/Cp1252.h"
#include "platform/format/Formats.h"

QString NomeFileStampa(const QString& cartella, const QString& prefisso, const QDateTime& momento,
    const QString& estensione)
{
    QString base = cartella;
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    base += prefisso + FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), momento);
    QString percorso = base + estensione;
    // With base "p/X" and ".txt", an existing "p/X.txt" gives "p/X_1.txt", then "p/X_2.txt", until
    // a name is free.
    for (int n = 1; QFileInfo::exists(percorso); ++n)
        percorso = base + u'_' + QString::number(n) + estensione;
    return percorso;
}

void ScriviFileTesto(const QString& percorso, const QStringList& righe)
{
    QFile file(percorso);
    QByteArray testo;
    for (const QString& riga : righe)
        testo += ToCp1252(riga) + "\r\n";
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(testo) != testo.size())
        throw ErroreStampa(QStringLiteral("Impossibile scrivere il file ") + percorso + QStringLiteral(": ")
            + file.errorString());
}

QString EscapeXML(const QString& testo)
{
    QString risultato = testo;
    // The ampersand goes first: replaced last, it would escape the ampersands of the entities just
    // made.
    risultato.replace(u'&', QStringLiteral("&amp;"));
    risultato.replace(u'<', QStringLiteral("&lt;"));
    risultato.replace(u'>', QStringLiteral("&gt;"));
    return risultato;
}
