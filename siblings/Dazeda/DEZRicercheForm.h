#pragma once

// The lookup dialog: the rows of the requested table, one search field per
// listed column, the request's filter applied and the starting row
// selected. The choice is the chosen row's return columns.

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>

#include "DazedaRichiesta.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

class QLineEdit;
class QPushButton;
class QTableView;

// The rows of a select, read forward in chunks as the view scrolls.
class DazedaModello final : public QAbstractTableModel {
public:
    DazedaModello(QStringList columns, QStringList captions, int shown);

    // Runs the select (its columns those of the constructor) afresh.
    void Apri(std::unique_ptr<Query> query);
    QString Valore(int row, const QString& column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QList<QStringList> ReadChunk();

    QStringList columns_;
    QStringList captions_;
    int shown_;
    std::unique_ptr<Query> query_;
    QList<QStringList> rows_;
};

class TDEZRicercheForm final : public QDialog {
public:
    // Throws std::runtime_error when the request names a table or column
    // the database does not have, or its filter is not a single SELECT.
    TDEZRicercheForm(Database& database, const DazedaRichiesta& richiesta, QWidget* parent);

    // The return columns of the selected row joined by ";"; empty without one.
    QString Risposta() const;

    QList<QLineEdit*> EditRicerca; // one per listed column, objectName "EditRicerca" + column
    QTableView* GridRicerca;
    QPushButton* ButtonConferma;   // hidden when the request only browses
    QPushButton* ButtonAnnulla;

private:
    void ControllaNomi(Database& database);
    void Ricarica();
    void Posiziona();

    DazedaRichiesta richiesta_;
    Transaction lettura_;
    QStringList colonne_; // listed columns first, then those only returned or positioned on
    DazedaModello* modello_;
};
