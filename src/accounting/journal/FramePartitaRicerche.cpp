/*
 * Lays out the search criteria next to the matching values of the selected registration, and turns
 * the filled criteria into SQL conditions with bound parameters. A search takes two steps that
 * share valori_: AggiungiSQLCriteriDiRicerca writes the conditions and records a value for each
 * parameter, then LegaCriteriDiRicerca puts those values into the query built from them. The
 * fields whose names end in 2 are read-only and follow the current row of Sorgente. Hub and Modulo
 * must be set before a causal is looked up or decoded or a VAT register is chosen, because those
 * handlers use them without a check.
 */
#include "accounting/journal/FramePartitaRicerche.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "framework/DecodificaRitardata.h"
#include "platform/data/QueryDataSet.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"

namespace {

// With sola true the user cannot type in the field, but setText and clear from the code still work
// on it.
QLineEdit* RicercaEdit(QWidget* parent, const char* nome, bool sola = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(nome);
    edit->setReadOnly(sola);
    return edit;
}

// Surrounding spaces are accepted, so " 12 " gives 12. Empty text, "12a" or a number beyond 64
// bits returns false and leaves valore at 0, so the result must be tested before the value is
// used.
bool RicercaIntero(const QString& testo, qint64& valore)
{
    bool ok = false;
    valore = testo.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

TFramePartitaRicerche::TFramePartitaRicerche(QWidget* parent)
    : TFrameRicercheAnagrafica(parent)
{
    auto* griglia = new QGridLayout;
    int riga = 0;
    auto pulsante = [this](const char* nome, const char* testo) {
        auto* button = new QPushButton(QString::fromUtf8(testo), this);
        button->setObjectName(nome);
        return button;
    };
    // Adds one grid row: the title button in column 0, the criteria from column 1, the selected
    // values from column 3. The fixed start at 3 keeps the values aligned when a row has a single
    // criterion and column 2 stays empty. The widgets passed in must already exist, so the edits
    // are created before the first call.
    auto linea = [&](QPushButton* titolo, std::initializer_list<QWidget*> criteri, std::initializer_list<QWidget*> selezionata) {
        griglia->addWidget(titolo, riga, 0);
        int colonna = 1;
        for (QWidget* w : criteri)
            griglia->addWidget(w, riga, colonna++);
        colonna = 3;
        for (QWidget* w : selezionata)
            griglia->addWidget(w, riga, colonna++);
        // Clicking the title moves the focus to the row's first criterion. The size test comes
        // first because begin() of an empty list must not be dereferenced.
        if (criteri.size() > 0)
            if (auto* primo = qobject_cast<QLineEdit*>(*criteri.begin()))
                connect(titolo, &QPushButton::clicked, primo, qOverload<>(&QWidget::setFocus));
        ++riga;
    };
    EditDataRegistrazione = new TEditData(this);
    EditDataRegistrazione->setObjectName("EditDataRegistrazione");
    EditDataDocumento = new TEditData(this);
    EditDataDocumento->setObjectName("EditDataDocumento");
    EditNRegistrazione = RicercaEdit(this, "EditNRegistrazione");
    EditNDocumento = RicercaEdit(this, "EditNDocumento");
    EditTipoRegIva = RicercaEdit(this, "EditTipoRegIva", true);
    EditNRegIva = RicercaEdit(this, "EditNRegIva", true);
    EditNProtocollo = RicercaEdit(this, "EditNProtocollo");
    EditCausale = RicercaEdit(this, "EditCausale");
    EditDescrizioneCausale = RicercaEdit(this, "EditDescrizioneCausale", true);
    EditDescrizioneSupplementare = RicercaEdit(this, "EditDescrizioneSupplementare");
    EditCodiceInterno = RicercaEdit(this, "EditCodiceInterno");
    EditDataRegistrazione2 = RicercaEdit(this, "EditDataRegistrazione2", true);
    EditNRegistrazione2 = RicercaEdit(this, "EditNRegistrazione2", true);
    EditDataDocumento2 = RicercaEdit(this, "EditDataDocumento2", true);
    EditNDocumento2 = RicercaEdit(this, "EditNDocumento2", true);
    EditTipoRegIva2 = RicercaEdit(this, "EditTipoRegIva2", true);
    EditNRegIva2 = RicercaEdit(this, "EditNRegIva2", true);
    EditNProtocollo2 = RicercaEdit(this, "EditNProtocollo2", true);
    EditCausale2 = RicercaEdit(this, "EditCausale2", true);
    EditDescrizioneCausale2 = RicercaEdit(this, "EditDescrizioneCausale2", true);
    EditDescrizioneSupplementare2 = RicercaEdit(this, "EditDescrizioneSupplementare2", true);
    EditCodiceInterno2 = RicercaEdit(this, "EditCodiceInterno2", true);
    ButtonRegIva = pulsante("ButtonRegIva", "&Reg. Iva");
    ButtonCausale = pulsante("ButtonCausale", "&Causale");
    linea(pulsante("ButtonDataNumReg", "Data/Num. Reg."), {EditDataRegistrazione, EditNRegistrazione},
        {EditDataRegistrazione2, EditNRegistrazione2});
    linea(pulsante("ButtonDataNumDoc", "Data/Num. Doc."), {EditDataDocumento, EditNDocumento},
        {EditDataDocumento2, EditNDocumento2});
    linea(ButtonRegIva, {EditTipoRegIva, EditNRegIva}, {EditTipoRegIva2, EditNRegIva2});
    linea(pulsante("ButtonNProtocollo", "Num. Protocollo"), {EditNProtocollo}, {EditNProtocollo2});
    linea(ButtonCausale, {EditCausale}, {EditCausale2});
    // The causal's description has no title button, so it is placed by hand across both columns of
    // its side. The row advances only in the second statement, which keeps the two descriptions on
    // the same line.
    griglia->addWidget(EditDescrizioneCausale, riga, 1, 1, 2);
    griglia->addWidget(EditDescrizioneCausale2, riga++, 3, 1, 2);
    linea(pulsante("ButtonDescrizioneSupplementare", "Descr. Suppl."), {EditDescrizioneSupplementare},
        {EditDescrizioneSupplementare2});
    linea(pulsante("ButtonCodiceInterno", "Cod. Interno"), {EditCodiceInterno}, {EditCodiceInterno2});

    auto* PanelPulsantiC = new QWidget(this);
    PanelPulsantiC->setObjectName("PanelPulsantiC");
    auto* colonna = new QVBoxLayout(PanelPulsantiC);
    ButtonAttivaSel = pulsante("ButtonAttivaSel", "Attiva &Selez.");
    ButtonAnnullaSel = pulsante("ButtonAnnullaSel", "&Annulla Selez.");
    ButtonRitorna = pulsante("ButtonRitorna", "&Ritorna");
    ButtonChiudi = pulsante("ButtonChiudi", "Ch&iudi");
    for (QPushButton* button : {ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi})
        colonna->addWidget(button);
    colonna->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(griglia, 1);
    layout->addWidget(PanelPulsantiC);

    // The casts give the list a single element type, which the braces need because the date edits
    // are of another class. Only the criteria get the filter, not the fields of the selected
    // registration.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(EditDataRegistrazione), EditNRegistrazione,
             static_cast<QLineEdit*>(EditDataDocumento), EditNDocumento, EditTipoRegIva, EditNRegIva, EditNProtocollo,
             EditCausale, EditDescrizioneSupplementare, EditCodiceInterno})
        edit->installEventFilter(this);
    // Going through click() means that a disabled button does nothing, so AbilitaControlli(false)
    // blocks this route too.
    AttivaSelezione = [this] { ButtonAttivaSel->click(); };
    // linea has already connected this button to the focus of EditCausale. Qt runs slots in the
    // order of connection, so the focus moves before the lookup opens.
    connect(ButtonCausale, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonCausaleClick(); }); });
    connect(ButtonRegIva, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonRegIvaClick(); }); });
    TimerCausale = new DecodificaRitardata(EditCausale, 400, [this] { DecodificaCausale(EditCausale, EditDescrizioneCausale); });
    TimerCausale2 = new DecodificaRitardata(EditCausale2, 400, [this] { DecodificaCausale(EditCausale2, EditDescrizioneCausale2); });
    // Each change of the code empties its description at once. DecodificaCausale relies on this:
    // it writes only when it finds a causal, and without the clearing the description of the
    // previous code would stay beside the new one.
    connect(EditCausale, &QLineEdit::textChanged, EditDescrizioneCausale, &QLineEdit::clear);
    connect(EditCausale2, &QLineEdit::textChanged, EditDescrizioneCausale2, &QLineEdit::clear);
}

