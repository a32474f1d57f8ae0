#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QVariant>

class QAbstractItemView;

// The cell editors of a view over a DataSetModel. A text the model does not
// write (a number its column cannot take, a row that cannot be edited) is
// not lost with its editor: once the model has said why, the cell's editor
// opens again with the text as typed, for the user to mend it or to leave
// it with Escape; where the list was read again meanwhile, the editor opens
// again on the cell of the same row, wherever the reading put it, and not
// at all where the row left the list.
//
// A click on another cell of the view while a cell is being typed leaves
// the typed text to the view, which writes it once it has taken the clicked
// cell as its current one: the write can post a pending row and read the
// list again in another order, and the cell clicked is then that of the row
// the user saw under the mouse, wherever the reading put it (none where the
// row left the list), never the cell now under the mouse.
class DataSetDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // A delegate for `view`, which owns it: set it with setItemDelegate.
    explicit DataSetDelegate(QAbstractItemView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QAbstractItemView* view_;
    // The cell whose text was refused, and the text, until its editor opens again.
    mutable QPersistentModelIndex rifiutata_;
    mutable QVariant testo_;
};
