/*
 * Runs the dialog that completes a reverse charge purchase: it can create a transitory customer
 * copied from the supplier, and it generates a compensating sale and a giro. The constructor reads
 * the settings, checks the configured column of FORNITO and only then loads the registration,
 * because the loading query names that column. ClienteRiferimento links the two commands: loading
 * or creating the customer fills it, and the generation refuses to start without it. Before
 * writing, the generation looks for the sale and the giro of an earlier one and goes on from
 * there, adding the registrations or protocol numbers still missing.
 */
#include "accounting/intra/RevChar.h"

#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "masterdata/common/ContoForm.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// Prefers the text of a database error to the generic what(), which is taken as UTF-8.
QString RevCharMessaggio(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

// Turns the configured name into a quoted column of FORNITO, or into an empty text when its form
// is not that of a plain name or the table has no such column. The result is pasted into
// statements, where a parameter can't stand for a column, so callers must use it and not the
// setting itself.
QString ColonnaFornitori(TTabXForm& hub, const QString& nome)
{
    // A letter first, then letters, digits, underscores or dollar signs: "Rif_Cli" passes, while
    // "Rif Cli" and an empty setting are refused without asking the database.
    static const QRegularExpression semplice(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!semplice.match(nome).hasMatch())
        return {};
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub.IBDatabase1, 0);
    Query query(&hub.IBDatabase1, transazione.get());
    // The catalogue pads its names with blanks, so the name is trimmed both for the comparison and
    // for the result.
    query.SetSQL({"SELECT", "  TRIM(RDB$FIELD_NAME) AS NOME", "FROM", "  RDB$RELATION_FIELDS", "WHERE",
        "  RDB$RELATION_NAME='FORNITO'", "  AND", "  TRIM(RDB$FIELD_NAME)=:NOME"});
    // Columns created without quotes are catalogued in upper case, so a setting written as
    // "rif_cli" finds RIF_CLI.
    query.ParamByName("NOME").SetString(nome.toUpper());
    query.Open();
    if (query.Eof())
        return {};
    // Inside quotes the case counts, so the name is given back as the catalogue spells it and not
    // as the setting does.
    return "\"" + query.FieldByName("NOME").AsString() + "\"";
}

QString AvvisoColonnaFornitori(const QString& nome)
{
    return "Attenzione: il campo " + QM + nome + QM
        + " impostato per il cliente di riferimento del giro compensativo Reverse Charge non esiste nei fornitori";
}

// This text ties the generated registrations to the purchase, and Cerca finds them by it, so a
// change in its wording would leave earlier generations unfound. The prefix takes 14 of the 30
// characters: with a date of ten, a number of five just fits (14+5+1+10), and a longer one cuts
// off the end of the date.
QString DescrizioneRevChar(const QString& numeroDocumento, const QString& dataDocumento)
{
    return ("Rif.Ft.Rev.Ch." + numeroDocumento + "-" + dataDocumento).left(30);
}

