/*
 * Turns a customer profile's instalments into contact records, grouped in one list, with a text
 * filled in from each instalment. SegnalazioniMail checks the selection, composes the SQL and
 * opens the dialog, whose constructor runs that SQL into the preview grid. The user gives a title
 * and the number of a text; the generate button reads the text again, counts, asks and lets
 * ScriviLista walk the preview query. ScriviLista writes everything in one transaction and sets
 * idLista_, which is then passed to the Salvek library's preview function.
 */
#include "duedates/form/MailScadCli.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <cmath>

#include "SiblingAbi.h"
#include "dataservices/DataModuleViduRozF.h"
#include "duedates/form/IntScadForm.h"
#include "framework/DecodificaRitardata.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/ComunicazioneForm.h"
#include "session/TabXForm.h"

namespace {

// Delay between the last change of the id and the reading of its text.
constexpr int IntervalloProfilo = 200;

// A database error carries its text in Message(); for another exception the cast gives null and
// what() is used, read as UTF-8.
QString MessaggioDatabase(const std::exception& errore)
{
    const auto* db = dynamic_cast<const DbError*>(&errore);
    return db ? db->Message() : QString::fromUtf8(errore.what());
}

} // namespace

// Puts each value in place of its column name in angle brackets, everywhere it occurs: with column
// NUMERO and value 15, a bracketed NUMERO becomes 15. The two lists are paired by position and the
// shorter one ends the loop. The case must match, and a marker that fits no column stays in the
// text.
QString CompilaSegnalazione(const QString& testo, const QStringList& colonne, const QStringList& valori)
{
    QString compilato = testo;
    for (int i = 0; i < colonne.size() && i < valori.size(); ++i)
        compilato.replace("<" + colonne[i] + ">", valori[i], Qt::CaseSensitive);
    return compilato;
}

// Builds the widgets, wires them and opens the preview last, so the grid already has its rows when
// the dialog is shown.
TMailScadCliForm::TMailScadCliForm(QWidget* owner, const TTestoSQL& interrogazione, TDataModuleViduRozF& modulo)
    : QDialog(owner)
    , modulo_(modulo)
    , interrogazione_(interrogazione)
{
    setObjectName("MailScadCliForm");
    TTabXForm& hub = modulo_.Hub();
    setWindowTitle("Segnalazioni mail - Utente: " + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));

    const auto edit = [this](const char* nome, bool solaLettura) {
        auto* campo = new QLineEdit(this);
        campo->setObjectName(nome);
        campo->setReadOnly(solaLettura);
        return campo;
    };
    const auto pulsante = [this](const char* nome, const char* testo) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nome);
        return button;
    };
    EditTitoloOperazione = edit("EditTitoloOperazione", false);
    EditIDFraseSegnalazScad = edit("EditIDFraseSegnalazScad", false);
    StaticTitoloFraseSegnalazScad = edit("StaticTitoloFraseSegnalazScad", true);
    StaticDescrizioneFraseSegnalazScad = edit("StaticDescrizioneFraseSegnalazScad", true);
    StaticTestoFraseSegnalazScad = new QPlainTextEdit(this);
    StaticTestoFraseSegnalazScad->setTabChangesFocus(true);
    StaticTestoFraseSegnalazScad->setObjectName("StaticTestoFraseSegnalazScad");
    StaticTestoFraseSegnalazScad->setReadOnly(true);
    StaticTestoFraseSegnalazScad->setMaximumHeight(90);
    ButtonTitoloOperazione = pulsante("ButtonTitoloOperazione", "Titolo operaz.");
    ButtonProfiloSegnalazione = pulsante("ButtonProfiloSegnalazione", "&Profilo segnalaz.");
    ButtonGeneraSegnalazioni = pulsante("ButtonGeneraSegnalazioni", "&Genera segnalaz.");
    ButtonChiudi = pulsante("ButtonChiudi", "&Chiudi");
    GridAnteprima = new QTableView(this);
    GridAnteprima->setObjectName("GridAnteprima");
    GridAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAnteprima->verticalHeader()->setDefaultSectionSize(20);

    auto* layout = new QGridLayout(this);
    layout->addWidget(ButtonTitoloOperazione, 0, 0);
    layout->addWidget(EditTitoloOperazione, 0, 1, 1, 3);
    layout->addWidget(ButtonProfiloSegnalazione, 1, 0);
    layout->addWidget(EditIDFraseSegnalazScad, 1, 1);
    layout->addWidget(StaticTitoloFraseSegnalazScad, 1, 2);
    layout->addWidget(StaticDescrizioneFraseSegnalazScad, 1, 3);
    layout->addWidget(StaticTestoFraseSegnalazScad, 2, 1, 1, 3);
    layout->addWidget(GridAnteprima, 3, 0, 1, 4);
    auto* comandi = new QHBoxLayout;
    comandi->addStretch();
    comandi->addWidget(ButtonGeneraSegnalazioni);
    comandi->addWidget(ButtonChiudi);
    layout->addLayout(comandi, 4, 0, 1, 4);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(3, 1);
    resize(900, 600);

    connect(ButtonTitoloOperazione, &QPushButton::clicked, EditTitoloOperazione, [this] { EditTitoloOperazione->setFocus(); });
    connect(ButtonProfiloSegnalazione, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonProfiloSegnalazioneClick(); }); });
    connect(ButtonGeneraSegnalazioni, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonGeneraSegnalazioniClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    // The change handler first: it stops the timer the decoder then starts.
    connect(EditIDFraseSegnalazScad, &QLineEdit::textChanged, this, [this] { EditIDFraseSegnalazScadChange(); });
    TimerProfiloSegnalazione = new DecodificaRitardata(EditIDFraseSegnalazScad, IntervalloProfilo, [this] { TimerProfiloSegnalazioneTimer(); });

    // A read-only snapshot of its own for the preview: the rows shown are the rows ScriviLista
    // later walks, whatever others change meanwhile.
    TransactionAnteprima.SetDefaultDatabase(&hub.IBDatabase1);
    TransactionAnteprima.SetParams({"isc_tpb_read", "isc_tpb_concurrency", "isc_tpb_nowait"});
    QueryAnteprima.SetDatabase(&hub.IBDatabase1);
    QueryAnteprima.SetTransaction(&TransactionAnteprima);
    QueryAnteprima.SetSQL(interrogazione_.Righe);
    // The parameters exist only once the SQL is set, so they are bound after it and before Open.
    interrogazione_.Lega(QueryAnteprima);
    QueryAnteprima.Open();
    modello_.SetSource(&QueryAnteprima);
    GridAnteprima->setModel(&modello_);
    GridAnteprima->resizeColumnsToContents();
}

