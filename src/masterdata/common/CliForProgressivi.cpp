/*
 * Shows a row's totals in read-only fields, taking the column of each from the field's own object
 * name, so a field laid out as "DBEdit" plus a column name needs no code here.
 */
#include "masterdata/common/CliForProgressivi.h"

#include <QLineEdit>

#include "masterdata/common/ControlliScheda.h"
#include "platform/data/DataSet.h"
#include "platform/format/Formats.h"
#include "ui_CliForProgressivi.h"

TFrameCliForProgressivi::TFrameCliForProgressivi(QWidget* parent)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::FrameCliForProgressivi>())
{
    ui->setupUi(this);
    // Totals to read, on the background colour, with no tab stop.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        ComeCampoSolaLettura(*edit, false);
}

TFrameCliForProgressivi::~TFrameCliForProgressivi() = default;

void TFrameCliForProgressivi::RecordCorrente()
{
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // Dropping the six characters of "DBEdit" leaves the column: "DBEditNUMEROFATTURE" gives
        // "NUMEROFATTURE".
        const QString campo = edit->objectName().mid(int(qstrlen("DBEdit")));
        // With no row or no such column the index is -1, which becomes a null value and clears the
        // field, so old totals do not linger.
        const int indice = riga ? Sorgente->FieldIndex(campo) : -1;
        const QVariant valore = indice < 0 ? QVariant() : Sorgente->Value(Sorgente->RecNo(), indice);
        if (valore.isNull())
            edit->clear();
        else if (campo == "NUMEROFATTURE")
            edit->setText(QString::number(valore.toLongLong()));
        else
            edit->setText(FormatFloat("###,###,##0.00", valore.toDouble()));
    }
}
