// The grid's search: F5 opens the search dialog on the current column and
// the list follows what is typed; F6 drops the search. On a query source the
// search adds one condition line to SQLIniziale whose value is always a bound
// parameter, so nothing typed in the box can change the statement.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "framework/RIVAvod.h"
#include "framework/RRIVAvod.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"

namespace {

const QString RicercaNonIndicizzata = QStringLiteral(
    "Attenzione: Non è possibile eseguire la ricerca su un campo non indicizzato di una tabella di grandi dimensioni");
const QString RicercaValore = QStringLiteral("RICERCAGRIGLIA");
const QString RicercaValore2 = QStringLiteral("RICERCAGRIGLIA2");
constexpr QChar RicercaAccento(0x00B4);

// A text parameter typed as long text: Firebird would type it as the
// searched column, and a text longer than a short column (a province, a
// code) would then fail the whole statement instead of matching nothing.
QString RicercaParametroTesto(const QString& name)
{
    return "CAST(:" + name + " AS VARCHAR(8191))";
}

// The search of a DOUBLE column from a whole number: the smallest double
// not below it. Beyond fifteen digits a double may hold no value equal to
// the number typed, and the search from it finds every row from it on,
// none before.
double RicercaDaIntero(qint64 intero)
{
    double valore = double(intero);
    if (static_cast<long double>(valore) < static_cast<long double>(intero))
        valore = std::nextafter(valore, std::numeric_limits<double>::infinity());
    return valore;
}

// Apostrophes are stored as the acute accent: a searched text holds them so.
QString RicercaTesto(QString text)
{
    return text.replace('\'', RicercaAccento);
}

// The text as LIKE reads it literally: "\" escapes the wildcards.
QString RicercaLetterale(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

// Sends the key presses of the dialog's boxes to the grid.
class RicercaTasti final : public QObject {
public:
    RicercaTasti(TRIVAvod& grid, QObject* parent)
        : QObject(parent)
        , grid_(grid)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        bool consumed = false;
        RunHandler([&] { consumed = grid_.TastoRicerca(watched, static_cast<QKeyEvent*>(event)); });
        return consumed;
    }

private:
    TRIVAvod& grid_;
};

}

TRRIVAvodForm* TRIVAvod::DialogoRicerca() const
{
    return dynamic_cast<TRRIVAvodForm*>(RicercaForm.data());
}

TRIVAvod::TipoCampo TRIVAvod::TipoCampoRicerca() const
{
    const DataField* field = sorgente_ ? sorgente_->FindField(CampoRicerca) : nullptr;
    if (!field)
        return TipoCampo::Testo;
    switch (field->DataType) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::BCD:
    case FieldType::Float: return TipoCampo::Numero;
    case FieldType::Date:
    case FieldType::DateTime: return TipoCampo::Data;
    case FieldType::Blob: return TipoCampo::Blob;
    default: return TipoCampo::Testo;
    }
}

bool TRIVAvod::SQLInizialeHaWhere() const
{
    for (const QString& line : SQLIniziale)
        if (line.toUpper().contains(QStringLiteral("WHERE")))
            return true;
    return false;
}

QString TRIVAvod::ConnettoreCondizione()
{
    const QString connector = connettore_;
    if (connettore_ == QStringLiteral("WHERE"))
        connettore_ = QStringLiteral("AND");
    return connector;
}

void TRIVAvod::FineRicerca()
{
    if (OnFineRicerca)
        OnFineRicerca(*this);
}

