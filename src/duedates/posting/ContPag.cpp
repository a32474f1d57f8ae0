/*
 * Shows the instalments of an editing session that are ready for posting and turns them into
 * accounting entries. CaricaAnteprima reads them into righe_, MostraAnteprima draws that list, and
 * the grid or F3 changes only the posting dates held in it. The post button first runs Controlla,
 * which checks the rows and fills a Causale, and only then Contabilizza, which marks the
 * instalments and writes the entries through the hub's shared transaction. After a successful run
 * the preview is read again, so what was posted drops out of it.
 */
#include "duedates/posting/ContPag.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/DataModuleViduRozF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "duedates/session/IntScadSQL.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "session/ComunicazioneForm.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// The order is shared with the header labels in the constructor and the texts in MostraAnteprima;
// a new column must go in at the same place in all three. CpColonne stays last because it serves
// as the count.
enum ContPagColonna { CpDataDoc, CpNumeroDoc, CpLineaDoc, CpSoggetto, CpCodiceSoggetto, CpImportoRata, CpDataScad,
    CpDataContab, CpTipoPag, CpCodicePagamento, CpNumeroRata, CpCodiceInterno, CpColonne };

QString ContPagData(const QDate& data)
{
    return data.toString("dd/MM/yyyy");
}

// Anything other than "D", an empty sign included, gives "D"; Controlla refuses an empty sign on a
// default account before this is used.
QString ContPagOpposto(const QString& segno)
{
    return segno == "D" ? "A" : "D";
}

QString ContPagMessaggio(const std::exception& errore)
{
    // A database error carries its own message text. Other exceptions are read as UTF-8, which
    // matches the toStdString used where this code throws them.
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

// The description of an instalment: its note, else its document.
QString ContPagDescrizione(const TContPagForm::Riga& riga)
{
    // The limit of 30 characters covers the prefix too: with document 125, "FT N° 125 " takes 10
    // and leaves 20 for the note. The form with the date is not cut here.
    if (!riga.Note.isEmpty())
        return ("FT N° " + riga.NumeroDoc + " " + riga.Note).left(30);
    return "FT N° " + riga.NumeroDoc + " del " + ContPagData(riga.DataDoc);
}

} // namespace

