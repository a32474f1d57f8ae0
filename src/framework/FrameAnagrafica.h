#pragma once

#include <QFrame>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

#include "framework/PezzoSet.h"
#include "platform/db/Query.h"

class DataSet;
class QueryDataSet;
class QLineEdit;
class QWidget;
class TTabXForm;

// A page of a register form: a view or edit frame, a button bar, the search
// frame. The form hands every frame the list it shows, calls Inizializza once
// and then drives all of them through the same few calls; a frame overrides
// the ones that concern it.
class TFrameAnagrafica : public QFrame {
    Q_OBJECT

public:
    explicit TFrameAnagrafica(QWidget* parent = nullptr);

    // The form's list query: its current row is the record the frame shows.
    DataSet* Sorgente = nullptr;

    virtual void Inizializza() {}
    virtual void AbilitaControlli(bool) {}
    // An edit frame prepares a new record (with its key) or the current one.
    virtual void SettaPerInserimento(const QVariant&) {}
    virtual void SettaPerEditazione() {}
    // An edit frame checks its controls (showing its own messages) and adds
    // its assignments to the save; false stops the save before any write.
    virtual bool Memorizza(PezzoSet&) { return true; }
    virtual void DisabilitaEditazione() {}
    // The list stands on another row, or was opened again.
    virtual void RecordCorrente() {}

    // Inizializza, once, and RecordCorrente when the row moved since.
    void Prepara();
    // The list stands on another row: shown at once, unless the frame waits.
    void AvvisaRiga();
    // A frame off screen as its form opens waits to read anything (its
    // coded lists, the row) until it is prepared or first shown: a page the
    // user never opens costs the opening nothing.
    void Attendi() { attende_ = true; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool attende_ = false;
    bool inizializzato_ = false;
    bool rigaDaMostrare_ = false;
};

// The button bar of insertion and editing: writes the edited record, one
// UPDATE of the pieces of the edit pages and the audit columns, on the
// session's main transaction.
class TFrameBarraEditazione : public TFrameAnagrafica {
public:
    explicit TFrameBarraEditazione(QWidget* parent = nullptr);

    // The hub's database and main transaction; the table and its key.
    void Collega(std::shared_ptr<TTabXForm> hub, const QString& tabella, const QString& colonnaChiave);

    // Writes the pieces and DATAULTIMOAGGIORNAMENTO, OP2 into the row of the
    // key and commits with retaining. On failure the statement goes to
    // "Errore.sql", the error box tells why, and the result is false: the row
    // (a new record's stub included) stays as it was, and so do the edits
    // on screen, so the user can mend them and save again, or cancel.
    bool Memorizza(const QVariant& chiave, const PezzoSet& pezzo);

    Query QueryAux1;

private:
    std::shared_ptr<TTabXForm> hub_;
    QString tabella_;
    QString colonnaChiave_;
};

// The search page: criterion controls, each naming the column it narrows.
// Values are bound: the lines appended to the list query hold parameters,
// and the values they had when the selection was activated are bound at
// every opening, also by the grid's own searches that reuse the lines.
class TFrameRicercheAnagrafica : public TFrameAnagrafica {
public:
    explicit TFrameRicercheAnagrafica(QWidget* parent = nullptr);

    // Appends one line per filled criterion, in the order they were added;
    // returns the description shown beside "SELEZIONE ATTIVA:".
    virtual QString AggiungiSQLCriteriDiRicerca(QStringList& sql);
    // Binds the values of the lines last appended.
    virtual void LegaCriteriDiRicerca(QueryDataSet& query) const;
    virtual void AnnullaCriteriDiRicerca();
    // Forgets the values: the selection is off.
    virtual void DimenticaCriteri() { valori_.clear(); }

    // Enter in a criterion runs this (the form's "Attiva Selez.").
    std::function<void()> AttivaSelezione;

protected:
    // Exact: "AND(COLUMN=value)", case kept; otherwise the column holds
    // the text anywhere, letter case aside.
    void AggiungiCriterio(QLineEdit* edit, const QString& colonna, bool esatto);

private:
    struct Criterio {
        QLineEdit* Edit;
        QString Colonna;
        bool Esatto;
    };
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<Criterio> criteri_;
    std::map<QString, QString> valori_;
};
