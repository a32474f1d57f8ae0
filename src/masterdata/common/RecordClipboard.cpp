/*
 * Turns a data set row into tagged text and, in the other direction, turns names and values
 * already taken from such text into a bound INSERT. The INSERT is only set up on the caller's
 * query; executing it is left to the caller.
 */
#include "masterdata/common/RecordClipboard.h"

#include <QDate>

#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"

QString TestoRecordClipboard(DataSet& dati)
{
    QString testo;
    for (int campo = 0; campo < dati.FieldCount(); ++campo) {
        const QString nome = dati.Fields(campo).FieldName;
        testo += '<' + nome + '>' + DataSet::DisplayText(dati.Value(dati.RecNo(), campo)) + "</" + nome + ">\r\n";
    }
    return testo;
}

// Parameters are numbered by column position: columns CODICE and RAGSOC give VALUES(:V0,:V1), with
// codice in V0 even if the pasted text has its own CODICE. The table and column names go into the
// SQL as plain text, so they must come from the program and not from the pasted record.
bool PreparaInserimentoIncollato(Query& query, const QString& tabella, const std::vector<ColonnaIncollata>& colonne,
    const QString& codice, const QStringList& nomi, const QStringList& valori, QString& avviso)
{
    QStringList elenco, parametri;
    QVariantList legati;
    for (size_t i = 0; i < colonne.size(); ++i) {
        const ColonnaIncollata& colonna = colonne[i];
        elenco << colonna.Nome;
        parametri << QString(":V%1").arg(i);
        if (i == 0) {
            legati << codice;
            continue;
        }
        const int posizione = nomi.indexOf(colonna.Nome);
        // A name without a value beside it also ends up empty, and so NULL.
        const QString valore = posizione < 0 ? QString() : valori.value(posizione);
        if (valore.isEmpty()) {
            legati << QVariant();
        } else if (colonna.Tipo == ValoreIncollato::Decimale) {
            // 12,50 is bound as 12.50.
            legati << QString(valore).replace(',', '.');
        } else if (colonna.Tipo == ValoreIncollato::Data) {
            QDate data;
            if (!TryStrToDate(valore, data)) {
                // Leaving here, before query is touched, keeps its earlier statement intact.
                avviso = QString("Attenzione: il valore \"%1\" di %2 non è una data valida").arg(valore, colonna.Nome);
                return false;
            }
            legati << data;
        } else {
            legati << valore;
        }
    }
    query.Close();
    query.SetSQL(QStringList {"INSERT INTO " + tabella + " (" + elenco.join(',') + ")", "VALUES(" + parametri.join(',') + ")"});
    for (int i = 0; i < legati.size(); ++i)
        query.ParamByName(QString("V%1").arg(i)).SetValue(legati[i]);
    return true;
}