// The pointer is moved into modulo_, so hub_ has to be taken from the member and not from the
// parameter, and modulo_ must be declared before hub_ in the class. The widgets are built first,
// because the last step sets the state of one of the buttons.
TRevCharForm::TRevCharForm(QWidget* owner, const QString& codiceInterno, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner)
    , modulo_(std::move(modulo))
    , hub_(modulo_->Hub())
{
    setObjectName("RevCharForm");
    setWindowTitle("Reverse charge - Utente: " + hub_.GetNomeUser() + " - Ditta: " + hub_.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    // Without the icon file the window simply keeps the default icon.
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    QFont carattere("Tahoma");
    carattere.setPixelSize(13);
    setFont(carattere);

    PanelRevChar = new QWidget(this);
    PanelRevChar->setObjectName("PanelRevChar");
    auto* pulsanti = new QVBoxLayout(PanelRevChar);
    // Each button is a child of the panel, which deletes it; the members only point to them.
    const auto pulsante = [&](const char* nome, const QString& testo) {
        auto* button = new QPushButton(testo, PanelRevChar);
        button->setObjectName(nome);
        button->setMinimumWidth(320);
        pulsanti->addWidget(button);
        return button;
    };
    ButtonGenCli = pulsante("ButtonGenCli", "Genera &cliente transitorio Rev. Ch.");
    ButtonGenMov = pulsante("ButtonGenMov", "&Genera movimenti integr. Rev. Ch.");
    ButtonChiudi = pulsante("ButtonChiudi", "Ch&iudi");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanelRevChar);
    // Ties the window to the size its buttons ask for, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ButtonGenCli, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonGenCliClick(); }); });
    connect(ButtonGenMov, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonGenMovClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &TRevCharForm::ButtonChiudiClick);

    CausaleAcqRevChar = hub_.ValoreTabX("CausaleAcqRevChar", false);
    CausaleVenCompRevChar = hub_.ValoreTabX("CausaleVenCompRevChar", false);
    CausaleGiroRevChar = hub_.ValoreTabX("CausaleGiroRevChar", false);
    CampoRifCliRevChar = hub_.ValoreTabX("CampoRifCliRevChar", false);
    ContoRicaviRevChar = hub_.ValoreTabX("ContoRicaviRevChar", false);
    // The setting names a column: only one that FORNITO has may enter a
    // statement.
    colonnaRif_ = ColonnaFornitori(hub_, CampoRifCliRevChar);
    if (colonnaRif_.isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, AvvisoColonnaFornitori(CampoRifCliRevChar));
    // Must follow the check of the column, since the query is composed with colonnaRif_.
    LeggiRegistrazione(codiceInterno);
    // A customer can be created only if there is a column to record it in and the supplier has
    // none there yet.
    ButtonGenCli->setEnabled(!colonnaRif_.isEmpty() && ClienteRiferimento.isEmpty());
}

TRevCharForm::~TRevCharForm() = default;

// Loads the purchase and its supplier into the members. If the code is not an integer or no row is
// found, it returns without a message and the members stay as they were. The inner join also
// leaves out a registration whose supplier is not in FORNITO.
void TRevCharForm::LeggiRegistrazione(const QString& codiceInterno)
{
    qint64 codice = 0;
    if (!ChiaveIntera(codiceInterno, codice))
        return;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_.IBDatabase1, 0);
    Query query(&hub_.IBDatabase1, transazione.get());
    // Without a usable column a typed NULL takes its place under the same alias, so the reading
    // below needs no second case and the customer comes out empty.
    query.SetSQL({"SELECT", "  A.DATAREGISTRAZIONE,", "  A.NDOCUMENTO,", "  A.DATADOCUMENTO,", "  A.LINEADOCUMENTO,",
        "  A.IDDOCUMENTO,", "  A.CODICEFORNITORE,",
        colonnaRif_.isEmpty() ? QString("  CAST(NULL AS VARCHAR(20)) AS CAMPO_RIF_CLI,")
                              : "  B." + colonnaRif_ + " AS CAMPO_RIF_CLI,",
        "  A.IMPORTO,", "  A.IMPONIBILE", "FROM", "  PNOTA A", "  INNER JOIN FORNITO B ON", "  A.CODICEFORNITORE=B.CODICE",
        "WHERE", "  A.CODICEINTERNO=:CODICE"});
    query.ParamByName("CODICE").SetInt64(codice);
    query.Open();
    if (query.Eof())
        return;
    dataRegistrazione_ = query.FieldByName("DATAREGISTRAZIONE").AsDate();
    numeroDocumento_ = query.FieldByName("NDOCUMENTO").AsString();
    const QDate documento = query.FieldByName("DATADOCUMENTO").AsDate();
    // A missing date becomes an empty text, which the generation turns back into a null date.
    dataDocumento_ = documento.isValid() ? DateToStr(documento) : QString();
    lineaDocumento_ = query.FieldByName("LINEADOCUMENTO").AsString();
    idDocumento_ = query.FieldByName("IDDOCUMENTO").AsInteger();
    fornitore_ = query.FieldByName("CODICEFORNITORE").AsString();
    ClienteRiferimento = query.FieldByName("CAMPO_RIF_CLI").AsString();
    totale_ = query.FieldByName("IMPORTO").AsFloat();
    imponibile_ = query.FieldByName("IMPONIBILE").AsFloat();
}

