#pragma once

#include <QAbstractTableModel>

#include "query/engine/DefinizioneQuery.h"

// The field list of the query form as its grid shows it: "Nome", "M" (the
// row kind) and "Condizione", the only column the user types in (on field
// rows, at most LunghezzaCondizione characters).
class ModelloDefinizione : public QAbstractTableModel {
public:
    enum Colonna { ColonnaNome, ColonnaMostra, ColonnaCondizione, NumeroColonne };
    static constexpr int LunghezzaCondizione = 1024;

    explicit ModelloDefinizione(DefinizioneQuery& definizione, QObject* parent = nullptr);

    DefinizioneQuery& Definizione() { return definizione_; }
    // After the list was changed outside the model.
    void Ricarica();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    DefinizioneQuery& definizione_;
};