TMailScadCliForm::~TMailScadCliForm()
{
    // Closed while the transaction and the model are still alive; members are destroyed only after
    // this body.
    QueryAnteprima.Close();
}

// Clears the old text at once, so that it never stands beside a new id while the lookup is
// waiting.
void TMailScadCliForm::EditIDFraseSegnalazScadChange()
{
    TimerProfiloSegnalazione->Timer.stop();
    StaticTitoloFraseSegnalazScad->clear();
    StaticDescrizioneFraseSegnalazScad->clear();
    StaticTestoFraseSegnalazScad->clear();
}

// An id that isn't a number or isn't on file leaves the three fields empty without a message,
// since the user may still be typing; ButtonGeneraSegnalazioniClick is the one that complains.
void TMailScadCliForm::TimerProfiloSegnalazioneTimer()
{
    int id = 0;
    if (!LeggiInteroDigitato(EditIDFraseSegnalazScad->text().trimmed(), id))
        return;
    TTabXForm& hub = modulo_.Hub();
    Query query(&hub.IBDatabase1, &hub.IBTransaction1);
    query.SetSQL(QStringList {"SELECT", "  *", "FROM", "  FRASISEGNALAZSCAD", "WHERE", "  ID=:ID"});
    query.ParamByName("ID").SetInteger(id);
    query.Open();
    if (query.Eof())
        return;
    StaticTitoloFraseSegnalazScad->setText(query.FieldByName("TITOLO").AsString());
    StaticDescrizioneFraseSegnalazScad->setText(query.FieldByName("DESCRIZIONE").AsString());
    StaticTestoFraseSegnalazScad->setPlainText(query.FieldByName("TESTO").AsString());
}