QString TRevCharForm::Descrizione() const
{
    return DescrizioneRevChar(numeroDocumento_, dataDocumento_);
}

// Creates the customer and then records it on the supplier, in two separate commits. Each refusal
// or warning before the insert leaves the database unchanged.
void TRevCharForm::ButtonGenCliClick()
{
    if (!Dialogs().Confirm("Creare un cliente transitorio per il fornitore della registrazione corrente?"))
        return;
    TDataModuleCliForF clienti(modulo_->HubCell());
    QString codice;
    // The code is only a proposal that the user can overwrite in the next prompt. An empty one
    // ends the command without a message.
    clienti.ChiediNuovoCodiceCliente(codice);
    if (codice.isEmpty())
        return;
    if (!Dialogs().InputQuery("Nuovo cliente", "Codice", codice))
        return;
    if (codice.trimmed().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice del nuovo cliente non può essere vuoto");
        return;
    }
    // Checked after the prompt, because the user may have replaced the proposed code with one that
    // is taken.
    if (clienti.CodiceClienteGiaInUso(codice)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice inserito è già in uso");
        return;
    }
    QString conto;
    {
        // The block destroys the account dialog before the writes begin. If it is cancelled, conto
        // stays empty and the creation goes on without an account.
        TContoForm dialogo(this, modulo_, codice, QString(), TContoForm::Cliente);
        if (Dialogs().ExecModal(dialogo) == QDialog::Accepted)
            dialogo.CodiceConto(conto);
    }

    try {
        Query insert(&hub_.IBDatabase1, &hub_.IBTransaction1);
        // The database copies name, address and PI straight from the supplier's row; only the code
        // and the account are new values.
        insert.SetSQL({"INSERT INTO CLIENTI(CODICE, CONTO, RAGSOC, INDIRIZZO, PI, TIPOPAESE, ALLEGATOIVA, DATACREAZIONE)",
            "SELECT :CODICE, :CONTO, RAGSOC, INDIRIZZO, PI, 'C', 0, CURRENT_DATE FROM FORNITO WHERE CODICE=:FORNITORE"});
        insert.ParamByName("CODICE").SetString(codice);
        insert.ParamByName("CONTO").SetString(conto);
        insert.ParamByName("FORNITORE").SetString(fornitore_);
        insert.ExecQuery();
        // Committed before the association, so that a failure there can't take the new customer
        // away.
        hub_.IBTransaction1.CommitRetaining();
    } catch (const std::exception& error) {
        // Rolled back with the transaction kept open, and only when it is active, so that the
        // shared IBTransaction1 can serve the next command.
        if (hub_.IBTransaction1.Active())
            hub_.IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(
            MessageKind::Error, "Errore interno durante la creazione del nuovo cliente \r" + RevCharMessaggio(error));
        return;
    }

    // The second step fails on its own: its rollback undoes just the update, and associato then
    // holds back the message of success.
    bool associato = true;
    try {
        Query update(&hub_.IBDatabase1, &hub_.IBTransaction1);
        // The column name enters the text as ColonnaFornitori returned it, already in quotes. The
        // button is enabled only when it is not empty, so the statement always has a column to
        // set.
        update.SetSQL({"UPDATE FORNITO SET " + colonnaRif_ + "=:CLIENTE WHERE CODICE=:FORNITORE"});
        update.ParamByName("CLIENTE").SetString(codice);
        update.ParamByName("FORNITORE").SetString(fornitore_);
        update.ExecQuery();
        hub_.IBTransaction1.CommitRetaining();
    } catch (const std::exception& error) {
        associato = false;
        if (hub_.IBTransaction1.Active())
            hub_.IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante l'associazione del cliente al fornitore \r" + RevCharMessaggio(error));
    }
    // The customer exists either way: it is this registration's reference,
    // and no second one is offered.
    ButtonGenCli->setEnabled(false);
    ClienteRiferimento = codice;
    if (associato)
        Dialogs().ShowMessage(MessageKind::Information, "Creato cliente transitorio");
}