void TRIVAvod::RicercaCampoCorrente()
{
    if (OnInizioRicerca)
        OnInizioRicerca(*this);
    if (!sorgente_ || ColumnCount() == 0) {
        FineRicerca();
        return;
    }
    const bool query = TipoTabella == SorgenteQuery;
    const int column = SelectedIndex();
    const QString field = ColumnFieldName(column);
    if (query && !TabellaPiccola && !AbilitaRicF5Sempre && !CampoIndicizzato(field)) {
        Dialogs().ShowMessage(MessageKind::Information, RicercaNonIndicizzata);
        FineRicerca();
        return;
    }
    if (query)
        SalvaAspettoGriglia();
    CampoRicerca = field.toUpper();
    EspressioneRicerca = EspressioneCampo(field);
    connettore_ = SQLInizialeHaWhere() ? QStringLiteral("AND") : QStringLiteral("WHERE");

    auto* form = new TRRIVAvodForm(this);
    RicercaForm = form;
    if (query)
        form->EditGenerica->setEnabled(true);
    TPosizioneRicerca posizione;
    if (CaricaPosizioneRicerca(posizione)) {
        form->move(posizione.Posizione);
        form->EditTipoRicerca->SetItemIndex(posizione.TipoRicerca);
        form->EditUpper->setChecked(posizione.Upper);
        form->EditOrdinamento->SetItemIndex(posizione.Ordinamento);
    }
    const TipoCampo kind = TipoCampoRicerca();
    if (query && kind == TipoCampo::Numero) {
        const int chosen = form->EditTipoRicerca->ItemIndex();
        form->EditTipoRicerca->SetItems({">=", "LIKE %%"}, 2);
        form->EditTipoRicerca->SetItemIndex(chosen == 1 ? 1 : 0);
    } else if (query && kind == TipoCampo::Data) {
        form->EditStringa->hide();
        form->EditData1->show();
        form->EditData2->show();
        form->Label2->show();
        form->Label1->setText(QStringLiteral("Inserisci una data compresa tra:"));
        form->EditData1->setFocus();
        form->EditTipoRicerca->hide();
    } else if (query && kind == TipoCampo::Blob)
        form->EditUpper->setEnabled(false);
    form->setFont(font());
    form->setWindowTitle(QStringLiteral("Ricerca su ") + ColumnTitle(column));

    auto* keys = new RicercaTasti(*this, form);
    form->EditStringa->installEventFilter(keys);
    form->EditData1->installEventFilter(keys);
    form->EditData2->installEventFilter(keys);
    connect(form->EditStringa, &QLineEdit::textChanged, form, [this] { RunHandler([this] { TestoRicercaCambiato(); }); });
    connect(form->ButtonAggRete, &QPushButton::clicked, form, [this] { RunHandler([this] { AggiornaRicerca(); }); });
    connect(form->ButtonEsegui, &QPushButton::clicked, form, [this] { RunHandler([this] { RicercaTuttiCampi(); }); });
    connect(form->EditGenerica, &QCheckBox::clicked, form, [this] { RunHandler([this] { GenericaClick(); }); });

    Dialogs().ExecModal(*form);

    TimerRicerca.stop();
    SalvaPosizioneRicerca({form->pos(), std::max(0, form->EditTipoRicerca->ItemIndex()), form->EditUpper->isChecked(),
        std::max(0, form->EditOrdinamento->ItemIndex())});
    filtroTesto_ = form->EditStringa->text();
    filtroUpper_ = form->EditUpper->isChecked();
    filtroTipo_ = form->EditTipoRicerca->ItemIndex();
    RicercaForm = nullptr;
    delete form;
    FineRicerca();
    if (query) {
        CampoRicerca.clear();
        CaricaAspettoGriglia();
    }
}

void TRIVAvod::TestoRicercaCambiato()
{
    TRRIVAvodForm* form = DialogoRicerca();
    if (!form || form->EditGenerica->isChecked())
        return;
    if (AbilitaTimerRic)
        TimerRicerca.start(); // restarts: one search, a second after the last change
    else
        EseguiRicerca();
}

void TRIVAvod::AggiornaRicerca()
{
    TestoRicercaCambiato();
}

