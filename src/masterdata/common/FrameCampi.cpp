/*
 * Drives a page from a table of columns, controls and write modes. ImpostaCampi resolves the
 * controls once and prepares them for editing or viewing; MostraRiga, Svuota and ScriviPezzo then
 * walk the same table to show a row, empty the page or write it to the save. A combo is handled
 * through its coded list when CollegaLista has registered one, and by its plain text otherwise.
 * The functions at the end check typed text with the parsers that saving uses for numbers and
 * dates.
 */
#include "masterdata/common/FrameCampi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>

#include "masterdata/common/ListaCodificata.h"
#include "platform/data/DataSet.h"
#include "platform/format/Formats.h"
#include "session/NumeroDigitato.h"
#include "session/TabXForm.h"

namespace {

// An amount as the page's edit shows it: no thousands separators, so that
// the largest amount of the column fits the edit.
QString ImportoInModifica(double importo)
{
    return FormatFloat("0.00", importo);
}

} // namespace

// QueryAux1 runs on the session's main transaction and is built from hub_, which must therefore
// stay declared before it.
TFrameCampi::TFrameCampi(QWidget* parent, std::shared_ptr<TTabXForm> hub, bool editazione)
    : TFrameAnagrafica(parent)
    , hub_(std::move(hub))
    , QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1)
    , editazione_(editazione)
{
}

// Call it once, after setupUi: the controls are found by object name, and a second call would
// connect the caption buttons twice.
void TFrameCampi::ImpostaCampi(std::vector<CampoPagina> campi)
{
    campi_ = std::move(campi);
    // Found once: the row shown changes at every move of the list.
    for (CampoPagina& campo : campi_)
        campo.Widget = Controllo(campo.Controllo.constData());
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // The flat buttons are the captions beside the fields: Tab goes from
        // field to field, a click or the caption's accelerator still works.
        if (button->isFlat())
            button->setFocusPolicy(Qt::NoFocus);
        // "ButtonConto" leaves "Conto", so the button is tied to EditConto, MemoConto or
        // ComboConto, whichever the page has. A button without such a control gets no connection
        // here.
        const QString nome = button->objectName().mid(int(qstrlen("Button")));
        for (const char* prefisso : {"Edit", "Memo", "Combo"})
            if (QWidget* controllo = findChild<QWidget*>(prefisso + nome))
                connect(button, &QPushButton::clicked, controllo, [controllo] { controllo->setFocus(); });
    }
    if (editazione_) {
        for (const CampoPagina& campo : campi_) {
            auto* edit = qobject_cast<QLineEdit*>(campo.Widget);
            if (edit && campo.Modo == Scrittura::Numero)
                CampoNumerico(edit, FloatToStr, ColonnaImporto);
            else if (edit && campo.Modo == Scrittura::Importo)
                CampoNumerico(edit, ImportoInModifica, ColonnaImporto);
        }
        return;
    }
    // From here on only the view: text controls become read-only and keep their normal look, while
    // check boxes are disabled.
    for (const CampoPagina& campo : campi_) {
        QWidget* controllo = campo.Widget;
        if (auto* edit = qobject_cast<QLineEdit*>(controllo))
            edit->setReadOnly(true);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(controllo))
            memo->setReadOnly(true);
        else if (qobject_cast<QComboBox*>(controllo)) // a value shown, not greyed as a disabled list
            controllo->setAttribute(Qt::WA_TransparentForMouseEvents);
        else
            controllo->setEnabled(false);
        // Also keeps the keyboard away from combos, for which ignoring the mouse is not enough.
        controllo->setFocusPolicy(Qt::NoFocus);
    }
}

// Only the pointer is kept, so the list must outlive the page's use of it. Register it before
// showing, emptying or writing the page, or the combo is treated as a fixed list.
void TFrameCampi::CollegaLista(QComboBox* combo, ListaCodificata* lista)
{
    liste_.push_back({combo, lista});
}

// Null means a combo with fixed entries, whose text is itself the stored value.
ListaCodificata* TFrameCampi::ListaDi(const QComboBox* combo) const
{
    for (const auto& [controllo, lista] : liste_)
        if (controllo == combo)
            return lista;
    return nullptr;
}

// Throws on an unknown name, so a mismatch between the column table and the Designer file shows up
// when ImpostaCampi runs rather than at the first save.
QWidget* TFrameCampi::Controllo(const char* nome) const
{
    auto* controllo = findChild<QWidget*>(nome);
    if (!controllo)
        throw std::logic_error(std::string("control missing from the page: ") + nome);
    return controllo;
}

QString TFrameCampi::Testo(const char* nome) const
{
    return TestoDi(Controllo(nome));
}

// Controls that hold no text, such as check boxes, give an empty string; ScriviPezzo reads their
// state separately.
QString TFrameCampi::TestoDi(QWidget* controllo)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(controllo))
        return memo->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(controllo))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(controllo))
        return edit->text();
    return {};
}

