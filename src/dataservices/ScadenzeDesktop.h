#pragma once

// The due-date tables of the legacy accounting: SCADCLI.DB (customers) and
// SCADFOR.DB (suppliers), both with the fields below, and the payment terms
// PAGAMENT.DB. Each lies in a folder of its own under the user's work folder
// (user parameter "Directory di lavoro"). Fields are named as the accounting
// names them; DesktopTable shortens them on disk.

#include <QDate>
#include <QList>
#include <QString>

#include "platform/data/DesktopTable.h"

// The layouts, for creating the tables.
QList<DesktopField> CampiScadenzeDesktop();
QList<DesktopField> CampiPagamentiDesktop();

// The paths of the tables under the work folder (a prefix to which the
// folder name is appended directly, as the parameter is kept).
QString TabellaScadCliDesktop(const QString& cartellaLavoro);
QString TabellaScadForDesktop(const QString& cartellaLavoro);
QString TabellaPagamentiDesktop(const QString& cartellaLavoro);

// Whether a record of a due-date table belongs to the document of that date
// and number of that customer or supplier.
bool ScadenzaDesktopDelDocumento(
    const DesktopTable& tabella, int record, const QDate& data, const QString& numero, const QString& persona);