bool TRIVAvod::TastoRicerca(QObject* box, QKeyEvent* event)
{
    TRRIVAvodForm* form = DialogoRicerca();
    if (!form || (box == form->EditStringa && form->EditGenerica->isChecked()))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A refused search keeps the dialog open on what was typed, to mend.
        if (EseguiRicerca()) {
            form->accept();
            FineRicerca();
        }
        return true;
    case Qt::Key_Escape:
        form->reject();
        if (TipoTabella == SorgenteQuery)
            RipristinaSQLIniziale();
        else if (TipoTabella == SorgenteMemoria && sorgente_)
            sorgente_->SetFiltered(false);
        return true;
    default:
        break;
    }
    if (event->text() == QStringLiteral("'")) {
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->insert(QString(RicercaAccento));
        return true;
    }
    return false;
}

void TRIVAvod::RipristinaSQLIniziale()
{
    auto& query = static_cast<QueryDataSet&>(*sorgente_);
    model_.KeepColumnsOnce();
    query.Close();
    query.SetSQL(SQLIniziale);
    ValoriRicerca.clear();
    UltimaCondizione.clear();
    ApriRicerca(query);
}

// The view would read the first page only once the events of the opening are
// handled, and paint the list empty (titles and all) before it: the user
// would see it blink at every key typed, and wait for two paintings.
void TRIVAvod::ApriRicerca(QueryDataSet& query)
{
    query.Open();
    model_.fetchMore({});
}

void TRIVAvod::LegaValoriRicerca(QueryDataSet& query)
{
    for (const auto& [name, value] : ValoriRicerca) {
        try {
            query.ParamByName(name).SetValue(value);
        } catch (const DbError&) {
            // This opening's statement has no search line.
        }
    }
}

QStringList TRIVAvod::RigheOrdineRicerca(const QString& expression, bool upper)
{
    const int choice = DialogoRicerca()->EditOrdinamento->ItemIndex();
    const QString column = upper ? "UPPER(" + expression + ")" : expression;
    if (choice == 1)
        return {"ORDER BY " + column};
    if (choice == 2)
        return {"ORDER BY " + column + " DESC"};
    // "No" keeps the grid's own sort.
    const bool single = ModoOrdinamento != 2 && !Ordinamento.Campo.isEmpty();
    const bool several = ModoOrdinamento == 2 && !Ordinamenti.empty() && OrderBy;
    return single || several ? RigheOrderBy() : QStringList();
}

