/*
 * Keeps the invoice being worked on as text in the edit boxes. SettaPerInserimento or
 * SettaPerEditazione fills them, RiempiRecord reads them into a TFattRa, EffettuaCalcoli puts the
 * derived amounts back, and Memorizza binds the texts to the UPDATE. The event filter drives the
 * calculation by comparing a box on leaving with its text on entering. Hub and Modulo must be
 * assigned before any of this runs.
 */
#include "accounting/withholding/FattRaEdit2.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <tuple>

#include "accounting/withholding/FattRaEdit1.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/FattRa.h"
#include "framework/DecodificaRitardata.h"
#include "platform/data/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/NumeroDigitato.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_FattRaEdit2.h"

namespace {

// Object names of the boxes in which numbers are typed. Only these and the dates below are watched
// by the event filter, so a box missing here would not set off the calculation.
const char* const NumericheFattRa[] = {
    "EditCompensi", "EditIva", "EditRimborsi", "EditSommaNonSogg", "EditPercDaAssRiten", "EditPercRitAcconto", "EditPercEnasarco"};
// The payment deadline EditDataScadenzaVersamento is not here: it is a result of the calculation,
// and Memorizza has to recognise it separately as a date.
const char* const DateFattRa[] = {"EditDataPagamento", "EditScadEnasarco"};

// A number as its plain text: no thousands separators, the decimal comma.
QString FattRaTestoNumero(double valore)
{
    // Fifteen significant digits hide the binary remainder of a double: 0.1 + 0.2 gives "0,3". The
    // dot must become a comma because EditToFloat takes dots as thousands separators when the box
    // is read back.
    return QString::number(valore, 'g', 15).replace('.', ',');
}

QString FattRaImporto(double valore)
{
    return FormatFloat("###,###,##0.00", valore);
}

QString FattRaMessaggio(const std::exception& errore)
{
    // A database error carries its text in Message(); other exceptions are read through what().
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

} // namespace

TFattRaEdit2Frame::TFattRaEdit2Frame(QWidget* parent)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::FattRaEdit2Frame>())
{
    ui->setupUi(this);
    ButtonMemorizza = ui->ButtonMemorizza;
    ButtonAnnulla = ui->ButtonAnnulla;
    // Read-only and computed boxes look so.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (edit->isReadOnly())
            edit->setStyleSheet("background-color: palette(window);");
    }
    ui->MemoRagSoc->setStyleSheet("background-color: palette(window);");
    // Each caption button puts the focus in its own box. The focus change goes through the event
    // filter, so leaving the previous box this way recalculates as usual.
    const std::pair<QPushButton*, QWidget*> fuochi[] = {{ui->ButtonCompensi, ui->EditCompensi}, {ui->ButtonIva, ui->EditIva},
        {ui->ButtonRimborsi, ui->EditRimborsi}, {ui->ButtonSommaNonSogg, ui->EditSommaNonSogg},
        {ui->ButtonPercDaAssRiten, ui->EditPercDaAssRiten}, {ui->ButtonPercRitAcconto, ui->EditPercRitAcconto},
        {ui->ButtonDataPagamento, ui->EditDataPagamento}, {ui->ButtonPercEnasarco, ui->EditPercEnasarco},
        {ui->ButtonScadEnasarco, ui->EditScadEnasarco}};
    for (const auto& [button, edit] : fuochi)
        connect(button, &QPushButton::clicked, edit, [edit] { edit->setFocus(); });
    for (const char* nome : NumericheFattRa) {
        Edit(nome)->installEventFilter(this);
        CampoNumerico(Edit(nome), TestoNumeroLetto);
    }
    for (const char* nome : DateFattRa)
        Edit(nome)->installEventFilter(this);
    // Hub is still empty here; the decoder keeps a reference to it and reads it only when a lookup
    // runs.
    TimerCodiceFornitore = DecodificaFornitore(Hub, ui->EditCodiceFornitore,
        [this](const QString& nome) { ui->MemoRagSoc->setPlainText(nome); });
}

TFattRaEdit2Frame::~TFattRaEdit2Frame() = default;

