// Stand-in for the legacy print library: the ledger of a customer's account
// as the older accounting keeps it, the desktop tables under the user's work
// folder (user parameter "Directory di lavoro"), laid out on pages by the
// module's report renderer and shown in its preview.

#include <QApplication>
#include <stdexcept>
#include <string>

#include "SiblingAbi.h"
#include "SiblingAnswer.h"
#include "SiblingCompany.h"
#include "dataservices/ContabilitaDesktop.h"
#include "platform/format/Formats.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/TableReport.h"

namespace {

// Lays out the ledger of one account as a table with a running balance and a totals row, and shows
// it in a preview. ShowPartitarioCliFormE calls PridolMostra, which finds the user's work folder,
// takes the account's description from the chart of accounts and loads its movements. The rows
// pass through a TableWriter into a PageSpool, which the preview then displays. Each failed check
// throws, and the export turns the exception into a message in the caller's buffer and -1.
QString PridolImporto(double valore)
{
    return FormatFloat("###,###,##0.00", valore);
}

void PridolMostra(int32_t user, const char* account)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("Nessuna applicazione grafica in esecuzione");
    if (!account || !*account)
        throw std::runtime_error("Conto non indicato");
    ApplyModuleFormats();
    const QString conto = QString::fromUtf8(account);
    const QString lavoro = SiblingParametro(user, SiblingFolderOf(reinterpret_cast<const void*>(&PridolMostra)),
        "Directory di lavoro");
    if (lavoro.isEmpty())
        throw std::runtime_error(QString("Directory di lavoro dell'utente %1 non impostata").arg(user).toStdString());

    // Declared outside the block because the heading needs it later, while the chart of accounts
    // table is released as soon as the block ends.
    QString descrizione;
    {
        const DesktopTable conti(TabellaPContiDesktop(lavoro), false);
        const int record = conti.Find("Codice", conto);
        if (record < 0)
            throw std::runtime_error(("Conto \"" + conto + "\" non trovato nel piano dei conti").toStdString());
        descrizione = conti.Value(record, "Descrizione").toString().trimmed();
    }
    const QList<MovimentoContoDesktop> movimenti = MovimentiContoDesktop(lavoro, conto);

    report::TableLayout layout;
    layout.headingArea = QRect(730, 700, 19500, 1200);
    layout.headings = {"Partitario conto " + conto + " " + descrizione, "Esercizio corrente"};
    layout.pageNumbers = true;
    layout.pageNumberArea = QRect(12530, 28250, 7650, 600);
    // The column widths add up to 19500, the width of headingArea; changing one means adjusting
    // another to keep the table aligned with the heading.
    layout.columns = {{"Data reg.", "DATA", 3000, 0}, {"N. reg.", "NUMERO", 2500, 2}, {"Dare", "DARE", 4600, 2},
        {"Avere", "AVERE", 4600, 2}, {"Saldo", "SALDO", 4800, 2}};
    report::PageSpool spool(layout.page);
    report::TableWriter pagine(layout, spool);
    double dare = 0, avere = 0;
    // Each amount goes to one side only, and the balance printed is debit minus credit so far. A
    // debit of 100 followed by a credit of 30 prints 100 and then 70; the balance turns negative
    // when credits exceed debits.
    for (const MovimentoContoDesktop& movimento : movimenti) {
        (movimento.Dare ? dare : avere) += movimento.Importo;
        pagine.Row({movimento.DataRegistrazione.toString("dd/MM/yyyy"), QString::number(movimento.NRegistrazione),
            movimento.Dare ? PridolImporto(movimento.Importo) : QString(),
            movimento.Dare ? QString() : PridolImporto(movimento.Importo), PridolImporto(dare - avere)});
    }
    // The closing balance is computed from the whole list and carries its side as a suffix when
    // there is one, unlike the signed balances of the rows. The two empty texts fill the date and
    // number columns.
    const SaldoDesktop saldo = CalcolaSaldoDesktop(movimenti);
    pagine.Total("Totali", {QString(), QString(), PridolImporto(dare), PridolImporto(avere),
        PridolImporto(saldo.Saldo) + (saldo.Lato.isEmpty() ? QString() : " " + saldo.Lato)});
    // Must follow the last row and the totals, and precede the preview, which is built on the
    // spool.
    pagine.Finish();
    report::ReportPreview preview(spool, "Partitario " + conto, QApplication::activeWindow());
    preview.setObjectName("PartitarioCliForm");
    preview.exec();
}

} // namespace

SIBLING_EXPORT int32_t ShowPartitarioCliFormE(int32_t user, const char* account, char* error, int32_t size)
{
    // Nothing may leave the library as an exception.
    try {
        PridolMostra(user, account);
        return 1;
    } catch (const std::exception& failure) {
        SiblingAnswer(failure.what(), error, size);
    } catch (...) {
        SiblingAnswer("Errore sconosciuto", error, size);
    }
    return -1;
}
