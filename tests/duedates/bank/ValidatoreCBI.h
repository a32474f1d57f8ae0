#pragma once

#include <QByteArray>
#include <QString>
#include <QRegularExpression>
#include <QStringList>

// A structural check of a RiBa presentation file in the CBI layout, written
// from the layout itself and independent of the writer: the errors found,
// none for a sound file.
//
// It checks the line ends (CR LF after every line, the last one too), the
// length (120) and the characters (printable ASCII) of every record, the
// header first and the trailer last with the same SIA code, ABI, dates and
// medium name, the seven records 14, 20, 30, 40, 50, 51, 70 of every
// instalment in that order with its progressive number from 1 on, the fixed
// fields of record 14, and the counts and total of the trailer against the
// records before it.
inline QStringList ValidaFileCBI(const QByteArray& file, const QString& testa = "IB", const QString& coda = "EF")
{
    QStringList errori;
    if (!file.endsWith("\r\n"))
        errori << "the file does not end with CR LF";
    QList<QByteArray> linee = file.split('\n');
    if (!linee.isEmpty() && linee.last().isEmpty())
        linee.removeLast();
    QStringList righe;
    for (int i = 0; i < linee.size(); ++i) {
        QByteArray linea = linee[i];
        if (!linea.endsWith('\r'))
            errori << QString("line %1: not ended by CR LF").arg(i + 1);
        else
            linea.chop(1);
        for (const char c : linea) {
            if (c < 0x20 || c > 0x7E) {
                errori << QString("line %1: character %2 outside printable ASCII").arg(i + 1).arg(int(uchar(c)));
                break;
            }
        }
        if (linea.size() != 120)
            errori << QString("line %1: %2 characters").arg(i + 1).arg(linea.size());
        righe << QString::fromLatin1(linea);
    }
    if (righe.size() < 2 || (righe.size() - 2) % 7 != 0) {
        errori << QString("%1 records: not a header, 7 per instalment and a trailer").arg(righe.size());
        return errori;
    }
    const auto campo = [](const QString& riga, int da, int a) { return riga.mid(da - 1, a - da + 1); };
    const QString& ib = righe.first();
    const QString& ef = righe.last();
    if (campo(ib, 1, 3) != " " + testa)
        errori << "header type " + campo(ib, 1, 3);
    if (campo(ef, 1, 3) != " " + coda)
        errori << "trailer type " + campo(ef, 1, 3);
    for (const QString* r : { &ib, &ef }) {
        if (campo(*r, 114, 114) != "E" || campo(*r, 115, 120).trimmed() != "")
            errori << "header/trailer: no E at 114";
        if (campo(*r, 14, 19) != campo(*r, 40, 45))
            errori << "header/trailer: creation dates differ";
    }
    if (campo(ib, 4, 45) != campo(ef, 4, 45))
        errori << "header and trailer differ in SIA, ABI, dates or medium";
    if (campo(ib, 46, 113).trimmed() != "")
        errori << "header: not blank at 46-113";

    const int rate = int(righe.size() - 2) / 7;
    const QStringList tipi { "14", "20", "30", "40", "50", "51", "70" };
    qint64 totale = 0;
    for (int n = 1; n <= rate; ++n) {
        const QString progressivo = QString::number(n).rightJustified(7, '0');
        for (int k = 0; k < 7; ++k) {
            const QString& r = righe[1 + (n - 1) * 7 + k];
            if (campo(r, 1, 3) != " " + tipi[k])
                errori << QString("instalment %1: record %2 where %3 was due").arg(n).arg(campo(r, 1, 3), tipi[k]);
            if (campo(r, 4, 10) != progressivo)
                errori << QString("instalment %1, record %2: progressive %3").arg(n).arg(tipi[k], campo(r, 4, 10));
        }
        const QString& r14 = righe[1 + (n - 1) * 7];
        if (campo(r14, 29, 33) != "30000" || campo(r14, 47, 47) != "-" || campo(r14, 120, 120) != "E")
            errori << QString("instalment %1: fixed fields of record 14").arg(n);
        if (campo(r14, 11, 16) != campo(ib, 14, 19))
            errori << QString("instalment %1: record 14 not dated as the header").arg(n);
        QString cifre = campo(r14, 34, 46);
        cifre.remove(QRegularExpression("[^0-9]"));
        totale += cifre.toLongLong();
        const QString& r51 = righe[1 + (n - 1) * 7 + 5];
        if (campo(r51, 11, 20) != QString::number(n).rightJustified(10, '0'))
            errori << QString("instalment %1: receipt number %2").arg(n).arg(campo(r51, 11, 20));
        if (righe[1 + (n - 1) * 7 + 6].mid(10).trimmed() != "")
            errori << QString("instalment %1: record 70 not blank").arg(n);
    }
    if (campo(ef, 46, 52) != QString::number(rate).rightJustified(7, '0'))
        errori << "trailer: instalment count " + campo(ef, 46, 52);
    QString totaleCoda = campo(ef, 53, 67);
    totaleCoda.remove(QRegularExpression("[^0-9]"));
    if (totaleCoda.toLongLong() != totale)
        errori << QString("trailer: total %1, records give %2 cents").arg(campo(ef, 53, 67)).arg(totale);
    if (campo(ef, 68, 82) != QString(15, '0') || campo(ef, 90, 97) != QString(8, '0'))
        errori << "trailer: zero fields";
    if (campo(ef, 83, 89) != QString::number(righe.size()).rightJustified(7, '0'))
        errori << "trailer: record count " + campo(ef, 83, 89);
    return errori;
}