QLineEdit* TFattRaEdit2Frame::Edit(const char* nome) const
{
    // Null when the form has no box of that name. The callers use the result directly, so a box
    // renamed in the form must be renamed in the name tables as well.
    return findChild<QLineEdit*>(nome);
}

double TFattRaEdit2Frame::EditToFloat(const QString& testo, bool* ok)
{
    double valore = 0;
    const bool numerico = LeggiNumeroDigitato(testo, valore);
    if (ok)
        *ok = numerico;
    return valore;
}

void TFattRaEdit2Frame::Inizializza()
{
    // Neither insertion (1) nor edit (2), until one of the two Setta methods is called.
    modo_ = 0;
}

void TFattRaEdit2Frame::AbilitaControlli(bool on)
{
    ButtonMemorizza->setEnabled(on);
    ButtonAnnulla->setEnabled(on);
}

void TFattRaEdit2Frame::SettaPerInserimento(const QVariant& id)
{
    modo_ = 1;
    StubEliminato = false;
    // Every box is emptied first, because the stub supplies only some of them: the amounts of the
    // invoice handled before would otherwise stay and be saved into this one.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    Query query(&Hub->IBDatabase1, &Hub->IBTransaction1);
    query.SetSQL(QStringList {"SELECT", "  DATAFATTURA,", "  NUMEROFATTURA,", "  RATA,", "  FORNITORE,", "  PERCDAASSARITENUTA,",
        "  PERCRITENUTA,", "  PERCENSARCO", "FROM", "  FATTRA", "WHERE", "  ID=:ID"});
    query.ParamByName("ID").SetValue(id);
    query.Open();
    // When the row is not found the boxes stay empty, apart from the ID set at the end.
    if (!query.Eof()) {
        ui->EditDataFatt->setText(query.FieldByName("DATAFATTURA").AsDate().toString("dd/MM/yyyy"));
        ui->EditNumFatt->setText(query.FieldByName("NUMEROFATTURA").AsString());
        ui->EditRata->setText(query.FieldByName("RATA").AsString());
        ui->EditCodiceFornitore->setText(query.FieldByName("FORNITORE").AsString());
        // Percentages are shown as plain numbers, without grouping, since the user goes on typing
        // in them.
        ui->EditPercDaAssRiten->setText(FattRaTestoNumero(query.FieldByName("PERCDAASSARITENUTA").AsFloat()));
        ui->EditPercRitAcconto->setText(FattRaTestoNumero(query.FieldByName("PERCRITENUTA").AsFloat()));
        ui->EditPercEnasarco->setText(FattRaTestoNumero(query.FieldByName("PERCENSARCO").AsFloat()));
    }
    query.Close();
    // The ID comes from the caller and not from the query, because RiempiRecord needs it to tell
    // this invoice from the others.
    ui->EditID->setText(id.toString());
}

void TFattRaEdit2Frame::SettaPerEditazione()
{
    modo_ = 2;
    StubEliminato = false;
    // Works from the same table as the consultation view, but writes amounts ungrouped, ready for
    // typing: 1234.5 becomes "1234,5". The list must stand on the row to edit, since its fields
    // are read here directly.
    for (const CampoFattRa& campo : CampiFattRa) {
        QLineEdit* edit = Edit((QString("Edit") + campo.Edit).toLatin1());
        const QVariant valore = Sorgente->FieldValue(campo.Colonna);
        // Null leaves the box empty, whereas a stored zero shows as "0"; Memorizza keeps the same
        // difference when it writes.
        if (valore.isNull())
            edit->clear();
        else if (campo.Genere == CampoFattRa::Importo)
            edit->setText(FattRaTestoNumero(valore.toDouble()));
        else if (campo.Genere == CampoFattRa::Data)
            edit->setText(valore.toDate().toString("dd/MM/yyyy"));
        else
            edit->setText(valore.toString().trimmed());
    }
}

bool TFattRaEdit2Frame::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::FocusIn) {
        // One remembered text is enough for all the boxes, as only one of them has the focus at a
        // time.
        testoEntrata_ = edit->text();
    } else if (edit && event->type() == QEvent::FocusOut) {
        RunHandler([this, edit] { EsciDa(edit); });
    }
    // The event always goes on to the base class, so the box still handles its own focus change.
    return TFrameAnagrafica::eventFilter(watched, event);
}

