// The two movement grids of the journal-entry edit frame: account lines and
// VAT lines, decoded and squared while the user types, collected as lines.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QPersistentModelIndex>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <optional>

#include "accounting/journal/PartitaEdit2.h"
#include "dataservices/DataModuleContabF.h"
#include "masterdata/common/RSottoContoForm.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/NumeroDigitato.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_PartitaEdit2.h"

namespace {

// Columns the program fills itself. ScriviCella asks this when it creates an item, so the lock
// belongs to the item and is not looked at again when its text changes.
bool ColonnaNonModificabile(const QTableWidget* griglia, const QTableWidget* principale, int colonna)
{
    if (griglia == principale)
        return colonna == TPartitaEdit2Frame::M1DescrizioneConto;
    return colonna == TPartitaEdit2Frame::M2DescrizioneRidotta || colonna == TPartitaEdit2Frame::M2Aliquota
        || colonna == TPartitaEdit2Frame::M2Imposta;
}

// Why a grid's column cannot hold the typed text; empty when it can. A side
// or an amount the save could not read is told here, as the user types it,
// never dropped or saved as another value.
QString RifiutoCella(bool principale, int colonna, const QString& testo)
{
    if (testo.isEmpty())
        return {};
    const int segno = principale ? TPartitaEdit2Frame::M1DareAvere : TPartitaEdit2Frame::M2DareAvere;
    const int importo = principale ? TPartitaEdit2Frame::M1ImportoTotale : TPartitaEdit2Frame::M2Imponibile;
    double numero = 0;
    if (colonna == segno)
        return testo.compare("D", Qt::CaseInsensitive) == 0 || testo.compare("A", Qt::CaseInsensitive) == 0
            ? QString()
            : QStringLiteral("Inserire D (dare) o A (avere)");
    if (colonna == importo && !TPartitaEdit2Frame::LeggiImportoTestata(testo, numero))
        return principale ? QStringLiteral("Inserire un importo valido") : QStringLiteral("Inserire un imponibile valido");
    // This tests the form of the code alone: "22" passes, "22a" is refused. Whether CODIVA holds
    // it is found out in AgganciaCodIva, which shows "***" when it does not.
    if (!principale && colonna == TPartitaEdit2Frame::M2CodiceIva) {
        bool intero = false;
        testo.toInt(&intero);
        return intero ? QString() : QStringLiteral("Inserire un codice IVA valido");
    }
    return {};
}

} // namespace

// The refused text stays what the user typed: the warning comes once the
// view has closed the editor, and the cell then opens again on that text.
class TCelleMovimenti final : public QStyledItemDelegate {
public:
    // The view is also the QObject parent, because setItemDelegate takes no ownership: the
    // delegate is freed together with its grid.
    TCelleMovimenti(QAbstractItemView* vista, bool principale)
        : QStyledItemDelegate(vista)
        , vista_(vista)
        , principale_(principale)
    {
    }

    // True from the refusal of a text until its cell has been reopened on it, or the attempt to
    // reopen has ended. Meanwhile the model still holds the old value.
    bool Rifiutata() const { return rifiutata_.has_value(); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* linea = qobject_cast<QLineEdit*>(editor);
        const int importo = principale_ ? TPartitaEdit2Frame::M1ImportoTotale : TPartitaEdit2Frame::M2Imponibile;
        if (linea && index.column() == importo) {
            VirgolaDecimale(linea);
            TestoDiOgniLunghezza(linea);
        }
        return editor;
    }