void TMailScadCliForm::ButtonProfiloSegnalazioneClick()
{
    EditIDFraseSegnalazScad->setFocus();
    QString risposta;
    modulo_.RicercaFraseSegnalazScad(EditIDFraseSegnalazScad->text(), risposta);
    // An empty answer leaves the id as it was. A different one fires the change handler and the
    // delayed lookup, so the text needs no loading here.
    if (!risposta.isEmpty())
        EditIDFraseSegnalazScad->setText(risposta);
}

// Checks the title, then that an id is present, then that it is a number; each of these failures
// moves the focus to its field. Nothing is written before the user confirms.
void TMailScadCliForm::ButtonGeneraSegnalazioniClick()
{
    if (EditTitoloOperazione->text().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario inserire un titolo operazione");
        EditTitoloOperazione->setFocus();
        return;
    }
    if (EditIDFraseSegnalazScad->text().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario inserire un profilo segnalazione");
        EditIDFraseSegnalazScad->setFocus();
        return;
    }
    int id = 0;
    if (!LeggiInteroDigitato(EditIDFraseSegnalazScad->text().trimmed(), id)) {
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario inserire un profilo segnalazione valido");
        EditIDFraseSegnalazScad->setFocus();
        return;
    }
    TTabXForm& hub = modulo_.Hub();
    QString descrizione, testo;
    {
        // Read again by id instead of taken from the widgets, which are filled after a delay and
        // may still be empty.
        Query frase(&hub.IBDatabase1, &hub.IBTransaction1);
        frase.SetSQL(QStringList {"SELECT", "  DESCRIZIONE,", "  TESTO", "FROM", "  FRASISEGNALAZSCAD", "WHERE", "  ID=:ID"});
        frase.ParamByName("ID").SetInteger(id);
        frase.Open();
        if (frase.Eof()) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il profilo segnalazione indicato non è codificato");
            return;
        }
        descrizione = frase.FieldByName("DESCRIZIONE").AsString();
        testo = frase.FieldByName("TESTO").AsString();
    }
    qint64 totale = 0;
    {
        // Wraps the preview's SQL in a COUNT and binds the same parameters. The figure serves the
        // question and the progress display only; the rows written are those of QueryAnteprima.
        Query conta(&hub.IBDatabase1, &hub.IBTransaction1);
        conta.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  ("} + interrogazione_.Righe + QStringList {"  )"});
        interrogazione_.Lega(conta);
        conta.Open();
        totale = conta.FieldByName("TOT").AsInteger();
    }
    if (!Dialogs().Confirm("Generare i contatti di segnalazione per le " + FormatFloat("###,###,##0", double(totale))
            + " scadenze visualizzate in anteprima?"))
        return;
    if (!ScriviLista(descrizione, testo, totale))
        return;

    // The list is committed by now: when the library or its function isn't found the contacts
    // stay, and only their display is missed.
    SiblingLibrary salvek("Salvek");
    if (!salvek.Loaded()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: file \"" + SiblingLibrary::FileNameFor("Salvek") + "\" mancante");
        return;
    }
    const auto anteprima = salvek.Resolve<SiblingAnteprimaListaSel>("AnteprimaListaSel");
    if (!anteprima) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: funzione \"AnteprimaListaSel\" non trovata nel file \"" + SiblingLibrary::FileNameFor("Salvek") + "\"");
        return;
    }
    anteprima(hub.GetNumUser(), idLista_);
}