void TFattRaEdit2Frame::EsciDa(QLineEdit* edit)
{
    // The present text becomes the new starting point before the comparison. If Memorizza leaves
    // the box by hand and the real focus loss follows, the second call finds no change and does
    // not calculate again.
    const QString entrata = std::exchange(testoEntrata_, edit->text());
    // Values are compared, not texts: "4" rewritten as "4,00" is no change. A TEditData is
    // compared as a date, any other box as a number.
    const bool cambiato = dynamic_cast<TEditData*>(edit) ? StrToDateDef(entrata) != StrToDateDef(edit->text())
                                                         : EditToFloat(entrata) != EditToFloat(edit->text());
    if (cambiato)
        EffettuaCalcoli();
}

// Takes the record from the boxes as they stand. After false it may be partly filled, so the
// caller has to drop it.
bool TFattRaEdit2Frame::RiempiRecord(TFattRa& fattura) const
{
    // The invoice's own ID keeps it out of what is already due: an ID or
    // instalment that is no number is told, never taken for 0 (an invoice
    // not saved yet, whose ID is empty).
    for (const auto& [valore, edit, campo] : {std::tuple {&fattura.ID, ui->EditID, ui->ButtonID->text()},
             std::tuple {&fattura.Rata, ui->EditRata, ui->ButtonRata->text()}}) {
        // An empty box gives 0 without a warning; "12a" gives the warning and stops.
        int letto = 0;
        if (!edit->text().trimmed().isEmpty() && !LeggiInteroDigitato(edit->text(), letto)) {
            Dialogs().ShowMessage(MessageKind::Warning, NumeroNonValido(campo));
            return false;
        }
        *valore = letto;
    }
    fattura.DataFattura = StrToDateDef(ui->EditDataFatt->text());
    fattura.NumeroFattura = ui->EditNumFatt->text();
    fattura.Fornitore = ui->EditCodiceFornitore->text();
    const std::pair<double*, QLineEdit*> importi[] = {{&fattura.Compensi, ui->EditCompensi}, {&fattura.Iva, ui->EditIva},
        {&fattura.Rimborsi, ui->EditRimborsi}, {&fattura.TotaleFattura, ui->EditTotaleFattura},
        {&fattura.AltreSommeNonSogg, ui->EditSommaNonSogg}, {&fattura.PercDaAssaRitenuta, ui->EditPercDaAssRiten},
        {&fattura.ImponibileIrpef, ui->EditImponibileIrpef}, {&fattura.PercRitenuta, ui->EditPercRitAcconto},
        {&fattura.ImportoRitenuta, ui->EditImportoRitenuta}, {&fattura.CompensoNetto, ui->EditCompensoNetto},
        {&fattura.ImportoDaPagare, ui->EditImportoDaPagare}, {&fattura.PercEnasarco, ui->EditPercEnasarco},
        {&fattura.ImportoEnasarco, ui->EditImpEnasarco}};
    // A text that is no number counts as 0 here without a message; the warnings about amounts and
    // percentages come only from Memorizza.
    for (const auto& [valore, edit] : importi)
        *valore = EditToFloat(edit->text());
    fattura.DataPagamento = StrToDateDef(ui->EditDataPagamento->text());
    fattura.DataScadenzaVers = StrToDateDef(ui->EditDataScadenzaVersamento->text());
    fattura.ScadenzaEnasarco = StrToDateDef(ui->EditScadEnasarco->text());
    return true;
}