// Looks the account up in a transaction of its own, apart from the shared one used for the
// posting.
bool ContPagContoEsiste(Database& database, const QString& conto)
{
    PrivateTransaction transazione(&database);
    Query query(&database, &*transazione);
    query.SetSQL({ "SELECT", "  COUNT(*) AS TOT", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE" });
    query.ParamByName("CODICE").SetString(conto);
    query.Open();
    return query.FieldByName("TOT").AsInteger() > 0;
}

// The payment causal and what the posting takes from its accounting causal.
struct TContPagForm::Causale {
    // The code of the accounting causal, not the payment causal's ID typed by the user.
    QString Codice;
    TCausale Contabile;
    // The first two default accounts with their signs. Conto2 is empty when the causal has only
    // one, and the subject's own account then takes the other side.
    QString Conto1, Segno1, Conto2, Segno2;
    QString SegnoSpese, ContoSpese;
    double ImportoSpese = 0;
    // True when the extra expense amount is above zero; Controlla then also requires a valid sign
    // and an existing account.
    bool Spese = false;
    // RipDataNum copies the document's date and number into the entry, RipDataNumDesc writes the
    // supplementary description. Both act only when each instalment gets its own entry.
    bool RipDataNum = false;
    bool RipDataNumDesc = false;
};

// The hub is moved into hub_, so everything after that must use the member; the parameter no
// longer holds it.
TContPagForm::TContPagForm(QWidget* owner, unsigned char tipo, const QString& sessione, TDataModuleViduRozF& modulo,
    std::shared_ptr<TTabXForm> hub)
    : QDialog(owner)
    , hub_(std::move(hub))
    , modulo_(modulo)
    , contab_(std::make_unique<TDataModuleContabF>(hub_))
    , tipo_(tipo)
    , sessione_(sessione)
{
    setObjectName("ContPagForm");
    setWindowTitle(Titolo("Contabilizza pagamenti"));
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
    // A missing or non-numeric setting becomes 0. Only the value 1 changes anything: it selects
    // the grouped-document description in Contabilizza.
    stdContabScad_ = hub_->ValoreTabX("StdContabScad", false).trimmed().toInt();

    EditCausalePag = new QLineEdit(this);
    EditCausalePag->setObjectName("EditCausalePag");
    StaticCausalePagTitolo = new QLabel(this);
    StaticCausalePagTitolo->setObjectName("StaticCausalePagTitolo");
    StaticCausalePagDescrizione = new QLabel(this);
    StaticCausalePagDescrizione->setObjectName("StaticCausalePagDescrizione");
    ButtonCausalePag = new QPushButton("C&ausale contabilizzazione", this);
    ButtonCausalePag->setObjectName("ButtonCausalePag");
    CheckUnicaRegistrazione = new QCheckBox("Genera unica reg. nella stessa data", this);
    CheckUnicaRegistrazione->setObjectName("CheckUnicaRegistrazione");
    GridAnteprima = new QTableWidget(0, CpColonne, this);
    GridAnteprima->setObjectName("GridAnteprima");
    ButtonContabilizza = new QPushButton("&Contabilizza tutto", this);
    ButtonContabilizza->setObjectName("ButtonContabilizza");
    ButtonChiudi = new QPushButton("Ch&iudi", this);
    ButtonChiudi->setObjectName("ButtonChiudi");
    // One shot, restarted at each change of the text, so the causal is looked up once the typing
    // has paused for 200 ms.
    TimerCausalePag.setInterval(200);
    TimerCausalePag.setSingleShot(true);

    const bool clienti = tipo_ == ScadenzeClienti;
    GridAnteprima->setHorizontalHeaderLabels({ "Data Doc.", "N. Doc.", "Linea", clienti ? "Cliente" : "Fornitore",
        clienti ? "Cod. Cli." : "Cod. For.", "Importo Rata", "Data Scad.", "Data Contab.", "Tipo Pag.", "Cod. Pag.",
        "N° Rata", "Cod. Int." });
    GridAnteprima->setColumnWidth(CpNumeroDoc, 50);
    GridAnteprima->setColumnWidth(CpImportoRata, 100);
    GridAnteprima->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* causale = new QHBoxLayout;
    causale->addWidget(ButtonCausalePag);
    causale->addWidget(EditCausalePag);
    causale->addWidget(StaticCausalePagTitolo);
    causale->addWidget(StaticCausalePagDescrizione, 1);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(CheckUnicaRegistrazione);
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonContabilizza);
    pulsanti->addWidget(ButtonChiudi);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(causale);
    layout->addWidget(GridAnteprima, 1);
    layout->addWidget(new QLabel("F3: riassegna data contabilizzazione su tutte le scadenze", this));
    layout->addLayout(pulsanti);
    resize(1000, 600);

    connect(EditCausalePag, &QLineEdit::textChanged, this, [this] { EditCausalePagChange(); });
    connect(&TimerCausalePag, &QTimer::timeout, this, [this] { TimerCausalePagTimer(); });
    connect(ButtonCausalePag, &QPushButton::clicked, this, [this] { ButtonCausalePagClick(); });
    connect(ButtonContabilizza, &QPushButton::clicked, this, [this] { ButtonContabilizzaClick(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });
    FormKey(this, Qt::Key_F3, [this] { RiassegnaData(); });
    // Only the posting date is edited in the grid.
    connect(GridAnteprima, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cella) {
        // The grid row is used as the index into righe_, hence the check on its upper limit.
        if (cella->column() != CpDataContab || cella->row() >= int(righe_.size()))
            return;
        QDate data;
        // A text that is no date leaves the stored one untouched, and the lines below put it back
        // in the cell.
        if (TryStrToDate(cella->text(), data))
            righe_[cella->row()].DataContabilizzazione = data;
        else
            Dialogs().ShowMessage(MessageKind::Warning, "Specificare una data valida per \"Data Contab.\"");
        // Writing the cell would raise itemChanged again and re-enter this handler, so the grid's
        // signals are held while the date is put in its standard form.
        const QSignalBlocker blocco(GridAnteprima);
        cella->setText(ContPagData(righe_[cella->row()].DataContabilizzazione));
    });
}

TContPagForm::~TContPagForm() = default;

QString TContPagForm::Titolo(const char* inizio) const
{
    return QString(inizio) + " - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta();
}

// Call this before CaricaAnteprima: the flag decides which state the query filters on.
void TContPagForm::ImpostaEmissione(bool emissione)
{
    emissione_ = emissione;
    if (emissione)
        setWindowTitle(Titolo("Contabilizza emissione pagamenti"));
}

// Tells whether an instalment becomes postable when its payment request is issued rather than when
// it is paid. Customers in issue mode use the first rule whatever the settings say; all other
// cases, suppliers in issue mode included, follow the setting.
bool TContPagForm::ControlloSuEmissione() const
{
    if (tipo_ == ScadenzeClienti && emissione_)
        return true;
    return hub_->ValoreTabX("TipoControlloContabScad", false) == "1";
}

QString TContPagForm::TabellaScadenze() const
{
    return tipo_ == ScadenzeClienti ? "SCADCLI" : "SCADFOR";
}

// Rebuilds righe_ from the session and returns false when there is nothing to post. Posting dates
// changed by hand are lost, since each row starts again from its due date.
bool TContPagForm::CaricaAnteprima()
{
    TComunicazioneForm avviso(this, "Caricamento anteprima in corso", false);
    avviso.show();
    // Lets the notice paint itself before the query keeps the thread busy.
    QApplication::processEvents();

    const bool clienti = tipo_ == ScadenzeClienti;
    // The joins are LEFT so that an instalment with an unknown subject or account still appears.
    // Controlla can then name it in its refusal, where an inner join would silently leave it out.
    QStringList sql { "SELECT", "  A.DATADOCUMENTO,", "  A.NUMERODOCUMENTO,", "  A.LINEADOCUMENTO,", "  B.RAGSOC,",
        "  A.IMPORTORATA,", "  A.DATASCADENZA,", "  C.DESCRIZIONE AS TIPOPAG,", "  A.CODICEPAGAMENTO,",
        "  A.NUMERORATA,", "  A.CODICEPERSONA,", "  B.CODICE AS SOGGETTO_CODIFICATO,", "  B.CONTO,", "  A.NOTE,",
        "  A.CODICEINTERNO,", "  D.CODICE AS CONTO_CODIFICATO", "FROM", "  EDITASCA A",
        clienti ? "  LEFT JOIN CLIENTI B ON" : "  LEFT JOIN FORNITO B ON", "  A.CODICEPERSONA=B.CODICE",
        "  LEFT JOIN TIPIPAG C ON", "  A.TIPOPAGAMENTO=C.CODICE", "  LEFT JOIN PCONTI D ON", "  B.CONTO=D.CODICE" };
    // The live row is joined only in history mode. The conditions on E in the WHERE also drop
    // session rows that have no live row, because a NULL state does not equal 1.
    if (Storico)
        sql << "  LEFT JOIN " + TabellaScadenze() + " E ON" << "  A.CODICEINTERNO=E.CODICEINTERNO";
    // The state column gets its prefix below: a history run on paid instalments tests E.PAGATO=1,
    // a session run A.PAGATO=1. Rows with a positive CODICEINTRAGGRUPP belong to a grouping
    // instalment and are left out, so that their amount is not posted beside the group's.
    const QString stato = ControlloSuEmissione() ? "EMESSARICHIESTAPAGAMENTO=1" : "PAGATO=1";
    // In history mode the postings are marked on the live row, so that is
    // where "not posted yet" is read too: the session's copy never learns
    // of them, and would offer the same instalments again.
    sql << "WHERE" << "  A.CODICESESSIONE=:SESSIONE" << "  AND" << "  COALESCE(A.CODICEINTRAGGRUPP,0)<=0" << "  AND"
        << (Storico ? "  E." : "  A.") + stato << "  AND"
        << (Storico ? "  COALESCE(E.CONTABILIZZATO,0)=0" : "  COALESCE(A.CONTABILIZZATO,0)=0") << "ORDER BY"
        << "  A.NRIGA";

    // A fresh transaction sees what has been committed up to now, including the marks of a posting
    // just finished.
    PrivateTransaction transazione(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &*transazione);
    query.SetSQL(sql);
    query.ParamByName("SESSIONE").SetInt64(sessione_.toLongLong());
    query.Open();
    // Cleared only after the query has opened, so a failing query leaves the previous list in
    // place.
    righe_.clear();
    bool stessoGiorno = true;
    for (; !query.Eof(); query.Next()) {
        Riga riga;
        riga.DataDoc = query.FieldByName("DATADOCUMENTO").AsDate();
        riga.NumeroDoc = query.FieldByName("NUMERODOCUMENTO").AsString();
        riga.LineaDoc = query.FieldByName("LINEADOCUMENTO").AsString();
        riga.Soggetto = query.FieldByName("RAGSOC").AsString();
        riga.ImportoRata = query.FieldByName("IMPORTORATA").AsFloat();
        riga.DataScad = query.FieldByName("DATASCADENZA").AsDate();
        // The due date is the proposal; the user may change it per row in the grid or for the
        // whole list with F3.
        riga.DataContabilizzazione = riga.DataScad;
        riga.TipoPag = query.FieldByName("TIPOPAG").AsString();
        riga.CodicePagamento = query.FieldByName("CODICEPAGAMENTO").AsInteger();
        riga.NumeroRata = query.FieldByName("NUMERORATA").AsInteger();
        riga.CodiceSoggetto = query.FieldByName("CODICEPERSONA").AsString();
        riga.Conto = query.FieldByName("CONTO").AsString();
        riga.Note = query.FieldByName("NOTE").AsString();
        // These flags record whether the joins found the account and the subject at loading time.
        // A record added afterwards counts only once the preview has been read again.
        riga.ContoCodificato = query.FieldByName("CONTO_CODIFICATO").IsNull() ? 0 : 1;
        riga.SoggettoCodificato = query.FieldByName("SOGGETTO_CODIFICATO").IsNull() ? 0 : 1;
        riga.CodiceInterno = query.FieldByName("CODICEINTERNO").AsInt64();
        if (!righe_.empty() && riga.DataContabilizzazione != righe_.front().DataContabilizzazione)
            stessoGiorno = false;
        righe_.push_back(riga);
    }
    // Two or more instalments on the same day suggest a single entry: two due on 31/01/2024 tick
    // the box. With one row or mixed dates the box keeps its state, so a user's choice is not
    // cleared here.
    if (stessoGiorno && righe_.size() >= 2)
        CheckUnicaRegistrazione->setChecked(true);
    MostraAnteprima();
    return !righe_.empty();
}

void TContPagForm::MostraAnteprima()
{
    // Filling the grid must not run the itemChanged handler, which would parse the cells and write
    // back into righe_.
    const QSignalBlocker blocco(GridAnteprima);
    GridAnteprima->setRowCount(int(righe_.size()));
    // Grid row r shows righe_[r]. The date handler and RiassegnaData rely on this, so sorting the
    // grid alone would make them change the wrong instalment.
    for (int r = 0; r < int(righe_.size()); ++r) {
        const Riga& riga = righe_[r];
        const QString testi[CpColonne] = { ContPagData(riga.DataDoc), riga.NumeroDoc, riga.LineaDoc, riga.Soggetto,
            riga.CodiceSoggetto, FormatFloat(",0.00", riga.ImportoRata), ContPagData(riga.DataScad),
            ContPagData(riga.DataContabilizzazione), riga.TipoPag, QString::number(riga.CodicePagamento),
            QString::number(riga.NumeroRata), QString::number(riga.CodiceInterno) };
        for (int c = 0; c < CpColonne; ++c) {
            // The table takes ownership of the item in setItem and deletes the one it replaces.
            auto* cella = new QTableWidgetItem(testi[c]);
            if (c != CpDataContab)
                cella->setFlags(cella->flags() & ~Qt::ItemIsEditable);
            else
                cella->setBackground(QColor(255, 255, 217));
            if (c == CpImportoRata)
                cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridAnteprima->setItem(r, c, cella);
        }
    }
    if (!righe_.empty())
        GridAnteprima->setCurrentCell(0, 0);
}

// The old texts go at once, so that during the wait no description stands beside a code it does
// not belong to.
void TContPagForm::EditCausalePagChange()
{
    StaticCausalePagTitolo->clear();
    StaticCausalePagDescrizione->clear();
    TimerCausalePag.start();
}

// Returns quietly for a text that is no number or an ID not found: the labels were already emptied
// by the change, and the refusal with a message is left to Controlla.
void TContPagForm::TimerCausalePagTimer()
{
    TimerCausalePag.stop();
    int id = 0;
    if (!LeggiInteroDigitato(EditCausalePag->text(), id))
        return;
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL({ "SELECT", "  DESCRIZIONE,", "  TITOLO", "FROM", tipo_ == ScadenzeClienti ? "  CAUPAGC" : "  CAUPAGF",
        "WHERE", "  ID=:ID" });
    query.ParamByName("ID").SetInteger(id);
    query.Open();
    if (query.Eof())
        return;
    StaticCausalePagTitolo->setText(query.FieldByName("TITOLO").AsString());
    StaticCausalePagDescrizione->setText(query.FieldByName("DESCRIZIONE").AsString());
}

// An empty answer keeps the typed code. A different one goes in through setText, whose change
// signal starts the same delayed lookup as typing.
void TContPagForm::ButtonCausalePagClick()
{
    QString risposta;
    if (tipo_ == ScadenzeClienti)
        contab_->RicercaCauPagC(EditCausalePag->text(), risposta);
    else
        contab_->RicercaCauPagF(EditCausalePag->text(), risposta);
    if (!risposta.isEmpty())
        EditCausalePag->setText(risposta);
    EditCausalePag->setFocus();
}

void TContPagForm::ButtonChiudiClick()
{
    reject();
}

void TContPagForm::RiassegnaData()
{
    if (righe_.empty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna scadenza in anteprima");
        return;
    }
    // With no current cell Qt reports -1, which is raised to 0; the list is known not to be empty
    // here. The position is kept because MostraAnteprima moves the selection back to the first
    // cell.
    const int riga = std::max(GridAnteprima->currentRow(), 0);
    const int colonna = std::max(GridAnteprima->currentColumn(), 0);
    QDate data = righe_[riga].DataContabilizzazione;
    if (!modulo_.InserisciData("Riass. data contab.", "Inserire la data:", data) || !data.isValid())
        return;
    // Only the list in memory changes; the due dates and the database stay as they are.
    for (Riga& r : righe_)
        r.DataContabilizzazione = data;
    MostraAnteprima();
    GridAnteprima->setCurrentCell(riga, colonna);
    Dialogs().ShowMessage(MessageKind::Information, "Data riassegnata");
    GridAnteprima->setFocus();
}

void TContPagForm::ButtonContabilizzaClick()
{
    Causale causale;
    if (!Controlla(causale))
        return;
    Contabilizza(causale);
}

// Stops at the first problem, shows it and returns false; the causal may then be only partly
// filled and must not be used. The checks on loaded rows come first, the database lookups after
// them.
bool TContPagForm::Controlla(Causale& causale)
{
    const auto rifiuta = [](const QString& avviso) {
        Dialogs().ShowMessage(MessageKind::Warning, avviso);
        return false;
    };
    const auto q = [](const QString& valore) { return "\"" + valore + "\""; };
    if (righe_.empty())
        return rifiuta("Nessuna scadenza da contabilizzare");
    const QString codice = EditCausalePag->text();
    if (codice.isEmpty())
        return rifiuta("Impostare una causale pagamento");

    const bool clienti = tipo_ == ScadenzeClienti;
    bool stessoGiorno = true;
    // The order of the three tests matters: an unknown subject has no joined account either, so
    // testing the account first would give a misleading message.
    for (const Riga& riga : righe_) {
        if (riga.DataContabilizzazione != righe_.front().DataContabilizzazione)
            stessoGiorno = false;
        if (riga.SoggettoCodificato == 0)
            return rifiuta(QString(clienti ? "Attenzione: il cliente " : "Attenzione: il fornitore ")
                + q(riga.CodiceSoggetto) + " non è codificato");
        if (riga.Conto.isEmpty())
            return rifiuta("Attenzione: il soggetto " + q(riga.Soggetto) + " non ha il conto");
        if (riga.ContoCodificato == 0)
            return rifiuta("Attenzione: il soggetto " + q(riga.Soggetto) + " ha il conto " + q(riga.Conto)
                + " che non è codificato");
    }
    // A single entry has one registration date, which Contabilizza takes from the first row.
    if (CheckUnicaRegistrazione->isChecked() && !stessoGiorno)
        return rifiuta("Attenzione: non tutte le scadenze hanno la stessa data di contabilizzazione");

    const QString inizio = "Attenzione: la causale pagamento " + q(codice);
    // The code is an ID: a text that is no whole number is no causal.
    int id = 0;
    if (!LeggiInteroDigitato(codice, id))
        return rifiuta(inizio + " non è codificata");
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL({ "SELECT", "  CAUSALECONTABILE,", "  SPESEAGGIUNTIVEDA,", "  CONTOSPESEAGGIUNTIVE,",
        "  IMPORTOSPESEAGGIUNTIVE,", "  RIPDATANUM,", "  RIPDATANUMDESC", "FROM", clienti ? "  CAUPAGC" : "  CAUPAGF",
        "WHERE", "  ID=:ID" });
    query.ParamByName("ID").SetInteger(id);
    query.Open();
    if (query.Eof())
        return rifiuta(inizio + " non è codificata");
    if (query.FieldByName("CAUSALECONTABILE").IsNull())
        return rifiuta(inizio + " non ha la causale contabile assegnata");
    causale.Codice = query.FieldByName("CAUSALECONTABILE").AsString();
    causale.SegnoSpese = query.FieldByName("SPESEAGGIUNTIVEDA").AsString();
    causale.ContoSpese = query.FieldByName("CONTOSPESEAGGIUNTIVE").AsString();
    causale.ImportoSpese = query.FieldByName("IMPORTOSPESEAGGIUNTIVE").AsFloat();
    causale.RipDataNum = query.FieldByName("RIPDATANUM").AsInteger() == 1;
    causale.RipDataNumDesc = query.FieldByName("RIPDATANUMDESC").AsInteger() == 1;
    query.Close();

    if (!contab_->DecodificaCausale(causale.Codice, causale.Contabile))
        return rifiuta(inizio + " ha la causale contabile " + q(causale.Codice) + " che non è " + "codificata");
    const QString conCausale = inizio + " ha la causale contabile " + q(causale.Codice);
    // Takes the first two filled slots and ignores later ones. With slots "", "100", "", "200",
    // "300" the result is Conto1 "100", Conto2 "200" and trovati 2.
    int trovati = 0;
    for (const TContoCausale& slot : causale.Contabile.Conti) {
        if (slot.Conto.isEmpty())
            continue;
        if (++trovati == 1) {
            causale.Conto1 = slot.Conto;
            causale.Segno1 = slot.Da;
        } else {
            causale.Conto2 = slot.Conto;
            causale.Segno2 = slot.Da;
            break;
        }
    }
    if (trovati == 0)
        return rifiuta(conCausale + " che non ha nessun " + "conto predefinito configurato");
    if (causale.Segno1.isEmpty() || (trovati == 2 && causale.Segno2.isEmpty()))
        return rifiuta(conCausale + " con i segni " + "incompleti per i conti predefiniti");
    // The two accounts are the two sides of the entry, so equal signs could not balance.
    if (trovati == 2 && causale.Segno1 == causale.Segno2)
        return rifiuta(conCausale + " con i conti " + "predefiniti aventi lo stesso segno");
    // Conto2 may be empty, which is valid and skips the lookup.
    for (const QString& conto : { causale.Conto1, causale.Conto2 })
        if (!conto.isEmpty() && !ContPagContoEsiste(hub_->IBDatabase1, conto))
            return rifiuta(conCausale + " con un conto " + "predefinito " + q(conto) + " che non è codificato");

    // The expenses are optional as a whole: with sign, account and amount all unset the block is
    // skipped, but setting one requires the others. An account with sign "D" and amount 0, for
    // example, is refused for its amount.
    causale.Spese = causale.ImportoSpese > 0;
    if (!causale.SegnoSpese.isEmpty() || !causale.ContoSpese.isEmpty() || causale.Spese) {
        if (causale.SegnoSpese != "D" && causale.SegnoSpese != "A")
            return rifiuta(inizio + " ha le spese aggiuntive con segno " + q(causale.SegnoSpese) + " non valido");
        if (!causale.Spese)
            return rifiuta(inizio + " ha le spese aggiuntive con importo "
                + q(FormatFloat("###,###,##0", causale.ImportoSpese)) + " non valido");
        if (causale.ContoSpese.isEmpty())
            return rifiuta(inizio + " ha le spese aggiuntive senza conto " + "di appoggio");
        if (!ContPagContoEsiste(hub_->IBDatabase1, causale.ContoSpese))
            return rifiuta(inizio + " ha le spese aggiuntive con il conto " + q(causale.ContoSpese) + " che non è codificato");
    }

    // One entry for several instalments cannot carry one document's date and number or one
    // subject. CliFor 0 asks for a customer and 1 for a supplier, so it is compared with the kind
    // being posted.
    const TCausale& contabile = causale.Contabile;
    if (CheckUnicaRegistrazione->isChecked()
        && (contabile.DataDocumento || contabile.NumeroDocumento || contabile.CliFor == (clienti ? 0 : 1)))
        return rifiuta("Attenzione, causale inappropriata: richiede valori adatti al caso di contabilizzazione singola.\r"
                       "Utilizzare un'altra causale oppure valutare se togliere la spunta \"Genera unica reg. nella stessa data\"");
    return true;
}

// Expects a causal accepted by Controlla and does not repeat its checks. Errors inside the try end
// in a message and leave the dialog open with its preview.
void TContPagForm::Contabilizza(const Causale& causale)
{
    const bool clienti = tipo_ == ScadenzeClienti;
    const bool unica = CheckUnicaRegistrazione->isChecked();
    TComunicazioneForm avviso(this, unica ? "Composizione registrazione" : "Composizione registrazioni", false);
    avviso.show();
    QApplication::processEvents();

    Transaction& transazione = hub_->IBTransaction1;
    TScriviDBRegistrazione scrittore(transazione, *contab_);
    // The mark goes in before the entry and is committed with it: a row
    // another session posted meanwhile (visible, held or committed after our
    // snapshot) stops the run before its entry exists, and an entry the
    // database refuses leaves its instalments unmarked.
    Query marca(&hub_->IBDatabase1, &transazione);
    // The live table is addressed by CODICEINTERNO alone, while the session's copy needs the
    // session code as well. Both statements skip a row already marked, which makes the test and
    // the mark one operation.
    if (Storico)
        marca.SetSQL({ "UPDATE " + TabellaScadenze() + " SET", "CONTABILIZZATO=1,", "ID_CONTABILIZZATO=:ID_CONTABILIZZATO",
            "WHERE", "  CODICEINTERNO=:CODICEINTERNO", "  AND", "  COALESCE(CONTABILIZZATO,0)=0" });
    else
        marca.SetSQL({ "UPDATE EDITASCA SET", "CONTABILIZZATO=1,", "ID_CONTABILIZZATO=:ID_CONTABILIZZATO", "WHERE",
            "  CODICESESSIONE=:SESSIONE", "  AND", "  CODICEINTERNO=:CODICEINTERNO", "  AND",
            "  COALESCE(CONTABILIZZATO,0)=0" });
    // Prepared once and run again for each instalment with new parameter values.
    marca.Prepare();
    const auto segna = [&](const Riga& riga, qint64 registrazione) {
        // The history statement has no SESSIONE parameter, so it may be set only for the session's
        // copy.
        if (!Storico)
            marca.ParamByName("SESSIONE").SetInt64(sessione_.toLongLong());
        marca.ParamByName("CODICEINTERNO").SetInt64(riga.CodiceInterno);
        marca.ParamByName("ID_CONTABILIZZATO").SetInt64(registrazione);
        marca.ExecQuery();
        // No row changed means that the mark was already there or the row is gone; the exception
        // keeps the entry from being written.
        if (marca.RowsAffected() != 1)
            throw std::runtime_error(
                QString("la scadenza cod.int. %1 risulta già contabilizzata").arg(riga.CodiceInterno).toStdString());
    };
    // The internal number is drawn before anything is written, because the marks store it and go
    // in ahead of the entry.
    const auto nuovaRegistrazione = [&] {
        TRegistrazione registrazione;
        registrazione.PNota.Esercizio = "C";
        registrazione.PNota.Causale = causale.Codice;
        registrazione.PNota.CodiceInterno = hub_->ValoreGeneratore("PNOTACODICEINTERNO").toInt();
        return registrazione;
    };
    // Each movement is rounded to two decimals here, so callers may pass sums straight in.
    const auto riga = [](const QString& conto, const QString& segno, double importo, const QString& descrizione = {}) {
        TPNotaMov movimento;
        movimento.Conto = conto;
        movimento.DareAvere = segno;
        movimento.ImportoTotale = Arrotonda(importo, 2);
        movimento.DescrizioneSupplementare = descrizione;
        return movimento;
    };
    // Marks, then the entry: on failure nothing of either stays pending.
    const auto scrivi = [&](TRegistrazione& registrazione, const std::vector<const Riga*>& segnate) {
        try {
            for (const Riga* r : segnate)
                segna(*r, registrazione.PNota.CodiceInterno);
        } catch (const std::exception& errore) {
            // Undoes the marks already made for this entry: if the third of three instalments
            // turns out to be posted, the first two must not stay marked. The check is there
            // because the failure may have left no active transaction to roll back.
            if (transazione.Active())
                transazione.RollbackRetaining();
            throw std::runtime_error(
                ("Errore interno durante l'aggiornamento della sessione di editazione scadenze:\r" + ContPagMessaggio(errore))
                    .toStdString());
        }
        scrittore.Scrivi(registrazione);
        // Reached only when the writer has returned without an exception.
        ++scritte_;
    };

    try {
        // One line on Conto1 for the total, then one opposite line per instalment on its subject's
        // account. With sign "D" and instalments of 100.00 and 50.50 this gives D 150.50 against A
        // 100.00 and A 50.50.
        if (unica) {
            TRegistrazione registrazione = nuovaRegistrazione();
            long double totale = 0;
            // These point into righe_, so the list must not change before scrivi has finished.
            std::vector<const Riga*> segnate;
            for (const Riga& r : righe_) {
                totale += r.ImportoRata;
                segnate.push_back(&r);
            }
            registrazione.PNota.DataRegistrazione = righe_.front().DataContabilizzazione;
            registrazione.PNota.Importo = Arrotonda(totale, 2);
            registrazione.Movimenti.push_back(riga(causale.Conto1, causale.Segno1, double(totale)));
            // The cut to 30 characters matters for the form with the date, as the one with the
            // note is already cut.
            for (const Riga& r : righe_)
                registrazione.Movimenti.push_back(
                    riga(r.Conto, ContPagOpposto(causale.Segno1), r.ImportoRata, ContPagDescrizione(r).left(30)));
            scrivi(registrazione, segnate);
        } else {
            for (const Riga& r : righe_) {
                TRegistrazione registrazione = nuovaRegistrazione();
                TPNota& pnota = registrazione.PNota;
                pnota.DataRegistrazione = r.DataContabilizzazione;
                if (causale.RipDataNum) {
                    pnota.DataDocumento = r.DataDoc;
                    pnota.NDocumento = r.NumeroDoc;
                }
                pnota.Importo = r.ImportoRata;
                // The subject goes into the entry only when the causal asks for the kind being
                // posted; otherwise both codes stay unset.
                if (clienti && causale.Contabile.CliFor == 0)
                    pnota.CodiceCliente = r.CodiceSoggetto;
                if (!clienti && causale.Contabile.CliFor == 1)
                    pnota.CodiceFornitore = r.CodiceSoggetto;
                if (causale.RipDataNumDesc) {
                    if (stdContabScad_ == 1)
                        ComponiDescrSupplStd2(r.CodiceInterno, pnota.DescrizioneSupplementare);
                    else
                        pnota.DescrizioneSupplementare = ContPagDescrizione(r);
                }
                // With two default accounts the second takes the counterpart and its own sign.
                // With one, the subject's account takes it with the opposite sign.
                const bool duePredefiniti = !causale.Conto2.isEmpty();
                const QString segno2 = duePredefiniti ? causale.Segno2 : ContPagOpposto(causale.Segno1);
                // The expense line stands on one side, so its amount is added to the movement on
                // the other. For an instalment of 100 with expenses of 2 in "D" and Segno1 "A",
                // the lines are A 102, D 100 and D 2, so both sides make 102.
                const auto spese = [&](const QString& segno) {
                    return causale.Spese && causale.SegnoSpese != segno ? causale.ImportoSpese : 0.0;
                };
                registrazione.Movimenti.push_back(
                    riga(causale.Conto1, causale.Segno1, r.ImportoRata + spese(causale.Segno1)));
                registrazione.Movimenti.push_back(
                    riga(duePredefiniti ? causale.Conto2 : r.Conto, segno2, r.ImportoRata + spese(segno2)));
                if (causale.Spese)
                    registrazione.Movimenti.push_back(riga(causale.ContoSpese, causale.SegnoSpese, causale.ImportoSpese));
                scrivi(registrazione, { &r });
            }
        }
        // Success is recorded and announced only after this commit; if it throws, contabilizzato_
        // is not set and the error is shown instead.
        transazione.CommitRetaining();
    } catch (const std::exception& errore) {
        avviso.close();
        Dialogs().ShowMessage(MessageKind::Error, ContPagMessaggio(errore));
        return;
    }
    contabilizzato_ = true;
    avviso.close();
    Dialogs().ShowMessage(MessageKind::Information, "Contabilizzazione effettuata");
    // The marked instalments no longer pass the filter, so they cannot be posted a second time
    // from this list.
    CaricaAnteprima();
}

// Works from the session's copy together with the live table of the current kind.
void TContPagForm::ComponiDescrSupplStd2(qint64 codice, QString& descrizione)
{
    descrizione = ComponiDescrizioneEffetti(hub_->IBDatabase1, sessione_, TabellaScadenze(), codice);
}

// Describes an instalment by the documents grouped under it, or by its own when there are none.
// Documents 10 and 15 with a type 1 document 12 between them, due 31/01/2024, give "EF.FT.
// n.10-12+15 sc.31/01/2024". The length is not limited here.
QString ComponiDescrizioneEffetti(Database& database, const QString& sessione, const QString& tabella, qint64 codice)
{
    // A missing type counts as 0 and gives a plus, type 1 a minus. Both queries use this same
    // expression.
    const QString segno = "    CASE COALESCE(TIPODOC,0) WHEN 0 THEN '+' WHEN 1 THEN '-' END AS TIPO";
    PrivateTransaction transazione(&database);
    Query query(&database, &*transazione);
    query.SetSQL({ "SELECT", "  DATASCADENZA,", "  NUMERODOCUMENTO,", segno, "FROM", "  EDITASCA", "WHERE",
        "  CODICESESSIONE=:SESSIONE", "  AND", "  CODICEINTERNO=:CODICE" });
    query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    query.ParamByName("CODICE").SetInt64(codice);
    query.Open();
    // If the session has no such instalment the date stays invalid and formats as an empty text,
    // so the result ends in " sc." with nothing after it.
    const QDate scadenza = query.Eof() ? QDate() : query.FieldByName("DATASCADENZA").AsDate();
    const QString numero = query.Eof() ? QString() : query.FieldByName("NUMERODOCUMENTO").AsString();
    const QString tipo = query.Eof() ? QString() : query.FieldByName("TIPO").AsString();
    query.Close();

    // Grouped rows may be in the session's copy, in the live table or in both. UNION drops equal
    // pairs of number and type, so a document found in both places is listed once.
    query.SetSQL({ "SELECT", "  NUMERODOCUMENTO,", segno, "FROM", "  (", "    SELECT", "      NUMERODOCUMENTO,",
        "      TIPODOC", "    FROM", "      EDITASCA", "    WHERE", "      CODICESESSIONE=:SESSIONE", "      AND",
        "      CODICEINTRAGGRUPP=:CODICE", "    UNION", "    SELECT", "      NUMERODOCUMENTO,", "      TIPODOC", "    FROM",
        "      " + tabella, "    WHERE", "      CODICEINTRAGGRUPP=:CODICE", "  )", "ORDER BY",
        "  NUMERODOCUMENTO" });
    query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    query.ParamByName("CODICE").SetInt64(codice);
    query.Open();
    const QString coda = " sc." + ContPagData(scadenza);
    // Nothing is grouped under this instalment, so its own number is used, with a sign only for a
    // minus: "EF.FT. n.-125 sc.31/01/2024".
    if (query.Eof()) {
        return "EF.FT. n." + QString(tipo == "-" ? "-" : "") + numero + coda;
    }
    // The first document leaves out its plus, while in the loop below the sign also separates one
    // number from the next.
    QString descrizione = "EF.FT. n." + QString(query.FieldByName("TIPO").AsString() == "-" ? "-" : "")
        + query.FieldByName("NUMERODOCUMENTO").AsString();
    for (query.Next(); !query.Eof(); query.Next())
        descrizione += query.FieldByName("TIPO").AsString() + query.FieldByName("NUMERODOCUMENTO").AsString();
    return descrizione + coda;
}
