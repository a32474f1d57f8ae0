#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class Query;
class QueryDataSet;
class TRIVAvod;
class TTabXForm;
class Transaction;
struct TRichiestaDADUdev;

// The rows of a portal order list: the grid on the list's query and the
// orders the user picks among them, one by double click or all at once.
// The form keeps the grid, the query and the picked session ids; this
// works on them.
class ListaOrdiniPortale {
public:
    // primaRigaSenzaCella: without a current cell a row's text is read from
    // the first row rather than from where the query stands.
    ListaOrdiniPortale(TRIVAvod& griglia, QueryDataSet& ordini, QStringList& selezionati, bool primaRigaSenzaCella);

    // The top of the form: the list's title with the refresh and selection
    // buttons, the instructions, then the grid; the form's own rows go on
    // in the layout returned.
    QVBoxLayout* Disponi(QWidget& form, QLabel& titolo, QLabel& istruzioni, QPushButton& aggiorna, QPushButton& seleziona,
        QPushButton& deseleziona);
    // The picked orders painted on the desktop's background colour, their
    // text in testoSelezionato.
    void ColoraSelezionati(const QColor& testoSelezionato);
    // The grid of the list's table on the query, its look saved whenever
    // the query closes outside a search; then the query opened.
    void Apri(TTabXForm& hub, int progetto, int situazione, const QString& tabella,
        const std::function<void()>& primaDiAprire);

    QString TestoRiga(const char* campo);
    // The grid's current row moved to where the query stands.
    void SegueCursore();
    // The current row's order in or out of the picked ones: true when it
    // went in (never on an empty list).
    bool InvertiSelezione();
    // Every order of the list picked; bloccato, when given, stays disabled
    // while they are read.
    void SelezionaTutti(QWidget* bloccato = nullptr);
    void DeselezionaTutti();
    // The list read again on a fresh transaction: what is pending is lost.
    void Riapri(Transaction& transazione);
    // The same, staying on the order that was current.
    void Aggiorna(Transaction& transazione);

private:
    TRIVAvod& griglia_;
    QueryDataSet& ordini_;
    QStringList& selezionati_;
    bool primaRigaSenzaCella_;
};

// Saves the failing statement in fileSql of the bin folder, where support
// looks for it, and shows the error of the portal order.
void SegnalaErroreOrdinePortale(TTabXForm& hub, const QString& fileSql, const Query& query, const QString& prefisso,
    const QString& idSessione);

// The portal order "ANNULLATO" in tabella; a failure has had its error box
// (the statement saved in fileSql).
bool AnnullaOrdinePortale(TTabXForm& hub, Query& query, const QString& tabella, const QString& fileSql,
    const QString& idSessione);

// "Vedi Dettagli": the cart rows of the order idSessione of tabellaOrdini,
// as the request (table, situations, columns) names them, in the lookup
// library's viewer. Without the library nothing happens.
void VediDettagliOrdinePortale(TTabXForm& hub, QWidget& form, TRichiestaDADUdev richiesta, const QString& tabellaOrdini,
    qint64 idSessione);

// "Codice Cliente": the customer lookup on the codes that contain what the
// edit holds; the chosen code (empty when none) goes into the edit, which
// takes the focus. Without the library nothing happens.
void CercaClienteOrdinePortale(TTabXForm& hub, QWidget& form, QLineEdit& editCodiceCli);
