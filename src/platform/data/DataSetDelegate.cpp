#include "platform/data/DataSetDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTimer>

#include "platform/ui/TestoDiOgniLunghezza.h"

DataSetDelegate::DataSetDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , view_(view)
{
}

QWidget* DataSetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* linea = qobject_cast<QLineEdit*>(editor))
        TestoDiOgniLunghezza(linea);
    return editor;
}

void DataSetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QByteArray proprieta = editor->metaObject()->userProperty().name();
    if (index != rifiutata_ || proprieta.isEmpty()) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    editor->setProperty(proprieta, testo_);
}

void DataSetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QByteArray proprieta = editor->metaObject()->userProperty().name();
    if (proprieta.isEmpty()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QVariant testo = editor->property(proprieta);
    const QPersistentModelIndex cella = index;
    if (model->setData(index, testo, Qt::EditRole))
        return;
    // The list read again meanwhile (a pending row posted) no longer holds
    // the cell's row: the text goes to no cell of another row.
    if (!cella.isValid())
        return;
    // The view closes this editor when this returns: the text goes to the
    // one it opens next on the cell.
    rifiutata_ = index;
    testo_ = testo;
    QTimer::singleShot(0, view_, [this] {
        const QModelIndex cella = rifiutata_;
        if (cella.isValid()) {
            view_->setCurrentIndex(cella);
            view_->edit(cella);
        }
        rifiutata_ = QPersistentModelIndex();
        testo_.clear();
    });
}

bool DataSetDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || event->type() != QEvent::FocusOut || static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason
        || QApplication::focusWidget() != view_)
        return QStyledItemDelegate::eventFilter(object, event);
    // The press that took the focus reaches the view after this: it finds
    // the clicked cell while the rows are still where the user saw them, and
    // making it current writes this editor's text. A press on no cell
    // leaves the editor open: its text is then written as on any focus out.
    QTimer::singleShot(0, this, [this, editor = QPointer<QWidget>(editor)] {
        if (editor && editor->isVisible() && !editor->hasFocus()) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    });
    return false;
}
