#pragma once

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QPointer>

// The link of a data-aware control to a field: the data source is the
// mapper that ties the form's controls to the current row of its model
// (horizontal orientation), the field a column of that model, found by its
// horizontal header text without letter case. The control is mapped, and
// shows the current row's value, once both are known and the field exists;
// changing either maps it again, a missing source or field leaves it unbound.
class TDataLink {
public:
    QDataWidgetMapper* DataSource() const { return source_; }
    QString DataField() const { return field_; }
    void SetDataSource(QDataWidgetMapper* source);
    void SetDataField(const QString& field);

protected:
    // `property` is the control's property that carries the field's value.
    TDataLink(QWidget& control, const QByteArray& property);
    ~TDataLink() = default;

private:
    void Bind();

    QWidget& control_;
    QByteArray property_;
    QPointer<QDataWidgetMapper> source_;
    QString field_;
};

// Edit showing and changing the field's text.
class TDBEdit : public QLineEdit, public TDataLink {
    Q_OBJECT

public:
    explicit TDBEdit(QWidget* parent = nullptr);
};

// Check box over a text field: checked when the field holds ValueChecked
// (without letter case); writes ValueChecked or ValueUnchecked back.
class TDBCheckBox : public QCheckBox, public TDataLink {
    Q_OBJECT
    Q_PROPERTY(QString fieldValue READ FieldValue WRITE SetFieldValue USER true)

public:
    explicit TDBCheckBox(QWidget* parent = nullptr);

    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");

    QString FieldValue() const;
    void SetFieldValue(const QString& value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

protected:
    // A read-only box ignores clicks and the space bar.
    void nextCheckState() override;

private:
    bool readOnly_ = false;
};
