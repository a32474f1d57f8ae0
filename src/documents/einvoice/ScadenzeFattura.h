#pragma once

// The due dates of a sales invoice in SCADCLI: those of its date, number and
// customer (another customer's invoice may share the date, number and line),
// on its line or on none.

#include <QDate>
#include <QString>

#include "platform/db/Query.h"

inline QString CondizioneScadenzeFattura(const QString& linea)
{
    return QStringLiteral("DATADOCUMENTO=:DATA AND NUMERODOCUMENTO=:NUMERO AND CODICEPERSONA=:CLIENTE AND ")
        + (linea.isEmpty() ? QStringLiteral("LINEADOCUMENTO='NO LINEA'")
                           : QStringLiteral("( LINEADOCUMENTO=:LINEA OR LINEADOCUMENTO='NO LINEA' )"));
}

inline void LegaScadenzeFattura(
    Query& query, const QDate& data, const QString& numero, const QString& cliente, const QString& linea)
{
    query.ParamByName("DATA").SetDate(data);
    query.ParamByName("NUMERO").SetString(numero);
    query.ParamByName("CLIENTE").SetString(cliente);
    if (!linea.isEmpty())
        query.ParamByName("LINEA").SetString(linea);
}
