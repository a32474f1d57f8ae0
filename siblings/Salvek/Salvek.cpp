// Stand-in for the contacts library: the contact history of a customer, the
// rows of CONTATT kept for it, newest first, in a window of their own, and
// the preview of a contact list the module wrote. The
// company database is found the way the ERP's own programs find it.

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>
#include <string>

#include "SiblingAbi.h"
#include "SiblingAnswer.h"
#include "SiblingCompany.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

// Shows two modal grids read from the company database: the contact history of a customer and the
// contents of a saved contact list. Each export calls one worker, which checks for a graphical
// application, connects, reads everything in a read-only transaction and ends it before opening
// its window, so no transaction stays open while the user looks at the rows. Workers report
// failures by throwing. ShowContattiClienteFormE passes the reason back in the caller's buffer,
// AnteprimaListaSel only logs it, and both then return -1.
void SalvekMostra(int32_t user, const char* customerCode)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("Nessuna applicazione grafica in esecuzione");
    if (!customerCode || !*customerCode)
        throw std::runtime_error("Cliente non indicato");
    const QString codice = QString::fromUtf8(customerCode);
    Database company;
    SiblingConnect(company, SiblingArchivio(user, SiblingFolderOf(reinterpret_cast<const void*>(&SalvekMostra))));
    Transaction transaction(&company);
    // Sees only committed data and does not wait on locks, so a contact being edited elsewhere
    // does not block the reading.
    transaction.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query query(&company, &transaction);

    query.SetSQL(QStringLiteral("SELECT RAGSOC FROM CLIENTI WHERE CODICE=:CODICE"));
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    // A code with no customer row is not an error: the name stays empty, the title shows the code
    // alone, and any contacts stored under that code are still listed.
    const QString ragsoc = query.Eof() ? QString() : query.Fields(0).AsString();
    // The same query object runs the contacts statement next, so the first result is closed before
    // its SQL is replaced.
    query.Close();

    QDialog form(QApplication::activeWindow());
    form.setObjectName("ContattiClienteForm");
    form.setWindowTitle("Storico contatti - " + codice + (ragsoc.isEmpty() ? QString() : " " + ragsoc));
    form.resize(820, 480);
    auto* griglia = new QTableWidget(&form);
    griglia->setObjectName("GridContatti");
    const QStringList titoli {"Data", "Ora", "Operatore", "Titolo", "Note"};
    griglia->setColumnCount(int(titoli.size()));
    griglia->setHorizontalHeaderLabels(titoli);
    griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    griglia->horizontalHeader()->setStretchLastSection(true);

    // CLIFOR='C' keeps out rows of other kinds that share the same code. The contact code comes
    // last in the order, so contacts with the same date and time still have a fixed sequence,
    // highest code first.
    query.SetSQL(QStringList {"SELECT DATACONTATTO, ORACONTATTO, OPERATORE, TITOLO, NOTE", "FROM CONTATT",
        "WHERE CLIFOR='C' AND CODICECLIFOR=:CODICE", "ORDER BY DATACONTATTO DESC, ORACONTATTO DESC, CODICE DESC"});
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const int riga = griglia->rowCount();
        griglia->insertRow(riga);
        const Field& data = query.Fields(0);
        // The values follow the order of the SELECT and of the titles, so a new column must be
        // added in all three places. A null date becomes an empty cell, and simplified() turns
        // line breaks and repeated spaces in the notes into single spaces, so that a note fits on
        // one line.
        const QStringList valori {data.IsNull() ? QString() : data.AsDate().toString("dd/MM/yyyy"),
            query.Fields(1).AsString(), query.Fields(2).AsString(), query.Fields(3).AsString(),
            query.Fields(4).AsString().simplified()};
        for (int colonna = 0; colonna < valori.size(); ++colonna)
            griglia->setItem(riga, colonna, new QTableWidgetItem(valori[colonna]));
    }
    query.Close();
    // Nothing was written, so rolling back merely ends the transaction. The grid holds its own
    // copies of the texts and no longer needs the query.
    transaction.Rollback();
    griglia->resizeColumnsToContents();

    // Created after the loop because the count is taken from the rows of the filled grid; a
    // customer without contacts gets an empty grid and "Contatti: 0".
    auto* conteggio = new QLabel(QString("Contatti: %1").arg(griglia->rowCount()), &form);
    conteggio->setObjectName("LabelConteggio");
    auto* chiudi = new QPushButton("&Chiudi", &form);
    chiudi->setObjectName("ButtonChiudi");
    QObject::connect(chiudi, &QPushButton::clicked, &form, &QDialog::accept);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(griglia, 1);
    layout->addWidget(conteggio);
    layout->addWidget(chiudi, 0, Qt::AlignRight);
    form.exec();
}