void TFattRaEdit2Frame::EffettuaCalcoli()
{
    TFattRa fattura;
    if (!RiempiRecord(fattura))
        return;
    // The record is changed in place and then copied back to the boxes. The second argument is
    // true only in an edit, where stored amounts already exist.
    TRitenuteAcconto(*Modulo).CalcolaImporti(fattura, modo_ == 2);
    // The ENASARCO percentage and deadline are among the values written back, although the user
    // can type them too. Setting a text raises no focus event, so this does not start another
    // calculation.
    const std::pair<double, QLineEdit*> importi[] = {{fattura.TotaleFattura, ui->EditTotaleFattura},
        {fattura.ImponibileIrpef, ui->EditImponibileIrpef}, {fattura.ImportoRitenuta, ui->EditImportoRitenuta},
        {fattura.CompensoNetto, ui->EditCompensoNetto}, {fattura.ImportoDaPagare, ui->EditImportoDaPagare},
        {fattura.PercEnasarco, ui->EditPercEnasarco}, {fattura.ImportoEnasarco, ui->EditImpEnasarco}};
    for (const auto& [valore, edit] : importi)
        edit->setText(FattRaImporto(valore));
    // An invalid date turns into an empty text, which Memorizza then stores as null.
    ui->EditDataScadenzaVersamento->setText(fattura.DataScadenzaVers.toString("dd/MM/yyyy"));
    ui->EditScadEnasarco->setText(fattura.ScadenzaEnasarco.toString("dd/MM/yyyy"));
}