bool TRIVAvod::EseguiRicerca()
{
    TimerRicerca.stop();
    TRRIVAvodForm* form = DialogoRicerca();
    if (!form || !sorgente_)
        return true;
    const TipoCampo kind = TipoCampoRicerca();
    if (TipoTabella != SorgenteQuery) {
        RicercaSuTabellaOMemoria();
        return true;
    }
    // The two dates are read as every typed date is: an empty search does
    // nothing, a text that is no date is told, the list left as it is.
    const QDate from = form->EditData1->Data();
    const QDate to = form->EditData2->Data();
    if (kind == TipoCampo::Data) {
        if (form->EditData1->text().isEmpty() && form->EditData2->text().isEmpty())
            return true;
        if (!from.isValid() || (!form->EditData2->text().isEmpty() && !to.isValid())) {
            Dialogs().ShowMessage(MessageKind::Warning, "Specificare una data valida per \"" + CampoRicerca + '"');
            return false;
        }
    }
    // A number is compared as one, read as a list cell reads it: the
    // engine would read the text by other rules ("1.000" one, "1,5"
    // refused in its own words), and compare an amount as a text. A text
    // that is no number of the column, or has more decimals than it keeps,
    // is told, the list left as it is.
    QVariant numero;
    if (kind == TipoCampo::Numero && form->EditTipoRicerca->ItemIndex() == 0 && !form->EditStringa->text().isEmpty()) {
        const DataField& campo = *sorgente_->FindField(CampoRicerca);
        const QString testo = form->EditStringa->text();
        qint64 intero = 0;
        QString rifiuto;
        if (campo.DataType == FieldType::Float && LeggiInteroDigitato(testo, intero))
            numero = RicercaDaIntero(intero);
        else
            rifiuto = RifiutoDelDigitato(campo, 0, CampoRicerca, testo, numero);
        if (rifiuto.isEmpty() && campo.DataType != FieldType::Float && DecimaliDigitati(testo) > -campo.Scale)
            rifiuto = NumeroNonValido(CampoRicerca);
        if (!rifiuto.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, rifiuto);
            return false;
        }
    }
    auto& query = static_cast<QueryDataSet&>(*sorgente_);
    connettore_ = SQLInizialeHaWhere() ? QStringLiteral("AND") : QStringLiteral("WHERE");
    model_.KeepColumnsOnce();
    query.Close();
    query.SetSQL(SQLIniziale);
    ValoriRicerca.clear();
    QString value = form->EditStringa->text();
    if (!value.isEmpty() || (kind == TipoCampo::Data && !form->EditData1->text().isEmpty())) {
        const bool upper = form->EditUpper->isChecked() && kind == TipoCampo::Testo;
        QString column = EspressioneRicerca;
        value = RicercaTesto(value);
        if (upper) {
            value = value.toUpper();
            column = "UPPER(" + column + ")";
        }
        const QString connector = ConnettoreCondizione();
        QString line;
        if (kind == TipoCampo::Data) {
            line = connector + "(" + column + " >= :" + RicercaValore + ")";
            ValoriRicerca[RicercaValore] = from;
            if (to.isValid()) {
                line += "AND(" + column + " <= :" + RicercaValore2 + ")";
                // A range of days takes the whole of its last day.
                ValoriRicerca[RicercaValore2] = sorgente_->FindField(CampoRicerca)->DataType == FieldType::DateTime
                    ? QVariant::fromValue(PreciseTime {to, PreciseFractionsPerDay - 1})
                    : QVariant(to);
            }
            form->EditTipoRicerca->SetItemIndex(0);
        } else if (form->EditTipoRicerca->ItemIndex() == 1) {
            line = connector + "(" + column + " LIKE " + RicercaParametroTesto(RicercaValore) + " ESCAPE '\\')";
            ValoriRicerca[RicercaValore] = '%' + RicercaLetterale(value) + '%';
        } else if (form->EditTipoRicerca->ItemIndex() == 2) {
            line = connector + "(" + column + " LIKE " + RicercaParametroTesto(RicercaValore) + " ESCAPE '\\')";
            ValoriRicerca[RicercaValore] = RicercaLetterale(value) + '%';
        } else {
            // A number column compares as a number: its parameter keeps the column's type.
            const QString parameter = kind == TipoCampo::Numero ? ":" + RicercaValore : RicercaParametroTesto(RicercaValore);
            line = connector + "(" + column + " >= " + parameter + ")";
            ValoriRicerca[RicercaValore] = kind == TipoCampo::Numero ? numero : QVariant(value);
        }
        query.SQL() << line << RigheOrdineRicerca(EspressioneRicerca, upper);
        UltimaCondizione = line;
    } else
        UltimaCondizione.clear();
    ApriRicerca(query);
    return true;
}

void TRIVAvod::RicercaSuTabellaOMemoria()
{
    TRRIVAvodForm* form = DialogoRicerca();
    auto filter = [this](DataSet& dataSet, const QVariantList& record) { return FiltraRecord(dataSet, record); };
    if (TipoTabella == SorgenteTabella) {
        auto& table = static_cast<TableDataSet&>(*sorgente_);
        table.OnFilterRecord = filter;
        table.SetFiltered(false);
        table.SetFiltered(true);
        table.SetIndexFieldNames(CampoRicerca);
        table.First();
        CaricaAspettoGriglia();
        return;
    }
    auto& memory = static_cast<MemoryDataSet&>(*sorgente_);
    if (form->EditStringa->text().isEmpty()) {
        memory.SetFiltered(false);
        return;
    }
    memory.OnFilterRecord = filter;
    memory.SetFiltered(false);
    memory.SetFiltered(true);
    const int order = form->EditOrdinamento->ItemIndex();
    if (order == 1 || order == 2)
        memory.SortOnFields(CampoRicerca, true, order == 2);
    memory.First();
}