// Only the buttons are switched; the criteria can still be edited while they are off.
void TFramePartitaRicerche::AbilitaControlli(bool on)
{
    for (QPushButton* button : {ButtonAttivaSel, ButtonAnnullaSel, ButtonRitorna, ButtonChiudi, ButtonRegIva, ButtonCausale})
        button->setEnabled(on);
}

// Copies the current row into the read-only fields, or blanks them when there is no row. The
// causal's description is not in the list, because it follows from the change of EditCausale2.
void TFramePartitaRicerche::RecordCorrente()
{
    // The order of the tests matters: Sorgente may be null, and it is asked for emptiness only
    // once it is active.
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    const std::pair<QLineEdit*, const char*> campi[] = {{EditDataRegistrazione2, "DATAREGISTRAZIONE"},
        {EditNRegistrazione2, "NREGISTRAZIONE"}, {EditDataDocumento2, "DATADOCUMENTO"}, {EditNDocumento2, "NDOCUMENTO"},
        {EditTipoRegIva2, "TIPOREGISTROIVA"}, {EditNRegIva2, "NREGISTROIVA"}, {EditNProtocollo2, "NPROTOCOLLO"},
        {EditCausale2, "CAUSALE"}, {EditDescrizioneSupplementare2, "DESCRIZIONESUPPLEMENTARE"},
        {EditCodiceInterno2, "CODICEINTERNO"}};
    for (const auto& [edit, campo] : campi) {
        const QString testo = riga ? Sorgente->FieldText(campo) : QString();
        // Setting an equal text again would drop the user's selection and move the cursor, for
        // instance while a value is being copied.
        if (edit->text() != testo)
            edit->setText(testo);
    }
}

