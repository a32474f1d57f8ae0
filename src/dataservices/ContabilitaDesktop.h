#pragma once

// The accounts and the journal of the legacy accounting, kept as desktop
// tables under the user's work folder (session value "LavoroDir", to which
// the folder names are appended as the parameter is kept):
//   PCONTI/PCONTI.DB           the chart of accounts, by Codice;
//   PNOTA/PNOTA.DB             journal headers: CodiceInterno,
//                              DataRegistrazione, NRegistrazione, Esercizio
//                              ("C" the current year);
//   PNOTA/PNOTAMOV/PNOTAMOV.DB journal lines: CodiceRegistrazione (the
//                              header's CodiceInterno), Conto, DareAvere
//                              ("D" debit, anything else credit), CodiceIva,
//                              Imposta, ImportoTotale.

#include <QDate>
#include <QList>
#include <QString>

#include "platform/data/DesktopTable.h"

QString TabellaPContiDesktop(const QString& cartellaLavoro);
QString TabellaPNotaDesktop(const QString& cartellaLavoro);
QString TabellaPNotaMovDesktop(const QString& cartellaLavoro);

// The layouts, for creating the tables.
QList<DesktopField> CampiPContiDesktop();
QList<DesktopField> CampiPNotaDesktop();
QList<DesktopField> CampiPNotaMovDesktop();

// One line of an account in the current year's journal.
struct MovimentoContoDesktop {
    QDate DataRegistrazione;
    qint64 NRegistrazione = 0;
    bool Dare = false;
    double Importo = 0; // the tax of a VAT line, the line amount otherwise
};

// The account's lines of the registrations of the current year, by
// registration date and number. Raises std::runtime_error naming the table
// that cannot be read.
QList<MovimentoContoDesktop> MovimentiContoDesktop(const QString& cartellaLavoro, const QString& conto);

// The balance of the lines: the larger total less the smaller, and whether
// the debit is the larger; 0 and no side when they are equal.
struct SaldoDesktop {
    double Saldo = 0;
    QString Lato; // "Dare", "Avere" or empty
};
SaldoDesktop CalcolaSaldoDesktop(const QList<MovimentoContoDesktop>& movimenti);