// The contacts of a list in a window of their own; the number listed.
int SalvekAnteprimaLista(int32_t user, int32_t listId)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("Nessuna applicazione grafica in esecuzione");
    Database company;
    // The address of this function serves only to locate the library's own folder, from which the
    // user database is reached.
    SiblingConnect(company, SiblingArchivio(user, SiblingFolderOf(reinterpret_cast<const void*>(&SalvekAnteprimaLista))));
    Transaction transaction(&company);
    transaction.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query query(&company, &transaction);
    query.SetSQL(QStringLiteral("SELECT TITOLO FROM CONTATT_LISTE WHERE ID=:ID"));
    query.ParamByName("ID").SetInteger(listId);
    query.Open();
    // Unlike an unknown customer in SalvekMostra, an unknown list stops here, before any window is
    // created. An existing list without contacts goes on and shows an empty grid.
    if (query.Eof())
        throw std::runtime_error("Lista contatti " + std::to_string(listId) + " non trovata");
    const QString titolo = query.Fields(0).AsString();
    query.Close();

    QDialog form(QApplication::activeWindow());
    form.setObjectName("ListaContattiForm");
    form.setWindowTitle("Lista contatti - " + titolo);
    form.resize(900, 480);
    auto* griglia = new QTableWidget(&form);
    griglia->setObjectName("GridContatti");
    const QStringList titoli {"Codice", "Cliente", "Ragione sociale", "Titolo", "Note"};
    griglia->setColumnCount(int(titoli.size()));
    griglia->setHorizontalHeaderLabels(titoli);
    griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    griglia->horizontalHeader()->setStretchLastSection(true);
    // The inner join leaves out list entries whose contact is no longer in CONTATT, so the count
    // can be lower than the number of entries. Rows come in the order of the entries' ids, not by
    // date.
    query.SetSQL(QStringList {"SELECT C.CODICE, C.CODICECLIFOR, C.RAGSOC, C.TITOLO, C.NOTE", "FROM CONTATT_LISTE_DETT D",
        "INNER JOIN CONTATT C ON C.CODICE=D.CODICECONTATTO", "WHERE D.IDLISTA=:ID", "ORDER BY D.ID"});
    query.ParamByName("ID").SetInteger(listId);
    for (query.Open(); !query.Eof(); query.Next()) {
        const int riga = griglia->rowCount();
        griglia->insertRow(riga);
        // The bound 5 must match both the number of titles and the number of selected columns.
        for (int colonna = 0; colonna < 5; ++colonna)
            griglia->setItem(riga, colonna, new QTableWidgetItem(query.Fields(colonna).AsString().simplified()));
    }
    query.Close();
    transaction.Rollback();
    griglia->resizeColumnsToContents();
    auto* conteggio = new QLabel(QString("Contatti: %1").arg(griglia->rowCount()), &form);
    conteggio->setObjectName("LabelConteggio");
    auto* chiudi = new QPushButton("&Chiudi", &form);
    chiudi->setObjectName("ButtonChiudi");
    QObject::connect(chiudi, &QPushButton::clicked, &form, &QDialog::accept);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(griglia, 1);
    layout->addWidget(conteggio);
    layout->addWidget(chiudi, 0, Qt::AlignRight);
    form.exec();
    // Still valid after the window is closed, since the dialog that owns the grid lives until this
    // function returns. An empty list gives 0, which callers can tell from the -1 of a failure.
    return griglia->rowCount();
}

} // namespace

SIBLING_EXPORT int32_t AnteprimaListaSel(int32_t user, int32_t listId)
{
    try {
        return SalvekAnteprimaLista(user, listId);
    } catch (const std::exception& failure) {
        qWarning("AnteprimaListaSel: %s", failure.what());
    } catch (...) {
        qWarning("AnteprimaListaSel: errore sconosciuto");
    }
    return -1;
}

SIBLING_EXPORT int32_t ShowContattiClienteFormE(int32_t user, int32_t, const char* customerCode, char* error,
    int32_t size)
{
    // Nothing may leave the library as an exception.
    try {
        SalvekMostra(user, customerCode);
        // Returned only after the window is closed; the error buffer is left untouched in this
        // case.
        return 1;
    } catch (const std::exception& failure) {
        SiblingAnswer(failure.what(), error, size);
    } catch (...) {
        SiblingAnswer("Errore sconosciuto", error, size);
    }
    return -1;
}
