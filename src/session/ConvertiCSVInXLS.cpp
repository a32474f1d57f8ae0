/*
 * Converts a CSV file through a function of a library loaded at run time and reports the outcome
 * as a code or as a text. Calls go down through three layers: the shortest form fixes the
 * separator, the middle one turns the code into a message, and the lowest loads the library and
 * makes the call.
 */
#include "session/ConvertiCSVInXLS.h"

#include "SiblingAbi.h"
#include "platform/sys/SiblingLibrary.h"

int ConvertiCSVInXLSCodice(const QString& fileCSV, const QString& fileXLS, const QString& separatore,
    const QString& colonne)
{
    SiblingLibrary vidazi(QStringLiteral("Vidazi"));
    if (!vidazi.Loaded())
        return 1;
    const auto converti = vidazi.Resolve<SiblingCSVToXLSNum>("CSVToXLSNum");
    if (!converti)
        return 2;
    // The separator is one character.
    const int esito = converti(fileCSV.toUtf8().constData(), fileXLS.toUtf8().constData(),
        separatore.left(1).toUtf8().constData(), colonne.toUtf8().constData());
    // Only 1 counts as success; any other answer of the library becomes code 3.
    return esito == 1 ? 0 : 3;
}

bool ConvertiCSVInXLSMessaggio(const QString& fileCSV, const QString& fileXLS, const QString& separatore,
    const QString& colonne, QString& messaggio)
{
    // Cleared first, so a successful conversion leaves no earlier text behind.
    messaggio.clear();
    switch (ConvertiCSVInXLSCodice(fileCSV, fileXLS, separatore, colonne)) {
    case 0: return true;
    case 1: messaggio = "File \"" + SiblingLibrary::FileNameFor(QStringLiteral("Vidazi")) + "\" mancante"; break;
    case 2: messaggio = "Funzione \"CSVToXLSNum\" non trovata nel file \"" + SiblingLibrary::FileNameFor(QStringLiteral("Vidazi")) + "\""; break;
    default: messaggio = QStringLiteral("Impossibile effettuare la conversione del file CSV in Excel"); break;
    }
    return false;
}

bool ConvertiCSVInXLS(const QString& fileCSV, const QString& fileXLS, const QString& colonne, QString& messaggio)
{
    return ConvertiCSVInXLSMessaggio(fileCSV, fileXLS, QStringLiteral(";"), colonne, messaggio);
}