// Looks for a registration made by an earlier generation, through its causal, description and
// registration date, and returns the one with the lowest code. A Codice of 0 means none. The
// customer is a condition for the sale only, because the giro is written without one in its
// header.
TRevCharForm::Esistente TRevCharForm::Cerca(const QString& causale, bool vendita)
{
    Esistente esistente;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_.IBDatabase1, 0);
    Query query(&hub_.IBDatabase1, transazione.get());
    QStringList sql {"SELECT FIRST 1", "  CODICEINTERNO,", "  NPROTOCOLLO", "FROM", "  PNOTA", "WHERE", "  CAUSALE=:CAUSALE",
        "  AND", "  DESCRIZIONESUPPLEMENTARE=:DESCRIZIONE", "  AND", "  DATAREGISTRAZIONE=:DATA"};
    if (vendita)
        sql << "  AND" << "  CODICECLIENTE=:CLIENTE";
    query.SetSQL(sql << "ORDER BY" << "  CODICEINTERNO");
    query.ParamByName("CAUSALE").SetInt64(causale.toLongLong());
    // Stored as the writer stores it.
    query.ParamByName("DESCRIZIONE").SetString(ApiceInAccento(Descrizione()).left(30));
    query.ParamByName("DATA").SetDate(dataRegistrazione_);
    if (vendita)
        query.ParamByName("CLIENTE").SetString(ClienteRiferimento);
    query.Open();
    if (!query.Eof()) {
        esistente.Codice = query.FieldByName("CODICEINTERNO").AsInt64();
        esistente.Protocollo = query.FieldByName("NPROTOCOLLO").AsInteger();
    }
    return esistente;
}