    // An editor normally starts from the model's text. For the refused cell it starts from testo_,
    // since the model was not given that text; leaving the reopened editor with Esc therefore
    // brings back the cell's old value.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* linea = qobject_cast<QLineEdit*>(editor);
        if (linea && rifiutata_ && *rifiutata_ == index) {
            linea->setText(testo_);
            rifiutata_.reset();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // Commits the text or, on refusal, leaves the model untouched and queues the warning. An
    // accepted amount is rewritten through TestoNumero: if "1234,5" is read as 1234.5, the cell
    // receives "1234,50". The other columns take the base class's route.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* linea = qobject_cast<QLineEdit*>(editor);
        const QString rifiuto = linea ? RifiutoCella(principale_, index.column(), linea->text().trimmed()) : QString();
        if (rifiuto.isEmpty()) {
            // An amount shows, once in, the value the save will read from it.
            double valore = 0;
            const int importo = principale_ ? TPartitaEdit2Frame::M1ImportoTotale : TPartitaEdit2Frame::M2Imponibile;
            if (linea && index.column() == importo && !linea->text().trimmed().isEmpty()
                && TPartitaEdit2Frame::LeggiImportoTestata(linea->text(), valore))
                model->setData(index, TPartitaEdit2Frame::TestoNumero(valore, 2));
            else
                QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // A persistent index follows the cell if rows are inserted or removed before the queued
        // call runs, and turns invalid if its own row goes; the call tests this before it reopens
        // the cell.
        rifiutata_ = QPersistentModelIndex(index);
        testo_ = linea->text();
        // Queued because the view is still committing and closing this editor: a message box and a
        // new edit started here would run inside that work. The view is the context object, so the
        // call is dropped if the view is destroyed first.
        QMetaObject::invokeMethod(
            vista_,
            [this, vista = vista_, cella = *rifiutata_, rifiuto] {
                Dialogs().ShowMessage(MessageKind::Warning, rifiuto);
                if (cella.isValid() && vista->isVisible() && vista->isEnabled()) {
                    vista->setFocus(Qt::OtherFocusReason);
                    vista->setCurrentIndex(cella);
                    vista->edit(cella);
                }
                // If the editor opened, setEditorData has already reset this. The reset here
                // covers the other ways out, such as a removed row or a hidden grid, after which
                // Rifiutata would otherwise stay true.
                rifiutata_.reset();
            },
            Qt::QueuedConnection);
    }

private:
    QAbstractItemView* vista_;
    bool principale_;
    // Mutable because the overridden methods are const, yet setModelData has to leave the refused
    // cell and its text for setEditorData.
    mutable std::optional<QPersistentModelIndex> rifiutata_;
    mutable QString testo_;
};

// One delegate per grid, since the two differ in which columns hold side, amount and VAT code.
// celle_ keeps plain pointers for CellaRifiutata, while the grids own the delegates. A second call
// would add two more entries.
void TPartitaEdit2Frame::ControllaCelle()
{
    for (QTableWidget* griglia : {GridMovimenti1, GridMovimenti2}) {
        auto* celle = new TCelleMovimenti(griglia, griglia == GridMovimenti1);
        griglia->setItemDelegate(celle);
        celle_.push_back(celle);
    }
}

bool TPartitaEdit2Frame::CellaRifiutata() const
{
    return std::any_of(celle_.begin(), celle_.end(), [](const TCelleMovimenti* celle) { return celle->Rifiutata(); });
}

QString TPartitaEdit2Frame::Cella(const QTableWidget* griglia, int riga, int colonna) const
{
    const QTableWidgetItem* item = griglia->item(riga, colonna);
    return item ? item->text().trimmed() : QString();
}

double TPartitaEdit2Frame::Numero(const QTableWidget* griglia, int riga, int colonna) const
{
    // A text that is not a number counts as 0, as an empty cell: the cell's
    // own check refuses it while it is typed.
    double valore = 0;
    LeggiImportoTestata(Cella(griglia, riga, colonna), valore);
    return valore;
}

// Raises riempimento_ during the write, so CellaModificata does not take it for typing. The
// earlier value is put back rather than false, so that a write made while the flag was already up
// does not lower it for the caller.
void TPartitaEdit2Frame::ScriviCella(QTableWidget* griglia, int riga, int colonna, const QString& testo)
{
    const bool prima = std::exchange(riempimento_, true);
    QTableWidgetItem* item = griglia->item(riga, colonna);
    if (!item) {
        item = new QTableWidgetItem;
        if (ColonnaNonModificabile(griglia, GridMovimenti1, colonna))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        griglia->setItem(riga, colonna, item);
    }
    item->setText(testo);
    riempimento_ = prima;
}

void TPartitaEdit2Frame::ScriviNumero(QTableWidget* griglia, int riga, int colonna, double valore, const QString& formato)
{
    ScriviCella(griglia, riga, colonna, FormatFloat(formato, valore));
}

QString TPartitaEdit2Frame::TestoNumero(double valore, int decimaliMinimi)
{
    // The shortest text that reads back as the same double once the binary
    // dust of arithmetic is gone: a thousandth typed once survives every
    // later opening and saving of the entry, a computed 22.019999999999996
    // shows, and is saved, as 22.02.
    QString testo = QString::number(SenzaPolvere(valore), 'f', QLocale::FloatingPointShortest);
    // With two decimals asked, 22 comes as "22": a point is added, 0 decimals are counted and two
    // zeros follow, giving "22,00". 1234.5 becomes "1234,50", while 0.125 already has three
    // decimals and stays "0,125". No thousands separator is put in.
    qsizetype punto = testo.indexOf(u'.');
    if (punto < 0 && decimaliMinimi > 0) {
        punto = testo.size();
        testo += u'.';
    }
    const qsizetype decimali = punto < 0 ? 0 : testo.size() - punto - 1;
    if (decimali < decimaliMinimi)
        testo += QString(decimaliMinimi - decimali, u'0');
    return testo.replace(u'.', u',');
}

void TPartitaEdit2Frame::ScriviImporto(QTableWidget* griglia, int riga, int colonna, double valore)
{
    ScriviCella(griglia, riga, colonna, TestoNumero(valore, 2));
}

// Blank means that the text columns are empty and the numeric ones read as 0. A row holding just
// "0,00" is therefore still blank, whereas a lone "D" in the side column makes it count.
bool TPartitaEdit2Frame::RigaVuota(const QTableWidget* griglia, int riga) const
{
    for (int colonna = 0; colonna < griglia->columnCount(); ++colonna) {
        const QString testo = Cella(griglia, riga, colonna);
        const bool numerica = griglia == GridMovimenti1
            ? colonna == M1ImportoTotale
            : colonna == M2Aliquota || colonna == M2Imponibile || colonna == M2Imposta;
        if (numerica ? Numero(griglia, riga, colonna) != 0 : !testo.isEmpty())
            return false;
    }
    return true;
}

// Writing an empty text in every column creates the items, and with them the read-only flag of the
// columns the program fills. A bare insertRow would leave cells without an item, which a table
// widget lets the user edit.
void TPartitaEdit2Frame::NuovaRiga(QTableWidget* griglia)
{
    const int riga = griglia->rowCount();
    griglia->insertRow(riga);
    for (int colonna = 0; colonna < griglia->columnCount(); ++colonna)
        ScriviCella(griglia, riga, colonna, {});
    griglia->setCurrentCell(riga, 0);
}

// When the first grid loses its last row the remembered first side goes too, so the next account
// entered starts again from "D".
void TPartitaEdit2Frame::EliminaRiga(QTableWidget* griglia)
{
    const int riga = griglia->currentRow();
    if (riga < 0)
        return;
    griglia->removeRow(riga);
    if (griglia == GridMovimenti1 && griglia->rowCount() == 0)
        PrimoSegno.clear();
    AggiornaQuadratura();
}

// Provides a row to write on: an empty grid gets a new one, and a grid without a current row falls
// back to row 0, keeping the current column if there is one.
int TPartitaEdit2Frame::RigaCorrente(QTableWidget* griglia)
{
    if (griglia->rowCount() == 0)
        NuovaRiga(griglia);
    if (griglia->currentRow() < 0)
        griglia->setCurrentCell(0, griglia->currentColumn() < 0 ? 0 : griglia->currentColumn());
    return griglia->currentRow();
}

// ---------------------------------------------------------------- loading

void TPartitaEdit2Frame::CaricaGriglie(const QString& codice)
{
    TMovimenti movimenti;
    if (!codice.isEmpty())
        Modulo->OttieniMovimentiPNota(codice, movimenti);
    for (QTableWidget* griglia : {GridMovimenti1, GridMovimenti2})
        griglia->setRowCount(0);
    // The marks and the first side belong to the entry shown before. PrimoSegno has to be blank
    // ahead of the fill, because AggiungiMovimentiSuGriglie sets it only when it is empty.
    cellaModificata_.clear();
    PrimoSegno.clear();
    AggiungiMovimentiSuGriglie(movimenti);
    for (QTableWidget* griglia : {GridMovimenti1, GridMovimenti2})
        if (griglia->rowCount() > 0)
            griglia->setCurrentCell(0, 0);
    // F7 writes an account's balance into this caption; it must not stay there for the entry now
    // loaded.
    ui->ButtonCalcolaSaldo->setText("F7 Calc. saldo");
    AggiornaQuadratura();
}

// Appends after the rows already there, so CaricaGriglie empties the grids first. The blockers
// hold back the widgets' own signals during the fill; the model still notifies the view, which
// shows the rows. The balance is left to the caller to update.
void TPartitaEdit2Frame::AggiungiMovimentiSuGriglie(const TMovimenti& movimenti)
{
    const QSignalBlocker blocco1(GridMovimenti1), blocco2(GridMovimenti2);
    for (const TPNotaMov& movimento : movimenti) {
        // The VAT code alone picks the grid: "22" goes to the VAT lines, while an empty code or
        // "0" means an account line.
        const bool iva = !movimento.CodiceIva.isEmpty() && movimento.CodiceIva != "0";
        QTableWidget* griglia = iva ? GridMovimenti2 : GridMovimenti1;
        const int riga = griglia->rowCount();
        griglia->insertRow(riga);
        if (iva) {
            ScriviCella(griglia, riga, M2CodiceIva, movimento.CodiceIva);
            ScriviCella(griglia, riga, M2DescrizioneRidotta, movimento.DescrizioneIva);
            ScriviNumero(griglia, riga, M2Aliquota, movimento.Aliquota, "0.##");
            ScriviCella(griglia, riga, M2Conto, movimento.Conto);
            ScriviCella(griglia, riga, M2DareAvere, movimento.DareAvere);
            ScriviImporto(griglia, riga, M2Imponibile, movimento.Imponibile);
            ScriviImporto(griglia, riga, M2Imposta, movimento.Imposta);
            ScriviCella(griglia, riga, M2DescrizioneSupplementare, movimento.DescrizioneSupplementare);
        } else {
            ScriviCella(griglia, riga, M1Conto, movimento.Conto);
            ScriviCella(griglia, riga, M1DareAvere, movimento.DareAvere);
            ScriviCella(griglia, riga, M1DescrizioneConto, movimento.DescrizioneConto);
            ScriviImporto(griglia, riga, M1ImportoTotale, movimento.ImportoTotale);
            ScriviCella(griglia, riga, M1DescrizioneSupplementare, movimento.DescrizioneSupplementare);
            if (PrimoSegno.isEmpty())
                PrimoSegno = movimento.DareAvere;
        }
    }
}

// Reads back what AggiungiMovimentiSuGriglie writes: account lines first, then VAT lines, in row
// order, whatever order they were loaded in. Blank rows are left out. Fields without a column in
// the row's grid, such as ImportoTotale for a VAT line, stay as a new TPNotaMov has them.
void TPartitaEdit2Frame::OttieniMovimentiDaGriglie(TMovimenti& movimenti) const
{
    movimenti.clear();
    for (int riga = 0; riga < GridMovimenti1->rowCount(); ++riga) {
        if (RigaVuota(GridMovimenti1, riga))
            continue;
        TPNotaMov movimento;
        movimento.Conto = Cella(GridMovimenti1, riga, M1Conto);
        movimento.DareAvere = Cella(GridMovimenti1, riga, M1DareAvere);
        movimento.DescrizioneConto = Cella(GridMovimenti1, riga, M1DescrizioneConto);
        movimento.ImportoTotale = Numero(GridMovimenti1, riga, M1ImportoTotale);
        movimento.DescrizioneSupplementare = Cella(GridMovimenti1, riga, M1DescrizioneSupplementare);
        movimenti.append(movimento);
    }
    for (int riga = 0; riga < GridMovimenti2->rowCount(); ++riga) {
        if (RigaVuota(GridMovimenti2, riga))
            continue;
        TPNotaMov movimento;
        movimento.CodiceIva = Cella(GridMovimenti2, riga, M2CodiceIva);
        movimento.DescrizioneIva = Cella(GridMovimenti2, riga, M2DescrizioneRidotta);
        movimento.Aliquota = Numero(GridMovimenti2, riga, M2Aliquota);
        movimento.Conto = Cella(GridMovimenti2, riga, M2Conto);
        movimento.DareAvere = Cella(GridMovimenti2, riga, M2DareAvere);
        movimento.Imponibile = Numero(GridMovimenti2, riga, M2Imponibile);
        movimento.Imposta = Numero(GridMovimenti2, riga, M2Imposta);
        movimento.DescrizioneSupplementare = Cella(GridMovimenti2, riga, M2DescrizioneSupplementare);
        movimenti.append(movimento);
    }
}

// ---------------------------------------------------------------- decoding

QString TPartitaEdit2Frame::ContoNormalizzato(const QString& codice, QString& descrizione)
{
    // Cleared first, so a blank account comes back without description. DecodificaConto is given
    // the copy, which is returned on success; on failure the caller gets the typed text, trimmed.
    descrizione.clear();
    QString conto = codice.trimmed();
    if (conto.isEmpty() || !Modulo->DecodificaConto(conto, descrizione))
        return codice.trimmed(); // kept as typed, reported by the save
    return conto;
}

// Works on the current row, so the caller must have it on the right line. The proposed side is the
// opposite of the first line's: with PrimoSegno "D" this account gets "A", and with "A" it gets
// "D". With no first side known, the line takes "D" and becomes the reference.
void TPartitaEdit2Frame::AgganciaContoMovimenti1(const QString& codice, bool proponiSegno)
{
    const int riga = RigaCorrente(GridMovimenti1);
    QString descrizione;
    const QString conto = ContoNormalizzato(codice, descrizione);
    ScriviCella(GridMovimenti1, riga, M1Conto, conto);
    ScriviCella(GridMovimenti1, riga, M1DescrizioneConto, conto.isEmpty() ? QString() : descrizione);
    // A row left without account gets no side: it stays blank, and blank
    // rows count nowhere.
    if (proponiSegno && !conto.isEmpty()) {
        QString segno;
        if (PrimoSegno.isEmpty())
            segno = PrimoSegno = "D";
        else
            segno = PrimoSegno == "A" ? "D" : "A";
        ScriviCella(GridMovimenti1, riga, M1DareAvere, segno);
    }
    AggiornaQuadratura();
}

void TPartitaEdit2Frame::AgganciaContoMovimenti2(const QString& codice)
{
    const int riga = RigaCorrente(GridMovimenti2);
    QString descrizione;
    const QString conto = ContoNormalizzato(codice, descrizione);
    ScriviCella(GridMovimenti2, riga, M2Conto, conto);
    AggiornaQuadratura();
}

// Fills description and rate from CODIVA, then has the tax recomputed. A blank code or "0" leaves
// the row as it is. A code not found, or not a whole number, shows "***" with rate 0, so the tax
// comes to 0 unless it was set by hand.
void TPartitaEdit2Frame::AgganciaCodIva(const QString& codice)
{
    const QString testo = codice.trimmed();
    if (testo.isEmpty() || testo == "0")
        return;
    QString descrizione = "***";
    double aliquota = 0;
    bool intero = false;
    const int numero = testo.toInt(&intero);
    if (intero) {
        const QVariantList riga = LeggiRiga({"SELECT ALIQUOTA, DESCRIZIONERIDOTTA FROM CODIVA WHERE CODICE=:CODICE"},
            {{"CODICE", numero}}, true);
        if (!riga.isEmpty()) {
            aliquota = riga[0].toDouble();
            descrizione = riga[1].toString();
        }
    }
    const int riga = RigaCorrente(GridMovimenti2);
    ScriviCella(GridMovimenti2, riga, M2CodiceIva, testo);
    ScriviCella(GridMovimenti2, riga, M2DescrizioneRidotta, descrizione);
    ScriviNumero(GridMovimenti2, riga, M2Aliquota, aliquota, "0.##");
    AggiornaImposta();
}

// The tax is the taxable amount divided by 100, times the rate, rounded to two decimals: 150.55 at
// 22 gives 33.121, so 33.12.
void TPartitaEdit2Frame::AggiornaImposta()
{
    const int riga = GridMovimenti2->currentRow();
    if (riga < 0)
        return;
    // ModificaImposta leaves this exact text as the sign of a tax set by hand, and the comparison
    // protects that value. The column can be edited, so removing the text lets the calculation run
    // again.
    if (Cella(GridMovimenti2, riga, M2DescrizioneSupplementare) == "Arrotondata imposta") {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: l'imposta non viene aggiornata in quanto vi sono stati degli arrotondamenti manuali");
        return;
    }
    const double imposta = Arrotonda(Numero(GridMovimenti2, riga, M2Imponibile) / 100 * Numero(GridMovimenti2, riga, M2Aliquota), 2);
    ScriviNumero(GridMovimenti2, riga, M2Imposta, imposta, "0.00");
    AggiornaQuadratura();
}

// The tax cell is read-only; this dialog, reached with F4, sets it by hand. A refused value is
// asked again with the typed text still in the box, and cancelling leaves the row untouched.
void TPartitaEdit2Frame::ModificaImposta()
{
    const int riga = GridMovimenti2->currentRow();
    if (riga < 0)
        return;
    const double attuale = Numero(GridMovimenti2, riga, M2Imposta);
    QString testo = FormatFloat("########0.00", attuale);
    double nuova = 0;
    for (;;) {
        if (!Dialogs().InputQuery("Modifica valore imposta", "Impostare il valore:", testo))
            return;
        // Read as every amount field reads: a "." that groups no thousands
        // ("1.5") may be a decimal point, and is refused, never guessed.
        if (LeggiNumeroDigitato(testo, nuova, ColonnaImportoDoppio) && nuova >= 0)
            break;
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare un valore numerico valido (positivo)");
    }
    if (std::fabs(nuova) == std::fabs(attuale) || !Dialogs().Confirm("Confermare modifica imposta?"))
        return;
    ScriviImporto(GridMovimenti2, riga, M2Imposta, nuova);
    // The typed tax is compared with the computed one: on 100.00 at 22, typing 22,01 writes the
    // note that stops AggiornaImposta, and typing 22,00 later empties it, so the calculation runs
    // again.
    const double calcolata = Arrotonda(Numero(GridMovimenti2, riga, M2Imponibile) / 100 * Numero(GridMovimenti2, riga, M2Aliquota), 2);
    ScriviCella(GridMovimenti2, riga, M2DescrizioneSupplementare,
        Arrotonda(nuova, 2) != calcolata ? QString("Arrotondata imposta") : QString());
    AggiornaQuadratura();
}

void TPartitaEdit2Frame::AggiornaQuadratura()
{
    // The balance is computed on the list collected from both grids, so blank rows have no weight
    // and unreadable amounts count as 0. The difference is shown without its sign, and the side
    // goes in a field of its own.
    TMovimenti movimenti;
    OttieniMovimentiDaGriglie(movimenti);
    TQuadratura quadratura;
    Modulo->CalcolaQuadratura(movimenti, quadratura);
    ui->EditQuadratura->setText(FormatFloat("###,###,##0.00", std::fabs(quadratura.Differenza)));
    ui->EditSegnoQuadratura->setText(quadratura.Segno);
}

// ---------------------------------------------------------------- editing

void TPartitaEdit2Frame::CellaModificata(QTableWidget* griglia, int riga, int colonna)
{
    // Without this test a write by ScriviCella would count as typing and start another balance for
    // each cell written.
    if (riempimento_)
        return;
    if (riga == griglia->currentRow() && colonna == griglia->currentColumn())
        cellaModificata_.insert(griglia);
    // The first account line's side, once the user sets it, proposes the rest.
    if (griglia == GridMovimenti1 && colonna == M1DareAvere && griglia->rowCount() == 1 && riga == 0) {
        const QString segno = Cella(griglia, riga, colonna).toUpper();
        if (segno == "D" || segno == "A")
            PrimoSegno = segno;
    }
    AggiornaQuadratura();
}

// Completes the cell just left. The Aggancia methods and AggiornaImposta work on the current row,
// so that cell is made current during the work and the real position is put back at the end.
// Signals are blocked meanwhile, or these two moves would be announced as the user changing cell.
void TPartitaEdit2Frame::ColExit(QTableWidget* griglia, int riga, int colonna)
{
    cellaModificata_.remove(griglia);
    if (riga < 0 || colonna < 0 || riga >= griglia->rowCount())
        return;
    const bool principale = griglia == GridMovimenti1;
    const int colonnaSegno = principale ? M1DareAvere : M2DareAvere;
    const int colonnaConto = principale ? M1Conto : M2Conto;
    const QSignalBlocker blocco(griglia);
    const int corrente = griglia->currentRow();
    const int colonnaCorrente = griglia->currentColumn();
    griglia->setCurrentCell(riga, colonna);
    if (colonna == colonnaSegno) {
        const QString segno = Cella(griglia, riga, colonna).toUpper();
        ScriviCella(griglia, riga, colonna, segno == "D" || segno == "A" ? segno : QString());
    } else if (colonna == colonnaConto) {
        // A side is proposed only while its cell is blank, so one already chosen is kept.
        if (principale)
            AgganciaContoMovimenti1(Cella(griglia, riga, colonna), Cella(griglia, riga, M1DareAvere).isEmpty());
        else
            AgganciaContoMovimenti2(Cella(griglia, riga, colonna));
    } else if (!principale && colonna == M2CodiceIva) {
        AgganciaCodIva(Cella(griglia, riga, colonna));
    } else if (!principale && colonna == M2Imponibile) {
        AggiornaImposta();
    }
    griglia->setCurrentCell(corrente, colonnaCorrente);
    AggiornaQuadratura();
}

void TPartitaEdit2Frame::GridMovimenti1KeyUp(int key, Qt::KeyboardModifiers modificatori)
{
    QTableWidget* griglia = GridMovimenti1;
    const int colonna = griglia->currentColumn();
    const bool invio = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_F3 && colonna == M1DescrizioneSupplementare && griglia->rowCount() > 0) {
        ScriviCella(griglia, griglia->currentRow(), M1DescrizioneSupplementare, ui->EditDescrSuppl->text());
    } else if ((invio || key == Qt::Key_F4) && colonna == M1Conto) {
        QString conto = griglia->rowCount() > 0 ? Cella(griglia, griglia->currentRow(), M1Conto) : QString();
        if (key == Qt::Key_F4) {
            QString risposta;
            RicercaSottoconto(this, Modulo, conto, risposta);
            conto = risposta;
        }
        // RigaCorrente comes before the side is read, because it may have to create the row.
        const int riga = RigaCorrente(griglia);
        AgganciaContoMovimenti1(conto, Cella(griglia, riga, M1DareAvere).isEmpty());
    } else if (key == Qt::Key_F7) {
        // F7 works from any column. With no account on the row it ends here, and the caption keeps
        // the last balance shown.
        const QString conto = griglia->rowCount() > 0 ? Cella(griglia, griglia->currentRow(), M1Conto) : QString();
        if (conto.isEmpty())
            return;
        double saldo = 0;
        QString segno;
        Modulo->CalcolaSaldo(conto, saldo, segno);
        ui->ButtonCalcolaSaldo->setText("F7 Calc. saldo (" + FormatFloat("###,###,###,##0.00", saldo)
            + (segno.isEmpty() ? QString() : " in " + segno) + ")");
    } else if (key == Qt::Key_Tab && modificatori & Qt::ControlModifier) {
        GridMovimenti2->setFocus();
    }
}