bool TFattRaEdit2Frame::Memorizza(const QString& id, int modo)
{
    // The flag must speak of this attempt only, since the form reads it after a failure.
    StubEliminato = false;
    // The field being typed in is left first, so that its change counts.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && isAncestorOf(edit))
        EsciDa(edit);

    // Data chooses between the date test and the number test. The boxes are checked in this order
    // and the first bad one ends the save, so the user sees one warning at a time.
    const struct {
        QLineEdit* Edit;
        bool Data;
        const char* Avviso;
    } controlli[] = {{ui->EditCompensi, false, "Specificare un valore valido per Compensi"},
        {ui->EditIva, false, "Specificare un valore valido per Iva"},
        {ui->EditRimborsi, false, "Specificare un valore valido per Rimborsi"},
        {ui->EditSommaNonSogg, false, "Specificare un valore valido per Somma non sogg."},
        {ui->EditPercDaAssRiten, false, "Specificare un valore valido per % da ass.riten."},
        {ui->EditPercRitAcconto, false, "Specificare un valore valido per % Rit.acconto"},
        {ui->EditDataPagamento, true, "Specificare una data valida per Data Pagamento"},
        {ui->EditPercEnasarco, false, "Specificare un valore valido per % ENASARCO"},
        {ui->EditScadEnasarco, true, "Specificare una data valida per Scad.ENASARCO"}};
    for (const auto& controllo : controlli) {
        const QString testo = controllo.Edit->text().trimmed();
        bool valido = true;
        // Empty is allowed for every one of these boxes and reaches the database as null.
        if (testo.isEmpty())
            continue;
        if (controllo.Data)
            valido = StrToDateDef(testo).isValid();
        else
            EditToFloat(testo, &valido);
        if (!valido) {
            Dialogs().ShowMessage(MessageKind::Warning, controllo.Avviso);
            controllo.Edit->setFocus();
            return false;
        }
    }

    qint64 chiave = 0;
    Query statement(&Hub->IBDatabase1, &Hub->IBTransaction1);
    // The ID is checked inside the try, so that an unusable one takes the same way out as a failed
    // write, stub included.
    try {
        if (!ChiaveIntera(id, chiave))
            throw std::runtime_error("ID \"" + id.toStdString() + "\" non valido");
        // Column names double as parameter names. Date, number, instalment and supplier of the
        // invoice are not in the table, so this UPDATE leaves them as they were stored.
        const std::pair<const char*, QLineEdit*> colonne[] = {{"COMPENSI", ui->EditCompensi}, {"IVA", ui->EditIva},
            {"RIMBORSI", ui->EditRimborsi}, {"TOTALEFATTURA", ui->EditTotaleFattura},
            {"ALTRESOMMENONSOGG", ui->EditSommaNonSogg}, {"PERCDAASSARITENUTA", ui->EditPercDaAssRiten},
            {"IMPONIBILEIRPEF", ui->EditImponibileIrpef}, {"PERCRITENUTA", ui->EditPercRitAcconto},
            {"IMPORTORITENUTA", ui->EditImportoRitenuta}, {"COMPENSONETTO", ui->EditCompensoNetto},
            {"IMPORTODAPAGARE", ui->EditImportoDaPagare}, {"DATAPAGAMENTO", ui->EditDataPagamento},
            {"DATASCADENZAVERS", ui->EditDataScadenzaVersamento}, {"PERCENSARCO", ui->EditPercEnasarco},
            {"IMPORTOENASARCO", ui->EditImpEnasarco}, {"SCADENZAENASARCO", ui->EditScadEnasarco},
            {"GIRORITENUTA", ui->EditRegGiroRitenuta}};
        QStringList sql {"UPDATE FATTRA SET"};
        // Gives "COMPENSI=:COMPENSI," for the first column and "GIRORITENUTA=:GIRORITENUTA" for
        // the last, which must have no comma before WHERE.
        for (size_t i = 0; i < std::size(colonne); ++i)
            sql << QString("%1=:%1%2").arg(colonne[i].first).arg(i + 1 < std::size(colonne) ? "," : "");
        sql << "WHERE" << "  ID=:ID";
        statement.SetSQL(sql);
        // The order of the tests decides the type. Empty comes first and gives null, not 0; then
        // the dates, with the computed deadline named explicitly; then the giro reference, a
        // 64-bit integer or null when it is no key. What is left is an amount or a percentage, and
        // a date box falling through to there would be written as a number.
        for (const auto& [colonna, edit] : colonne) {
            Param& parametro = statement.ParamByName(colonna);
            const QString testo = edit->text().trimmed();
            qint64 codice = 0;
            if (testo.isEmpty())
                parametro.SetNull();
            else if (dynamic_cast<TEditData*>(edit) || edit == ui->EditDataScadenzaVersamento)
                parametro.SetDate(StrToDateDef(testo));
            else if (edit == ui->EditRegGiroRitenuta && ChiaveIntera(testo, codice))
                parametro.SetInt64(codice);
            else if (edit == ui->EditRegGiroRitenuta)
                parametro.SetNull();
            else
                parametro.SetFloat(EditToFloat(testo));
        }
        statement.ParamByName("ID").SetInt64(chiave);
        statement.ExecQuery();
        // A row that is no longer there saves nothing: that is no success.
        if (statement.RowsAffected() != 1)
            throw std::runtime_error("Record ID " + id.toStdString() + " non trovato in archivio");
        // Commits the row but keeps the transaction context open, so the hub's main transaction
        // stays usable for its other readers.
        Hub->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception& errore) {
        // Only a database error has a statement worth keeping; a bad ID fails before the SQL is
        // even set.
        if (dynamic_cast<const DbError*>(&errore))
            SalvaSqlErrato("Errore.sql", statement);
        // The failed UPDATE is undone first, because Cancella works and commits in this same
        // transaction.
        if (Hub->IBTransaction1.Active())
            Hub->IBTransaction1.RollbackRetaining();
        QString messaggio = "Errore interno durante il salvataggio dei dati:\r" + FattRaMessaggio(errore);
        // Only a new invoice loses its row; in an edit the row stays as last committed. If the
        // deletion fails too, its message replaces the first one and names the ID to remove by
        // hand.
        if (modo == 1) {
            try {
                Cancella(id);
            } catch (const std::exception& annullamento) {
                messaggio = "Errore interno durante l'annullamento:\r" + FattRaMessaggio(annullamento)
                    + "\r\rCancellare manualmente il record con ID " + QM + id + QM;
            }
        }
        // Every failure leaves as one exception with its final text, which the form only has to
        // show.
        throw std::runtime_error(messaggio.toStdString());
    }
}

void TFattRaEdit2Frame::Cancella(const QString& id)
{
    qint64 chiave = 0;
    if (!ChiaveIntera(id, chiave))
        throw std::runtime_error("ID \"" + id.toStdString() + "\" non valido");
    Query statement(&Hub->IBDatabase1, &Hub->IBTransaction1);
    statement.SetSQL(QStringList {"DELETE FROM FATTRA", "WHERE", "  ID=:ID"});
    statement.ParamByName("ID").SetInt64(chiave);
    statement.ExecQuery();
    Hub->IBTransaction1.CommitRetaining();
    // Set after the commit, so a deletion that throws leaves it false and the form does not end
    // the insertion. A row already gone counts as deleted, since no row count is asked.
    StubEliminato = true;
}