// Checks, asks, prepares both registrations in memory and only then writes: the sale, its
// protocol, the giro and, if it takes one, its protocol. A failed step shows its message and
// returns with the dialog still open, so the user can generate again.
void TRevCharForm::ButtonGenMovClick()
{
    if (ClienteRiferimento.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: manca il cliente transitorio");
        return;
    }
    TCausale causaleVendita, causaleGiro;
    modulo_->DecodificaCausale(CausaleVenCompRevChar, causaleVendita);
    QString contoIva;
    // The first slot that has an account and amount type 5 supplies the account of the VAT row;
    // without such a slot contoIva stays empty.
    for (const TContoCausale& slot : causaleVendita.Conti) {
        if (!slot.Conto.isEmpty() && slot.TipoImporto == 5) {
            contoIva = slot.Conto;
            break;
        }
    }
    modulo_->DecodificaCausale(CausaleGiroRevChar, causaleGiro);
    // A giro is numbered only if its causal names a register. Otherwise a stored giro with
    // protocol 0 counts as complete in the test below.
    const bool protocolloGiro = !causaleGiro.TipoRegistroIva.isEmpty() && causaleGiro.NRegistroIva != 0;

    // A generation already made, wholly or in part, is not made again.
    Esistente vendita = Cerca(CausaleVenCompRevChar, true);
    Esistente giro = Cerca(CausaleGiroRevChar, false);
    // Refuses only when nothing is missing. A sale stored without its number, or without the giro
    // after it, gets past this point so that the rest can be added.
    if (vendita.Codice != 0 && vendita.Protocollo != 0 && giro.Codice != 0 && (giro.Protocollo != 0 || !protocolloGiro)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: per la fattura n° " + numeroDocumento_ + " del "
                + dataDocumento_ + " risulta già presente una registrazione Reverse Charge");
        return;
    }
    // Asked after the search, so the user is not asked to confirm a generation that would be
    // refused.
    if (!Dialogs().Confirm("Generare i movimenti integrativi Reverse Charge?"))
        return;

    QString contoFornitore, contoCliente;
    {
        Query query(&hub_.IBDatabase1, &hub_.IBTransaction1);
        query.SetSQL({"SELECT", "  CONTO", "FROM", "  FORNITO", "WHERE", "  CODICE=:CODICE"});
        query.ParamByName("CODICE").SetString(fornitore_);
        query.Open();
        if (!query.Eof())
            contoFornitore = query.FieldByName("CONTO").AsString();
        // The same query object serves both tables, so the first result is closed before the
        // second statement is set.
        query.Close();
        query.SetSQL({"SELECT", "  CONTO", "FROM", "  CLIENTI", "WHERE", "  CODICE=:CODICE"});
        query.ParamByName("CODICE").SetString(ClienteRiferimento);
        query.Open();
        if (!query.Eof())
            contoCliente = query.FieldByName("CONTO").AsString();
    }

    // The tax is the difference between total and taxable amount, 22.00 for 122.00 and 100.00,
    // rounded to the cent.
    const double iva = Arrotonda(totale_ - imponibile_, 2);
    // Adds a row with account, side and amount and returns a pointer to it. The pointer refers
    // into the list, so it must be used before another row is added. The account is stored as
    // given, without decoding.
    const auto riga = [this](TRegistrazione& registrazione, const QString& conto, const char* lato, double importo) {
        modulo_->AggiungiMovimento(registrazione.Movimenti);
        TPNotaMov& movimento = registrazione.Movimenti.last();
        movimento.Conto = conto;
        movimento.DareAvere = lato;
        movimento.ImportoTotale = importo;
        return &movimento;
    };

    // The compensating sale repeats the document data of the purchase but carries the transitory
    // customer and the register of its own causal.
    TRegistrazione registrazioneVendita;
    TPNota& testata = registrazioneVendita.PNota;
    modulo_->ResetPNota(testata);
    testata.DataRegistrazione = dataRegistrazione_;
    testata.Esercizio = "C";
    testata.Causale = causaleVendita.Codice;
    testata.DescrizioneSupplementare = Descrizione();
    testata.NDocumento = numeroDocumento_;
    // An empty text is never handed to StrToDate; a purchase without a document date gives a sale
    // without one.
    testata.DataDocumento = dataDocumento_.isEmpty() ? QDate() : StrToDate(dataDocumento_);
    testata.LineaDocumento = lineaDocumento_;
    testata.IdDocumento = idDocumento_;
    testata.TipoRegistroIva = causaleVendita.TipoRegistroIva;
    testata.NRegistroIva = causaleVendita.NRegistroIva;
    testata.CodiceCliente = ClienteRiferimento;
    testata.Importo = totale_;
    testata.Imponibile = imponibile_;
    testata.FlagCliFor = 0;
    // With 122 in total and 100 taxable, the customer is debited 122 and the revenue account
    // credited 100; the VAT row completes the credit with a tax of 22.
    riga(registrazioneVendita, contoCliente, "D", totale_);
    riga(registrazioneVendita, ContoRicaviRevChar, "A", imponibile_);
    // Its amounts go into Imponibile and Imposta, so ImportoTotale is left at 0. It is the last
    // row added to the sale, which keeps the pointer valid for the three lines below.
    TPNotaMov* rigaIva = riga(registrazioneVendita, contoIva, "A", 0);
    rigaIva->Imponibile = imponibile_;
    rigaIva->CodiceIva = causaleVendita.IvaAutomazioni;
    rigaIva->Imposta = iva;

    TRegistrazione registrazioneGiro;
    TPNota& giroTestata = registrazioneGiro.PNota;
    modulo_->ResetPNota(giroTestata);
    giroTestata.DataRegistrazione = dataRegistrazione_;
    giroTestata.Esercizio = "C";
    giroTestata.Causale = causaleGiro.Codice;
    // The same description as on the sale: Cerca finds the giro by it, since this header gets
    // neither a document number nor a customer.
    giroTestata.DescrizioneSupplementare = Descrizione();
    giroTestata.TipoRegistroIva = causaleGiro.TipoRegistroIva;
    giroTestata.NRegistroIva = causaleGiro.NRegistroIva;
    giroTestata.Importo = totale_;
    // Reverses the sale on the accounts they share: the customer is credited 122 and the revenue
    // account debited 100, so both return to zero. The remaining 22 is debited to the supplier.
    riga(registrazioneGiro, contoCliente, "A", totale_);
    riga(registrazioneGiro, ContoRicaviRevChar, "D", imponibile_);
    riga(registrazioneGiro, contoFornitore, "D", iva);

    // Holds what is stored as the steps succeed. Both lambdas below work on this list by
    // reference, so a message shows its content at the moment of the error.
    QStringList scritto;
    const auto errore = [&scritto](const QString& testo, const std::exception& error) {
        QString messaggio = testo + "\r" + RevCharMessaggio(error);
        if (!scritto.isEmpty())
            messaggio += "\r\rRestano memorizzati: " + scritto.join("; ")
                + ".\rGenerando di nuovo vengono scritti solo i movimenti mancanti.";
        Dialogs().ShowMessage(MessageKind::Error, messaggio);
    };
    const auto registrata = [&scritto](const QString& nome, qint64 codice, int32_t protocollo) {
        scritto << QString("registrazione %1 cod.int. %2%3")
                       .arg(nome)
                       .arg(codice)
                       .arg(protocollo > 0 ? QString(" (prot. %1)").arg(protocollo) : QString());
    };

    TScriviDBRegistrazione scrittore(hub_.IBTransaction1, *modulo_);
    if (vendita.Codice == 0) {
        try {
            scrittore.Scrivi(registrazioneVendita);
        } catch (const std::exception& error) {
            errore("Errore interno durante il salvataggio della registrazione vendita compensativa:", error);
            return;
        }
        // The header carries the internal code after the write, so the protocol step works alike
        // for a new sale and for one found earlier.
        vendita.Codice = registrazioneVendita.PNota.CodiceInterno;
    }
    // A sale found without a number gets one now. The causal's register is not consulted here, as
    // it is for the giro.
    if (vendita.Protocollo == 0) {
        try {
            vendita.Protocollo = modulo_->AssegnaNProtocolloPNota(QString::number(vendita.Codice), true, hub_.IBTransaction1);
        } catch (const std::exception& error) {
            // Noted before the message, because the sale stays stored even if its number could not
            // be given.
            registrata("vendita compensativa", vendita.Codice, 0);
            errore("Anomalia durante la gestione del n° protocollo della registrazione vendita compensativa:", error);
            return;
        }
    }
    // Also lists a sale left by an earlier generation, so that a later error names everything that
    // is stored.
    registrata("vendita compensativa", vendita.Codice, vendita.Protocollo);

    if (giro.Codice == 0) {
        try {
            scrittore.Scrivi(registrazioneGiro);
        } catch (const std::exception& error) {
            errore("Errore interno durante il salvataggio della registrazione giro compensativo:", error);
            return;
        }
        giro.Codice = registrazioneGiro.PNota.CodiceInterno;
    }
    // The number returned is not kept, as no later step or message needs it.
    if (protocolloGiro && giro.Protocollo == 0) {
        try {
            modulo_->AssegnaNProtocolloPNota(QString::number(giro.Codice), true, hub_.IBTransaction1);
        } catch (const std::exception& error) {
            registrata("giro compensativo", giro.Codice, 0);
            errore("Anomalia durante la gestione del n° protocollo della registrazione giro compensativo:", error);
            return;
        }
    }
    // Reached only when no step has failed; accept then closes the dialog with a positive result
    // for the caller.
    Dialogs().ShowMessage(MessageKind::Information, "Generazione effettuata");
    accept();
}

void TRevCharForm::ButtonChiudiClick()
{
    close();
}
