/*
 * Reads one account's journal lines from the desktop tables and works out their balance.
 * MovimentiContoDesktop loads the current year's headers into a hash, scans the line table for the
 * account, pairs each line with its header and sorts the result. CalcolaSaldoDesktop then needs
 * only that list, not the tables. The path and layout functions give the location and the fields
 * of the same tables, so a field renamed in a layout must be renamed in the reads too.
 */
#include "dataservices/ContabilitaDesktop.h"

#include <QHash>
#include <algorithm>

#include "platform/sys/ProgramFolder.h"

QString TabellaPContiDesktop(const QString& cartellaLavoro)
{
    return PercorsoInCartella(cartellaLavoro, QStringLiteral("PCONTI/PCONTI.DB"));
}

QString TabellaPNotaDesktop(const QString& cartellaLavoro)
{
    return PercorsoInCartella(cartellaLavoro, QStringLiteral("PNOTA/PNOTA.DB"));
}

QString TabellaPNotaMovDesktop(const QString& cartellaLavoro)
{
    return PercorsoInCartella(cartellaLavoro, QStringLiteral("PNOTA/PNOTAMOV/PNOTAMOV.DB"));
}

QList<DesktopField> CampiPContiDesktop()
{
    using F = DesktopField;
    // Codice is as wide as Mastro, Conto and SottoConto together (2 + 3 + 6 = 11), and Conto in
    // the journal lines has the same width.
    return {F {"Codice", F::Text, 11}, F {"Mastro", F::Text, 2}, F {"Conto", F::Text, 3}, F {"SottoConto", F::Text, 6},
        F {"Descrizione", F::Text, 32}, F {"Natura", F::Text, 2}, F {"Tipo", F::Integer, 9},
        F {"DataUltimoAggiornamento", F::Date}, F {"ProgrDare", F::Number, 15, 2}, F {"ProgrAvere", F::Number, 15, 2},
        F {"TotaleAPDare", F::Number, 15, 2}, F {"TotaleAPAvere", F::Number, 15, 2},
        F {"SaldoAperturaDare", F::Number, 15, 2}, F {"SaldoAperturaAvere", F::Number, 15, 2}};
}

QList<DesktopField> CampiPNotaDesktop()
{
    using F = DesktopField;
    return {F {"CodiceInterno", F::Integer, 10}, F {"DataRegistrazione", F::Date}, F {"NRegistrazione", F::Integer, 10},
        F {"Esercizio", F::Text, 1}};
}

QList<DesktopField> CampiPNotaMovDesktop()
{
    using F = DesktopField;
    return {F {"CodiceRegistrazione", F::Integer, 10}, F {"Conto", F::Text, 11}, F {"DareAvere", F::Text, 1},
        F {"CodiceIva", F::Integer, 6}, F {"Imposta", F::Number, 15, 2}, F {"ImportoTotale", F::Number, 15, 2}};
}

QList<MovimentoContoDesktop> MovimentiContoDesktop(const QString& cartellaLavoro, const QString& conto)
{
    struct Testata {
        QDate Data;
        qint64 Numero;
    };
    // The headers of the current year by internal code: the join of the
    // lines with their registration.
    QHash<qint64, Testata> testate;
    {
        const DesktopTable pnota(TabellaPNotaDesktop(cartellaLavoro), false);
        for (int r = 0; r < pnota.RecordCount(); ++r) {
            if (pnota.Value(r, "Esercizio").toString().trimmed() != QLatin1String("C"))
                continue;
            // A CodiceInterno found twice keeps the later header, because insert replaces the
            // earlier entry.
            testate.insert(pnota.Value(r, "CodiceInterno").toLongLong(),
                {pnota.Value(r, "DataRegistrazione").toDate(), pnota.Value(r, "NRegistrazione").toLongLong()});
        }
    }
    QList<MovimentoContoDesktop> movimenti;
    const DesktopTable righe(TabellaPNotaMovDesktop(cartellaLavoro), false);
    for (int r = 0; r < righe.RecordCount(); ++r) {
        // Only the stored value is trimmed, so `conto` must come without padding or no line
        // matches.
        if (righe.Value(r, "Conto").toString().trimmed() != conto)
            continue;
        const auto testata = testate.constFind(righe.Value(r, "CodiceRegistrazione").toLongLong());
        // The hash holds current-year headers only, so this drops lines of other years as well as
        // lines without a header.
        if (testata == testate.constEnd())
            continue;
        MovimentoContoDesktop movimento;
        movimento.DataRegistrazione = testata->Data;
        movimento.NRegistrazione = testata->Numero;
        movimento.Dare = righe.Value(r, "DareAvere").toString().trimmed() == QLatin1String("D");
        // An empty or non-numeric code converts to 0, and the line then counts with ImportoTotale.
        const bool rigaIva = righe.Value(r, "CodiceIva").toString().trimmed().toInt() > 0;
        movimento.Importo = righe.Value(r, rigaIva ? "Imposta" : "ImportoTotale").toDouble();
        movimenti.append(movimento);
    }
    // The sort is stable, so lines of one registration, equal in date and number, stay in table
    // order.
    std::stable_sort(movimenti.begin(), movimenti.end(), [](const auto& a, const auto& b) {
        return std::pair(a.DataRegistrazione, a.NRegistrazione) < std::pair(b.DataRegistrazione, b.NRegistrazione);
    });
    return movimenti;
}

SaldoDesktop CalcolaSaldoDesktop(const QList<MovimentoContoDesktop>& movimenti)
{
    double dare = 0, avere = 0;
    // The conditional picks the variable to add to: debits of 100 and 50 and a credit of 30 leave
    // dare 150 and avere 30, so the result is 120 on "Dare".
    for (const MovimentoContoDesktop& movimento : movimenti)
        (movimento.Dare ? dare : avere) += movimento.Importo;
    if (dare > avere)
        return {dare - avere, QStringLiteral("Dare")};
    if (avere > dare)
        return {avere - dare, QStringLiteral("Avere")};
    // An empty list ends here too, with both totals at 0.
    return {};
}