void TPartitaEdit2Frame::GridMovimenti2KeyUp(int key, Qt::KeyboardModifiers modificatori)
{
    QTableWidget* griglia = GridMovimenti2;
    const int colonna = griglia->currentColumn();
    const bool invio = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QString testo = griglia->rowCount() > 0 ? Cella(griglia, griglia->currentRow(), colonna) : QString();
    if ((invio || key == Qt::Key_F4) && colonna == M2Conto) {
        QString conto = testo;
        if (key == Qt::Key_F4) {
            QString risposta;
            RicercaSottoconto(this, Modulo, conto, risposta);
            conto = risposta;
        }
        AgganciaContoMovimenti2(conto);
    } else if ((invio || key == Qt::Key_F4) && colonna == M2CodiceIva) {
        QString codice = testo;
        if (key == Qt::Key_F4) {
            QString risposta;
            Modulo->RicercaCodiceIva(codice, risposta);
            codice = risposta;
        }
        AgganciaCodIva(codice);
    } else if (key == Qt::Key_F4 && colonna == M2Imposta) {
        ModificaImposta();
    } else if (key == Qt::Key_Tab && modificatori & Qt::ControlModifier) {
        // A disabled widget cannot take the focus, so when the causal field is disabled the amount
        // field gets it.
        ui->EditCausale->isEnabled() ? ui->EditCausale->setFocus() : ui->EditImporto->setFocus();
    }
}