// All or nothing: the heading, a contact per row and its link to the list share one transaction,
// rolled back at the first failed insert and committed after the last row. A new insert in the
// loop needs the same rollback, and the grid's updates switched on again, before it returns.
bool TMailScadCliForm::ScriviLista(const QString& descrizione, const QString& testo, qint64 totale)
{
    TTabXForm& hub = modulo_.Hub();
    TComunicazioneForm avviso(this, "Generazione segnalazioni", true);
    avviso.show();
    QApplication::processEvents();
    PrivateTransaction transazione(&hub.IBDatabase1, {"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    const QString utente = QString::number(hub.GetNumUser());

    Query contatto(&hub.IBDatabase1, &*transazione);
    // Set once and executed for each row with new parameters. The database takes the line and
    // colour from the SEGNALAZIONI row of LINCON, the operator's and recipient's descriptions from
    // the user number and RAGSOC from the customer code. The time is padded, so five past nine is
    // 09:05; a counter value of 42 gives PRAUTO00000042; the contact ends a minute after it
    // starts.
    contatto.SetSQL(QStringList {"INSERT INTO CONTATT(", "CODICE,", "LINEA,", "DATACONTATTO,", "ORACONTATTO,", "OPERATORE,",
        "DESTINATARIO,", "CLIFOR,", "CODICECLIFOR,", "RAGSOC,", "TITOLO,", "NOTE,", "PRATICA,", "OP1,", "OP2,", "CODICEDESTPERRAGG,",
        "COLORE,", "INIZIOCONTATTO,", "FINECONTATTO", ")", "VALUES(", ":CODICE,", "(", "  SELECT", "    CODICE", "  FROM", "    LINCON",
        "  WHERE", "    DESCRIZIONE='SEGNALAZIONI'", "),", "CURRENT_DATE,", "(", "  LPAD(EXTRACT(HOUR FROM CURRENT_TIME), 2, '0')||",
        "  ':'||", "  LPAD(EXTRACT(MINUTE FROM CURRENT_TIME), 2, '0')", "),", "(", "  SELECT", "    DESCRIZIONE", "  FROM",
        "    OPERATOR", "  WHERE", "    CODICE=:OPERATORE", "),", "(", "  SELECT", "    DESCRIZIONE", "  FROM", "    OPERATOR",
        "  WHERE", "    CODICE=:DESTINATARIO", "),", "'C',", ":CODICECLIFOR,", "(", "  SELECT", "    RAGSOC", "  FROM", "    CLIENTI",
        "  WHERE", "    CODICE=:CODICECLIENTE", "),", ":TITOLO,", ":NOTE,", "'PRAUTO'||LPAD(GEN_ID(PRAUTOCOUNTER,1),8,'0'),", ":OP1,",
        ":OP2,", ":CODICEDESTPERRAGG,", "(", "  SELECT", "    COLORE", "  FROM", "    LINCON", "  WHERE",
        "    DESCRIZIONE='SEGNALAZIONI'", "),", "CURRENT_TIMESTAMP(0),", "DATEADD(1 MINUTE TO CURRENT_TIMESTAMP(0))", ")"});
    Query dettaglio(&hub.IBDatabase1, &*transazione);
    // Drawn before the inserts because the heading and each link row need the same number.
    const qint64 lista = hub.ValoreGeneratore("IDCONTATT_LISTECOUNTER").toLongLong();
    dettaglio.SetSQL(QStringList {"INSERT INTO CONTATT_LISTE_DETT(", "ID,", "IDLISTA,", "CODICECONTATTO", ")", "VALUES(",
        "GEN_ID(IDCONTATT_LISTE_DETTCOUNTER,1),", ":IDLISTA,", ":CODICECONTATTO", ")"});

    try {
        Query testata(&hub.IBDatabase1, &*transazione);
        testata.SetSQL(QStringList {"INSERT INTO CONTATT_LISTE(", "ID,", "DATAORA,", "OPERATORE,", "TITOLO", ")", "VALUES(", ":ID,",
            "CURRENT_TIMESTAMP,", ":OPERATORE,", ":TITOLO", ")"});
        testata.ParamByName("ID").SetInt64(lista);
        testata.ParamByName("OPERATORE").SetInteger(hub.GetNumUser());
        // Apostrophes in the title become acute accents, so the stored title can differ from the
        // typed one.
        testata.ParamByName("TITOLO").SetString(QString(EditTitoloOperazione->text()).replace(u'\'', QChar(0xB4)));
        testata.ExecQuery();
    } catch (const std::exception& errore) {
        transazione->Rollback();
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante la creazione della lista contatti segnalazioni:\r" + MessaggioDatabase(errore));
        return false;
    }

    // The names double as the markers of the text; valori is filled in this same order, which
    // CompilaSegnalazione depends on.
    QStringList colonne;
    for (int i = 0; i < QueryAnteprima.FieldCount(); ++i)
        colonne << QueryAnteprima.Fields(i).FieldName;
    // The loop moves the query that feeds the grid, so repainting is held back until it is done.
    // Each way out of the loop has to switch it on again.
    GridAnteprima->setUpdatesEnabled(false);
    int n = 0;
    for (QueryAnteprima.First(); !QueryAnteprima.Eof(); QueryAnteprima.Next()) {
        ++n;
        // Rounded percentage: row 2 of 3 gives 67. With a total of 0 it is 100, which avoids the
        // division.
        avviso.ImpostaPosizione(totale > 0 ? int(std::lround(100.0 * n / double(totale))) : 100);
        QStringList valori;
        // Dates and amounts enter the message in the form DisplayText gives them, not as raw
        // values.
        for (const QString& colonna : colonne)
            valori << DataSet::DisplayText(QueryAnteprima.FieldValue(colonna));
        const QString codiceInterno = QueryAnteprima.FieldText("CODICEINTERNO");
        const QVariant persona = QueryAnteprima.FieldValue("CODICEPERSONA");
        // Fetched beforehand because the same code goes into the contact and into its link row.
        const QString codice = hub.ValoreGeneratore("CODICECONTATTCOUNTER");
        try {
            contatto.ParamByName("CODICE").SetString(codice);
            contatto.ParamByName("OPERATORE").SetString(utente);
            contatto.ParamByName("DESTINATARIO").SetString(utente);
            // A null person stays null in both parameters; the RAGSOC lookup then matches no
            // customer and gives null.
            contatto.ParamByName("CODICECLIFOR").SetValue(persona.isNull() ? QVariant() : QVariant(persona.toString()));
            contatto.ParamByName("CODICECLIENTE").SetValue(persona.isNull() ? QVariant() : QVariant(persona.toString()));
            contatto.ParamByName("TITOLO").SetValue(descrizione.isEmpty() ? QVariant() : QVariant(descrizione));
            contatto.ParamByName("NOTE").SetValue(testo.isEmpty() ? QVariant() : QVariant(CompilaSegnalazione(testo, colonne, valori)));
            contatto.ParamByName("OP1").SetInteger(hub.GetNumUser());
            contatto.ParamByName("OP2").SetInteger(hub.GetNumUser());
            contatto.ParamByName("CODICEDESTPERRAGG").SetString(utente);
            contatto.ExecQuery();
        } catch (const std::exception& errore) {
            transazione->Rollback();
            GridAnteprima->setUpdatesEnabled(true);
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante la creazione della segnalazione per la scadenza cod. int. "
                    + codiceInterno + ":" + "\r" + MessaggioDatabase(errore));
            return false;
        }
        // The link comes after its contact; its own catch lets the message tell which of the two
        // steps failed.
        try {
            dettaglio.ParamByName("IDLISTA").SetInt64(lista);
            dettaglio.ParamByName("CODICECONTATTO").SetString(codice);
            dettaglio.ExecQuery();
        } catch (const std::exception& errore) {
            transazione->Rollback();
            GridAnteprima->setUpdatesEnabled(true);
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante la compilazione della lista contatti per la scadenza cod. int. "
                    + codiceInterno + ":" + "\r" + MessaggioDatabase(errore));
            return false;
        }
    }
    // Brings the preview back to its first row before the grid paints again.
    QueryAnteprima.First();
    GridAnteprima->setUpdatesEnabled(true);
    transazione->Commit();
    // Set only after the commit, so that the caller passes on the number of a stored list.
    idLista_ = int32_t(lista);
    return true;
}

// Stops with a warning when no profile is selected, when the due dates are the suppliers' or when
// the count is 0, so that the dialog isn't opened for nothing.
void SegnalazioniMail(TIntScadForm& form)
{
    if (!form.IntScad_Query.Active() || form.IntScad_Query.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna interrogazione selezionata");
        return;
    }
    // ScriviLista marks its contacts 'C' and looks the name up in CLIENTI, so supplier codes have
    // no place there.
    if (form.Tipo() != ScadenzeClienti) {
        Dialogs().ShowMessage(MessageKind::Warning, "Funzione non disponibile per le scadenze fornitori");
        return;
    }
    form.IDInterrogazioneCorrente = form.IntScad_Query.FieldText("ID");
    if (form.EditaSca_ConteggioInterrogazione(false) == 0) {
        Dialogs().ShowMessage(MessageKind::Warning, form.Storico()
                ? "Non sono stati trovati dettagli per questa storicizzazione"
                : "Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente");
        return;
    }
    TTestoSQL sql;
    form.ComponiSQLInterrogazione(sql);
    TMailScadCliForm dialogo(&form, sql, form.Modulo());
    Dialogs().ExecModal(dialogo);
}
