#include "session/TabelleLavoro.h"

#include <QDir>
#include <QFileInfo>

#include "session/Utilita.h"

namespace {

// Opens the table exclusively and empties it; false when another holds it.
bool OccupaESvuota(const QString& percorso, std::unique_ptr<DesktopTable>& tabella)
{
    try {
        tabella = std::make_unique<DesktopTable>(percorso, true, true);
    } catch (const DesktopTableInUse&) {
        return false;
    }
    tabella->Empty();
    return true;
}

} // namespace

QString PreparaTabellaLavoro(QString& percorso, std::unique_ptr<DesktopTable>& tabella)
{
    tabella.reset();
    if (!DesktopTable::Exists(percorso))
        return TabellaNonEsiste;
    if (OccupaESvuota(percorso, tabella))
        return TabellaEsisteLibera;
    const QFileInfo info(percorso);
    do {
        percorso = info.dir().filePath(NomeTabellaLavoroSuccessivo(QFileInfo(percorso).fileName()));
    } while (DesktopTable::Exists(percorso) && !OccupaESvuota(percorso, tabella));
    return TabellaEsisteOccupata;
}

void EliminaTabellaLavoro(const QString& percorso, const QString& nomeDefault, std::unique_ptr<DesktopTable>& tabella)
{
    if (QFileInfo(percorso).fileName().compare(nomeDefault, Qt::CaseInsensitive) == 0)
        return;
    tabella.reset();
    if (DesktopTable::Exists(percorso) && !DesktopTable::Remove(percorso))
        qWarning("Tabella di lavoro non eliminata: %s", qPrintable(DesktopTable::FilePath(percorso)));
}