// Each criterion is a line "  AND" and its condition, its value bound; the
// description repeats the texts as typed.
QString TFramePartitaRicerche::AggiungiSQLCriteriDiRicerca(QStringList& sql)
{
    // Values of an earlier search must go, or LegaCriteriDiRicerca would look for parameters that
    // the new statement does not contain.
    valori_.clear();
    QString descrizione;
    // With 12 in EditNRegistrazione this adds the lines "  AND" and "
    // NREGISTRAZIONE=:R_NREGISTRAZIONE", stores 12 under R_NREGISTRAZIONE and appends
    // "NREGISTRAZIONE=12;" to the description. Since each condition is preceded by AND, the
    // statement must already hold a condition when the list is passed in.
    auto aggiungi = [&](const QString& condizione, const QString& parametro, const QVariant& valore, const QString& testo) {
        sql << "  AND" << "  " + condizione;
        valori_[parametro] = valore;
        descrizione += testo + ";";
    };
    auto data = [&](TEditData* edit, const char* colonna) {
        QDate valore;
        if (!edit->text().isEmpty() && TryStrToDate(edit->text(), valore))
            aggiungi(QString("%1=:R_%1").arg(colonna), QString("R_") + colonna, valore, QString(colonna) + "=" + edit->text());
    };
    auto intero = [&](QLineEdit* edit, const char* colonna) {
        qint64 valore = 0;
        if (!edit->text().isEmpty() && RicercaIntero(edit->text(), valore))
            aggiungi(QString("%1=:R_%1").arg(colonna), QString("R_") + colonna, valore, QString(colonna) + "=" + edit->text());
    };
    // CONTAINING matches the text anywhere in the column, ignoring case. The cast gives the
    // parameter its own length, so a search text longer than the column is not refused by the
    // database. The bound value passes through ApiceInAccento, while the description keeps what
    // was typed.
    auto contiene = [&](QLineEdit* edit, const char* colonna) {
        if (!edit->text().isEmpty())
            aggiungi(QString("%1 CONTAINING CAST(:R_%1 AS VARCHAR(1024))").arg(colonna), QString("R_") + colonna,
                ApiceInAccento(edit->text()), QString(colonna) + " CONTAINING " + edit->text());
    };
    data(EditDataRegistrazione, "DATAREGISTRAZIONE");
    intero(EditNRegistrazione, "NREGISTRAZIONE");
    data(EditDataDocumento, "DATADOCUMENTO");
    contiene(EditNDocumento, "NDOCUMENTO");
    if (!EditTipoRegIva->text().isEmpty())
        aggiungi("TIPOREGISTROIVA=CAST(:R_TIPOREGISTROIVA AS VARCHAR(1024))", "R_TIPOREGISTROIVA", EditTipoRegIva->text(),
            "TIPOREGISTROIVA=" + EditTipoRegIva->text());
    intero(EditNRegIva, "NREGISTROIVA");
    intero(EditNProtocollo, "NPROTOCOLLO");
    intero(EditCausale, "CAUSALE");
    contiene(EditDescrizioneSupplementare, "DESCRIZIONESUPPLEMENTARE");
    intero(EditCodiceInterno, "CODICEINTERNO");
    return descrizione;
}