bool TRIVAvod::FiltraRecord(DataSet& dataSet, const QVariantList& record)
{
    if (TRRIVAvodForm* form = DialogoRicerca()) {
        filtroTesto_ = form->EditStringa->text();
        filtroUpper_ = form->EditUpper->isChecked();
        filtroTipo_ = form->EditTipoRicerca->ItemIndex();
    }
    const int field = CampoRicerca.isEmpty() ? -1 : dataSet.FieldIndex(CampoRicerca);
    if (field < 0)
        return false;
    QString value = DataSet::DisplayText(record.value(field));
    QString text = RicercaTesto(filtroTesto_);
    if (filtroUpper_) {
        value = value.toUpper();
        text = text.toUpper();
    }
    if (filtroTipo_ == 1)
        return value.contains(text);
    if (filtroTipo_ == 2)
        return value.startsWith(text);
    return value.compare(text) >= 0;
}

void TRIVAvod::RicercaTuttiCampi()
{
    TRRIVAvodForm* form = DialogoRicerca();
    if (!form || !sorgente_ || TipoTabella != SorgenteQuery)
        return;
    if (OnInizioRicerca)
        OnInizioRicerca(*this);
    SalvaAspettoGriglia();
    const QString text = RicercaTesto(form->EditStringa->text()).toUpper();
    QStringList lines{SQLIniziale.join(QString()).contains(QStringLiteral("WHERE")) ? "AND(" : "WHERE("};
    for (int i = 0; i < sorgente_->FieldCount(); ++i) {
        const DataField& field = sorgente_->Fields(i);
        QString origin = field.Origin();
        if (origin.isEmpty())
            continue;
        // Numbers and dates are searched as the text of their value in the
        // connection's character set, so that any typed letter compares.
        if (field.DataType != FieldType::String && field.DataType != FieldType::Memo && field.DataType != FieldType::Blob)
            origin = "CAST(" + origin + " AS VARCHAR(64))";
        lines << QString(lines.size() == 1 ? "(" : "OR(") + origin + " CONTAINING " + RicercaParametroTesto(RicercaValore) + ")";
    }
    lines << ")";
    if (lines.size() == 2)
        return; // no field comes from a column: nothing to search in
    auto& query = static_cast<QueryDataSet&>(*sorgente_);
    model_.KeepColumnsOnce();
    query.Close();
    query.SetSQL(SQLIniziale + lines);
    ValoriRicerca = {{RicercaValore, text}};
    UltimaCondizione.clear();
    ApriRicerca(query);
}

void TRIVAvod::GenericaClick()
{
    TRRIVAvodForm* form = DialogoRicerca();
    if (!form)
        return;
    const bool generica = form->EditGenerica->isChecked();
    if (generica) {
        form->EditStringa->show();
        form->EditData1->hide();
        didascaliaRicerca_ = form->windowTitle();
        form->setWindowTitle(QStringLiteral("Ricerca su TUTTI i campi"));
    } else {
        form->setWindowTitle(didascaliaRicerca_);
        if (TipoTabella == SorgenteQuery && TipoCampoRicerca() == TipoCampo::Data) {
            form->EditStringa->hide();
            form->EditData1->show();
        }
    }
    form->EditTipoRicerca->setEnabled(!generica);
    form->EditUpper->setEnabled(!generica);
    form->ButtonAggRete->setEnabled(!generica);
    form->EditOrdinamento->setEnabled(!generica);
    form->ButtonEsegui->setEnabled(generica);
}

void TRIVAvod::AnnullaRicerca()
{
    if (OnInizioRicerca)
        OnInizioRicerca(*this);
    if (sorgente_) {
        SalvaAspettoGriglia();
        if (TipoTabella == SorgenteQuery)
            RipristinaSQLIniziale();
        else {
            sorgente_->SetFiltered(false);
            if (TipoTabella == SorgenteTabella)
                CaricaAspettoGriglia();
        }
    }
    FineRicerca();
}