void TPartitaEdit2Frame::ButtonCalcolaSaldoClick()
{
    GridMovimenti1KeyUp(Qt::Key_F7, Qt::NoModifier);
}

// Causal, amounts and subject are checked in this order, and the first failure ends the command
// with the panel still hidden. For the last three the focus also moves to the field to correct.
void TPartitaEdit2Frame::ButtonMostraMovimentiClick()
{
    if (!CausaleEsistente) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare prima una causale (esistente)");
        return;
    }
    double importo = 0, imponibile = 0;
    if (!LeggiImportoTestata(ui->EditImporto->text(), importo)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Inserire un importo valido");
        ui->EditImporto->setFocus();
        return;
    }
    if (!LeggiImportoTestata(ui->EditImponibile->text(), imponibile)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Inserire un imponibile valido");
        ui->EditImponibile->setFocus();
        return;
    }
    const QString persona = ui->EditPersona->text();
    if (!persona.isEmpty()) {
        // A code that PersonaTroppoLunga reports is not looked up: the empty list makes it fail as
        // unknown. The table name is put in as text because a query parameter can carry a value
        // but not a name; it is one of two fixed words.
        const QVariantList conta = PersonaTroppoLunga() ? QVariantList() : LeggiRiga(
            {QString("SELECT COUNT(*) AS TOT FROM %1 WHERE CODICE=:CODICE").arg(TipoPersona == 0 ? "CLIENTI" : "FORNITO")},
            {{"CODICE", persona}});
        if (conta.isEmpty() || conta[0].toInt() == 0) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il soggetto impostato non è codificato");
            ui->EditPersona->setFocus();
            return;
        }
    }
    // Lines are generated only into two empty grids. Rows are counted, blank ones included, so
    // pressing the button again neither doubles the lines nor mixes them with typed ones.
    if (GridMovimenti1->rowCount() == 0 && GridMovimenti2->rowCount() == 0) {
        TMovimenti movimenti;
        Modulo->GeneraPNotaMovCausale(Causale, persona, importo, imponibile, movimenti);
        if (!movimenti.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Information, "Generazione movimenti previsti dalla causale");
            AggiungiMovimentiSuGriglie(movimenti);
            AggiornaQuadratura();
        }
    }
    ui->PanelMovimenti->show();
    ui->PanelMostraMovimenti->hide();
    if (GridMovimenti1->isVisible())
        GridMovimenti1->setFocus();
}
