// Stand-in for the document viewer: shows the invoice it is given, its
// header as the documents table holds it, in a window of its own. The
// company database is found the way the ERP's own programs find it. The
// viewer answers nothing; a document it cannot show is said in its window.

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <string>

#include "SiblingAbi.h"
#include "SiblingCompany.h"
#include "platform/data/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

// Shows one invoice header in a modal window, as a grid with one row of name and value for each
// field that is not null. Both exports go through NemraChiama and differ only in the flag that
// picks the table. The widgets exist before the database is touched, so a failed connection or
// query still ends in a window, with the reason in its status label. Without a running
// QApplication nothing is shown, and the export still returns 1.
void NemraMostra(int32_t user, int32_t id, const char* line, bool purchase)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QString table = purchase ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    const QString linea = line ? QString::fromLatin1(line) : QString();
    QDialog form(QApplication::activeWindow());
    form.setObjectName("VisualizzaFatturaForm");
    auto* griglia = new QTableWidget(&form);
    griglia->setObjectName("GridDocumento");
    griglia->setColumnCount(2);
    griglia->setHorizontalHeaderLabels({"Campo", "Valore"});
    griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia->horizontalHeader()->setStretchLastSection(true);
    auto* stato = new QLabel(&form);
    stato->setObjectName("LabelStato");
    // Set before the read so that the window has a title even when the read fails. With id 12 and
    // line "3" a sale gives "Fattura ID 12 linea 3"; the document number is appended only once the
    // record is found.
    QString titolo = (purchase ? "Fattura di acquisto" : "Fattura") + QString(" ID %1 linea %2").arg(id).arg(linea);
    try {
        Database company;
        SiblingConnect(company, SiblingArchivio(user, SiblingFolderOf(reinterpret_cast<const void*>(&NemraMostra))));
        Transaction transaction(&company);
        // Read only, seeing the latest committed version of the record, and without waiting on
        // locks, so an invoice being edited elsewhere does not hold up the window.
        transaction.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
        Query query(&company, &transaction);
        // A table name cannot be a query parameter, so it is joined into the text. It can only be
        // one of the two literals above; the id is bound.
        query.SetSQL(QStringList {"SELECT", "  *", "FROM", "  " + table, "WHERE", "  ID=:ID"});
        query.ParamByName("ID").SetInteger(id);
        query.Open();
        if (query.Eof()) {
            stato->setText("Documento non trovato");
        } else {
            titolo += " - N. " + query.FieldByName("NDOCUMENTO").AsString();
            for (int i = 0; i < query.FieldCount(); ++i) {
                const Field& campo = query.Fields(i);
                if (campo.IsNull())
                    continue;
                const int riga = griglia->rowCount();
                griglia->insertRow(riga);
                griglia->setItem(riga, 0, new QTableWidgetItem(campo.FieldName()));
                griglia->setItem(riga, 1, new QTableWidgetItem(DataSet::DisplayText(campo.Value())));
            }
        }
        transaction.Rollback();
    } catch (const std::exception& failure) {
        // Rows added before a failure stay in the grid beside the message.
        stato->setText(QString::fromUtf8(failure.what()));
    }
    form.setWindowTitle(titolo);
    form.resize(600, 500);
    auto* chiudi = new QPushButton("&Chiudi", &form);
    chiudi->setObjectName("ButtonChiudi");
    QObject::connect(chiudi, &QPushButton::clicked, &form, &QDialog::accept);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(griglia, 1);
    layout->addWidget(stato);
    layout->addWidget(chiudi, 0, Qt::AlignRight);
    form.exec();
}

// Nothing may leave the library as an exception.
int32_t NemraChiama(int32_t user, int32_t id, const char* line, bool purchase)
{
    try {
        NemraMostra(user, id, line, purchase);
        // Reached once the user has closed the window, also when that window only said that the
        // document was not found.
        return 1;
    } catch (const std::exception& failure) {
        qWarning("Nemra: %s", failure.what());
    } catch (...) {
        qWarning("Nemra: errore sconosciuto");
    }
    return -1;
}

} // namespace

SIBLING_EXPORT int32_t VisualizzaFattura(int32_t user, int32_t id, const char* line)
{
    return NemraChiama(user, id, line, false);
}

SIBLING_EXPORT int32_t VisualizzaFatturaCarico(int32_t user, int32_t id, const char* line)
{
    return NemraChiama(user, id, line, true);
}
