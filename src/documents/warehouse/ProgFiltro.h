#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/db/Query.h"

// The movements of one article in one warehouse and period, as the
// quantity look-ups and the average prices count them. Values are bound; the dates are the
// module's texts (dd/MM/yyyy) turned into dates here, so a start or end
// that is no date fails as a conversion error.
struct ProgFiltro {
    QString magazzino, codice, estensione, chiusura;
    QDate inizio, fine;
    bool contaNessunaOperazione = true; // movements of "no operation" causals left out

    QStringList Righe() const
    {
        QStringList righe{"WHERE (A.MAGAZZINO=:MAGAZZINO)", "AND(A.CODICEARTICOLO=:CODICE)",
            estensione.isEmpty() ? "AND(A.ESTENSIONECODICEART IS NULL)" : "AND(A.ESTENSIONECODICEART=:ESTENSIONE)"};
        if (!chiusura.isEmpty())
            righe << "AND(A.CAUSALE<>:CHIUSURA)";
        if (inizio.isValid())
            righe << "AND(A.DATA>=:INIZIO)";
        righe << "AND(A.DATA<=:FINE)";
        if (contaNessunaOperazione)
            righe << "AND((B.NESSUNAOPERAZIONE IS NULL)OR" << "(B.NESSUNAOPERAZIONE='0'))";
        return righe;
    }

    void Lega(Query& query) const
    {
        query.ParamByName("MAGAZZINO").SetString(magazzino);
        query.ParamByName("CODICE").SetString(codice);
        if (!estensione.isEmpty())
            query.ParamByName("ESTENSIONE").SetString(estensione);
        if (!chiusura.isEmpty())
            query.ParamByName("CHIUSURA").SetString(chiusura);
        if (inizio.isValid())
            query.ParamByName("INIZIO").SetDate(inizio);
        query.ParamByName("FINE").SetDate(fine);
    }
};