// Call it after the query has received the SQL that AggiungiSQLCriteriDiRicerca completed, since
// parameters are found by name. It reads valori_ and not the edits, so text typed in the meantime
// does not change the search.
void TFramePartitaRicerche::LegaCriteriDiRicerca(QueryDataSet& query) const
{
    for (const auto& [parametro, valore] : valori_) {
        Param& p = query.ParamByName(parametro);
        // The stored type selects the setter: data stores a QDate, intero a 64-bit integer, and
        // the remaining criteria a string.
        if (valore.typeId() == QMetaType::QDate)
            p.SetDate(valore.toDate());
        else if (valore.typeId() == QMetaType::LongLong)
            p.SetInt64(valore.toLongLong());
        else
            p.SetString(valore.toString());
    }
}

// Empties the fields only. The values in valori_ stay until the next AggiungiSQLCriteriDiRicerca
// or DimenticaCriteri, so a query already built can still be bound. EditDescrizioneCausale is not
// listed because clearing EditCausale clears it.
void TFramePartitaRicerche::AnnullaCriteriDiRicerca()
{
    for (QLineEdit* edit : {static_cast<QLineEdit*>(EditDataRegistrazione), EditNRegistrazione,
             static_cast<QLineEdit*>(EditDataDocumento), EditNDocumento, EditTipoRegIva, EditNRegIva, EditNProtocollo,
             EditCausale, EditDescrizioneSupplementare, EditCodiceInterno})
        edit->clear();
}

// Lets the user pick a causal from a lookup on CAUSALI. The request asks for CODICE as its one
// return field, so the answer can go into the edit as it is.
void TFramePartitaRicerche::ButtonCausaleClick()
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "CAUSALI";
    richiesta.CodiceProgettoForm = 519;
    richiesta.SituazioneForm = 3;
    richiesta.CodiceProgetto = 519;
    richiesta.SituazioneRIVAvod = 4;
    richiesta.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}};
    richiesta.FocusIniziale = "CODICE";
    richiesta.CampiRitorno = {"CODICE"};
    // A code already typed becomes the lookup's starting position.
    if (!EditCausale->text().isEmpty())
        richiesta.PosizionaCampo = {{"CODICE", EditCausale->text()}};
    QString risposta;
    try {
        // An outcome other than Eseguita leaves the criterion as it was, without a message; an
        // exception is reported below.
        if (ChiamaShowDEZRicercheFormY(Hub->GetNumUser(), 0, richiesta.Testo(), risposta) != EsitoDazeda::Eseguita)
            return;
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore nell'accesso alla DLL Dazeda");
        return;
    }
    if (!risposta.isEmpty()) {
        // Setting the text fires textChanged, which clears the old description before the new code
        // is decoded.
        EditCausale->setText(risposta);
        EditCausale->setFocus();
    }
}

// Both fields are read-only, so the register is chosen here and not typed. The search works on
// local copies, and type and number are written back together only when it returns true; otherwise
// the previous pair stays.
void TFramePartitaRicerche::ButtonRegIvaClick()
{
    QString tipo = EditTipoRegIva->text(), numero = EditNRegIva->text();
    if (Modulo->RicercaRegIva(tipo, numero)) {
        EditTipoRegIva->setText(tipo);
        EditNRegIva->setText(numero);
    }
}

// A code that is not a number has no causal: nothing is shown.
void TFramePartitaRicerche::DecodificaCausale(QLineEdit* codice, QLineEdit* descrizione)
{
    qint64 valore = 0;
    // Returning without touching the description is enough, because the change of the code has
    // already cleared it.
    if (!RicercaIntero(codice->text(), valore))
        return;
    Query query(&Hub->IBDatabase1, &Hub->IBTransaction1);
    query.SetSQL(QStringList {"SELECT", "  DESCRIZIONE", "FROM", "  CAUSALI", "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetInt64(valore);
    query.Open();
    // A code absent from CAUSALI yields no row, and the description stays empty.
    if (!query.Eof())
        descrizione->setText(query.FieldByName("DESCRIZIONE").AsString());
}