void TFrameCampi::MostraRiga()
{
    // Without a current row every value is empty, so the loop clears the page instead of leaving
    // the previous record on it.
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    for (const CampoPagina& campo : campi_) {
        const QString valore = riga ? Sorgente->FieldText(campo.Colonna) : QString();
        QWidget* controllo = campo.Widget;
        if (auto* combo = qobject_cast<QComboBox*>(controllo)) {
            if (ListaCodificata* lista = ListaDi(combo))
                lista->Seleziona(*combo, valore);
            else
                combo->setCurrentIndex(combo->findText(valore));
        } else if (auto* casella = qobject_cast<QCheckBox*>(controllo)) {
            // Anything but "1" shows as unchecked, so the "0" of Flag and the NULL of Spunta look
            // the same.
            casella->setChecked(valore == "1");
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(controllo)) {
            memo->setPlainText(valore);
        } else if (campo.Modo == Scrittura::Importo && !valore.isEmpty()) {
            // Formats the numeric field value instead of parsing its display text. An empty amount
            // skips this branch and stays blank rather than becoming 0,00.
            const double importo = Sorgente->FieldValue(campo.Colonna).toDouble();
            static_cast<QLineEdit*>(controllo)->setText(
                editazione_ ? ImportoInModifica(importo) : FormatFloat("###,###,##0.00", importo));
        } else {
            // The cast is unchecked: a control that is not a combo, check box or memo must be a
            // line edit. Svuota relies on the same rule.
            static_cast<QLineEdit*>(controllo)->setText(valore);
        }
    }
}

// With mantieniSpunte the check boxes carry their state over to the next new record.
void TFrameCampi::Svuota(bool mantieniSpunte)
{
    for (const CampoPagina& campo : campi_) {
        QWidget* controllo = campo.Widget;
        if (auto* combo = qobject_cast<QComboBox*>(controllo)) {
            if (ListaCodificata* lista = ListaDi(combo))
                lista->Seleziona(*combo, {});
            else
                combo->setCurrentIndex(0);
        } else if (auto* casella = qobject_cast<QCheckBox*>(controllo)) {
            if (!mantieniSpunte)
                casella->setChecked(false);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(controllo)) {
            memo->clear();
        } else {
            static_cast<QLineEdit*>(controllo)->clear();
        }
    }
}

// Empty dates and numbers are written as NULL. The casts trust the column table: Lista must name a
// combo, Flag and Spunta a check box.
void TFrameCampi::ScriviPezzo(PezzoSet& pezzo) const
{
    for (const CampoPagina& campo : campi_) {
        QWidget* controllo = campo.Widget;
        const QString testo = TestoDi(controllo);
        switch (campo.Modo) {
        case Scrittura::Libero:
            pezzo.TestoLibero(campo.Colonna, testo);
            break;
        case Scrittura::Testo:
            pezzo.Testo(campo.Colonna, testo);
            break;
        case Scrittura::Data:
            pezzo.Valore(campo.Colonna, testo.isEmpty() ? QVariant() : QVariant(StrToDate(testo)));
            break;
        case Scrittura::Numero:
        case Scrittura::Importo: {
            double numero = 0;
            // The parse and column limit are those of DecimaleOVuoto, so a page that checks its
            // fields with it first does not reach this exception.
            if (!testo.isEmpty() && !LeggiNumeroDigitato(testo, numero, ColonnaImporto))
                throw std::invalid_argument("valore numerico non valido: " + testo.toStdString());
            pezzo.Valore(campo.Colonna, testo.isEmpty() ? QVariant() : QVariant(numero));
            break;
        }
        case Scrittura::Punto:
            // Works on a copy because replace changes the string in place: "12,5" is saved as
            // "12.5".
            pezzo.Testo(campo.Colonna, QString(testo).replace(',', '.'));
            break;
        case Scrittura::Lista: {
            auto* combo = static_cast<QComboBox*>(controllo);
            const ListaCodificata* lista = ListaDi(combo);
            // A registered list supplies the code of the selected entry; a fixed list saves its
            // text, or NULL when that is empty.
            pezzo.Valore(campo.Colonna, lista ? lista->Valore(*combo) : testo.isEmpty() ? QVariant() : QVariant(testo));
            break;
        }
        case Scrittura::Flag:
            pezzo.Valore(campo.Colonna, static_cast<QCheckBox*>(controllo)->isChecked() ? "1" : "0");
            break;
        case Scrittura::Spunta:
            // Unchecked is saved as NULL here, where Flag writes "0"; queries on the column must
            // allow for the difference.
            pezzo.Valore(campo.Colonna, static_cast<QCheckBox*>(controllo)->isChecked() ? QVariant("1") : QVariant());
            break;
        }
    }
}

// Blank counts as valid in these three checks, so a page with a mandatory field must test for
// emptiness itself.
bool InteroOVuoto(const QString& testo)
{
    int numero = 0;
    return testo.isEmpty() || LeggiInteroDigitato(testo, numero);
}

bool DecimaleOVuoto(const QString& testo)
{
    double numero = 0;
    return testo.isEmpty() || LeggiNumeroDigitato(testo, numero, ColonnaImporto);
}

bool DataOVuota(const QString& testo)
{
    QDate giorno;
    return testo.isEmpty() || TryStrToDate(testo, giorno);
}
