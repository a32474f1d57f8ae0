/*
 * Ties a widget's property to a model column through a QDataWidgetMapper. Both setters store their
 * value and call Bind, so source and field may come in either order. Bind drops the old mapping,
 * finds the column by its header and pushes the current row's value into the control.
 */
#include "platform/ui/DBControls.h"

#include <QAbstractItemModel>
#include <QDataWidgetMapper>

TDataLink::TDataLink(QWidget& control, const QByteArray& property)
    : control_(control)
    , property_(property)
{
}

void TDataLink::SetDataSource(QDataWidgetMapper* source)
{
    // The old mapper must release the control before source_ changes: Bind unmaps it from the new
    // one only.
    if (source_)
        source_->removeMapping(&control_);
    source_ = source;
    Bind();
}

void TDataLink::SetDataField(const QString& field)
{
    field_ = field;
    Bind();
}

void TDataLink::Bind()
{
    if (!source_)
        return;
    source_->removeMapping(&control_);
    const QAbstractItemModel* model = source_->model();
    if (!model || field_.isEmpty())
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString().compare(field_, Qt::CaseInsensitive) == 0) {
            source_->addMapping(&control_, column, property_);
            // The mapper fills its controls when it moves to a row: show the current one now.
            const QModelIndex index = model->index(source_->currentIndex(), column, source_->rootIndex());
            // Invalid while the mapper stands on no row (current index -1); the control then keeps
            // its content.
            if (index.isValid())
                control_.setProperty(property_.constData(), model->data(index, Qt::EditRole));
            return;
        }
    }
}

TDBEdit::TDBEdit(QWidget* parent)
    : QLineEdit(parent)
    , TDataLink(*this, "text")
{
}

TDBCheckBox::TDBCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , TDataLink(*this, "fieldValue")
{
}

QString TDBCheckBox::FieldValue() const
{
    return isChecked() ? ValueChecked : ValueUnchecked;
}

void TDBCheckBox::SetFieldValue(const QString& value)
{
    // Whatever differs from ValueChecked unchecks the box, not just ValueUnchecked.
    setChecked(value.compare(ValueChecked, Qt::CaseInsensitive) == 0);
}

void TDBCheckBox::nextCheckState()
{
    // Clicks come through here but setChecked does not, so a read-only box still follows its
    // field.
    if (!readOnly_)
        QCheckBox::nextCheckState();
}
