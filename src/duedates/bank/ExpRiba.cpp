/*
 * Lets the user export a file of RiBa records for one bank. Opening the dialog fixes the
 * parameters and proposes a destination; CaricaScadenze then reads the session's rows, has
 * TFileRiba build the records and keeps them in righe_, which is both the preview and what the
 * export writes. The export writes the file first and marks the rows of EDITASCA afterwards, using
 * the codes left by CaricaScadenze in codici_ and codiciSessione_. Closing the dialog drops those
 * codes and stores the chosen folder, so the marking has to come before accept().
 */
#include "duedates/bank/ExpRiba.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "dataservices/DataModuleViduRozF.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/MemoRighe.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

QLineEdit* EditSolaLetturaExpRiba(const char* nome, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(nome);
    edit->setReadOnly(true);
    return edit;
}

QPushButton* PulsanteExpRiba(const char* nome, const QString& testo, QWidget* parent)
{
    auto* pulsante = new QPushButton(testo, parent);
    pulsante->setObjectName(nome);
    return pulsante;
}

// The first characters of the company's name in a file name: a "/" or any
// other sign there must not turn the name into another folder.
QString PrefissoNomeFile(const QString& ragioneSociale)
{
    // Cut after the conversion, so the two characters are those of the plain text. "A/B Srl" gives
    // "A/" and then "A_"; a blank becomes "_" too, and an empty name gives no prefix at all.
    QString prefisso = TestoRiba(ragioneSociale).left(2);
    for (QChar& c : prefisso) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    return prefisso;
}

} // namespace

// Keeps a reference to the hub of `modulo`, which must outlive the dialog. The widgets are made
// before the settings are read, because the last step writes the proposed path into one of them.
TExpRibaForm::TExpRibaForm(QWidget* owner, TDataModuleViduRozF& modulo)
    : QDialog(owner)
    , hub_(modulo.Hub())
{
    setObjectName("ExpRibaForm");
    auto* gruppoBanca = new QGroupBox("Banca assuntrice", this);
    EditBancaAssuntrice = EditSolaLetturaExpRiba("EditBancaAssuntrice", gruppoBanca);
    EditABI = EditSolaLetturaExpRiba("EditABI", gruppoBanca);
    EditCAB = EditSolaLetturaExpRiba("EditCAB", gruppoBanca);
    EditContoCorrente = EditSolaLetturaExpRiba("EditContoCorrente", gruppoBanca);
    auto* grigliaBanca = new QGridLayout(gruppoBanca);
    grigliaBanca->addWidget(new QLabel("Banca:", gruppoBanca), 0, 0);
    grigliaBanca->addWidget(EditBancaAssuntrice, 0, 1, 1, 5);
    grigliaBanca->addWidget(new QLabel("ABI:", gruppoBanca), 1, 0);
    grigliaBanca->addWidget(EditABI, 1, 1);
    grigliaBanca->addWidget(new QLabel("CAB:", gruppoBanca), 1, 2);
    grigliaBanca->addWidget(EditCAB, 1, 3);
    grigliaBanca->addWidget(new QLabel("C/C:", gruppoBanca), 1, 4);
    grigliaBanca->addWidget(EditContoCorrente, 1, 5);

    EditFileDestinazione = EditSolaLetturaExpRiba("EditFileDestinazione", this);
    ButtonFileDestinazione = PulsanteExpRiba("ButtonFileDestinazione", "File &Destinazione", this);
    auto* rigaFile = new QHBoxLayout;
    rigaFile->addWidget(ButtonFileDestinazione);
    rigaFile->addWidget(EditFileDestinazione, 1);

    MemoExpRiba = new MemoRighe(this);
    MemoExpRiba->setObjectName("MemoExpRiba");

    CheckEmessaRichiestaPagamento = new QCheckBox("Segna emessa richiesta pagamento", this);
    CheckEmessaRichiestaPagamento->setObjectName("CheckEmessaRichiestaPagamento");
    ButtonEsporta = PulsanteExpRiba("ButtonEsporta", "&Esporta", this);
    ButtonChiudi = PulsanteExpRiba("ButtonChiudi", "&Chiudi", this);
    auto* rigaComandi = new QHBoxLayout;
    rigaComandi->addWidget(CheckEmessaRichiestaPagamento);
    rigaComandi->addStretch(1);
    rigaComandi->addWidget(ButtonEsporta);
    rigaComandi->addWidget(ButtonChiudi);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gruppoBanca);
    layout->addLayout(rigaFile);
    layout->addWidget(new QLabel("Anteprima esportazione:", this));
    layout->addWidget(MemoExpRiba, 1);
    layout->addLayout(rigaComandi);
    resize(1000, 620);

    connect(ButtonFileDestinazione, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonFileDestinazioneClick(); }); });
    connect(ButtonEsporta, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonEsportaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });

    modulo.ResetBanca(banca_);
    codici_.clear();
    setWindowTitle("Export Ri.Ba. - Utente: " + hub_.GetNomeUser() + " - Ditta: " + hub_.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));

    // Read once, at opening: a setting changed while the dialog is open is not seen. The date is
    // fixed here as well, so the file name and the records agree even across midnight.
    parametri_ = TParametriRiba::DaTabX(hub_);
    QString cartella = hub_.ValoreTabX("PercorsoExportRIBA", false);
    // The remembered folder may have been removed or be on a drive no longer connected: the folder
    // of the "Archivio" path takes its place.
    if (cartella.isEmpty() || !QFileInfo(cartella).isDir())
        cartella = QFileInfo(hub_.GetV("Archivio")).path();
    // path() gives a folder without its final slash, except for a root. Without this, "C:/Dati"
    // and the name would join into "C:/DatiRo240305.TXT".
    if (!cartella.endsWith(u'/'))
        cartella += u'/';
    // "Rossi Srl" on 5 March 2024 gives "Ro240305.TXT". A second export on the same day proposes
    // the same name; the export asks before overwriting it.
    EditFileDestinazione->setText(
        cartella + PrefissoNomeFile(parametri_.RagSocCedente) + parametri_.Oggi.toString("yyMMdd") + ".TXT");
}

void TExpRibaForm::CaricaScadenze(const QString& sessione, const TBanca& nsBanca, const ArrayOfInteger& codici)
{
    // Emptied before anything that can throw: after a failed loading the export finds no records,
    // instead of writing those of an earlier loading.
    MemoExpRiba->clear();
    righe_.clear();
    sessione_ = sessione;
    banca_ = nsBanca;
    codici_ = codici;
    EditBancaAssuntrice->setText(banca_.DESCRIZIONE);
    EditABI->setText(banca_.CODICEBANCAABI);
    EditCAB->setText(banca_.CODICESPORTELLOCAB);
    EditContoCorrente->setText(banca_.NSNUMCONTOCORRENTE);

    // The session's rows in one reading, found by code: one statement per
    // instalment costs the engine many times the reading of them all, and
    // the list is drawn from the session (its rows not in a grouping).
    const bool alternativo = hub_.ValoreTabX("AbilitaCodPersAlternativo", false) == "1";
    PrivateTransaction transazione(&hub_.IBDatabase1);
    Query query(&hub_.IBDatabase1, &*transazione);
    // The LEFT JOIN keeps an instalment whose customer has no row, so that it is not reported as
    // missing from the session. With the alternative code enabled only the joined customer
    // changes: CODICEPERSONA is still the instalment's own, and is the one named in the refusals.
    // ID_FISC is the first of the three columns that is not null.
    query.SetSQL(QStringList { "SELECT", "  A.CODICEINTERNO,", "  A.IMPORTORATA,", "  A.DATASCADENZA,",
        "  A.DATADOCUMENTO,", "  A.NUMERODOCUMENTO,", "  A.NUMERORATA,", "  A.CODICEPERSONA,", "  A.CODICEBANCAABI,",
        "  A.CODICESPORTELLOCAB,", "  A.NCONTOCORRENTE,", "  A.DESCRIZIONEBANCA,",
        "  COALESCE(A.CODICEINTRAGGRUPP,0) AS CODICEINTRAGGRUPP,", "  A.NOTE,", "  B.RAGSOC,", "  B.INDIRIZZO,",
        "  B.CAP,", "  B.CITTA,", "  B.PROVINCIA,", "  COALESCE(COALESCE(B.PI,B.PIESTERA),B.CF) AS ID_FISC", "FROM",
        "  EDITASCA A", "  LEFT JOIN CLIENTI B ON",
        alternativo ? "  COALESCE(A.CODICEPERSONAALTERNATIVO,A.CODICEPERSONA)=B.CODICE" : "  A.CODICEPERSONA=B.CODICE",
        "WHERE", "  A.CODICESESSIONE=:CODICESESSIONE" });
    query.ParamByName("CODICESESSIONE").SetInt64(sessione_.toLongLong());
    // Serves the lookups only; the order of the records comes from codici_.
    const QSet<int32_t> cercate(codici_.cbegin(), codici_.cend());
    QHash<int32_t, TRataRiba> rate;
    rate.reserve(cercate.size());
    codiciSessione_.clear();
    query.Open();
    // The columns are found once, not by their names at every row.
    const auto colonna = [&query](const char* nome) { return &query.FieldByName(nome); };
    Field* const codiceInterno = colonna("CODICEINTERNO");
    Field* const importo = colonna("IMPORTORATA");
    Field* const scadenza = colonna("DATASCADENZA");
    Field* const dataDocumento = colonna("DATADOCUMENTO");
    Field* const numeroRata = colonna("NUMERORATA");
    // Each text member with its column. A new text of TRataRiba needs its pair here and its column
    // in the SELECT above, since the loop below copies whatever this table holds.
    const std::pair<QString TRataRiba::*, Field*> testi[] = { { &TRataRiba::NUMERODOCUMENTO, colonna("NUMERODOCUMENTO") },
        { &TRataRiba::CODICEPERSONA, colonna("CODICEPERSONA") }, { &TRataRiba::CODICEBANCAABI, colonna("CODICEBANCAABI") },
        { &TRataRiba::CODICESPORTELLOCAB, colonna("CODICESPORTELLOCAB") },
        { &TRataRiba::NCONTOCORRENTE, colonna("NCONTOCORRENTE") },
        { &TRataRiba::DESCRIZIONEBANCA, colonna("DESCRIZIONEBANCA") }, { &TRataRiba::NOTE, colonna("NOTE") },
        { &TRataRiba::RAGSOC, colonna("RAGSOC") }, { &TRataRiba::INDIRIZZO, colonna("INDIRIZZO") },
        { &TRataRiba::CAP, colonna("CAP") }, { &TRataRiba::CITTA, colonna("CITTA") },
        { &TRataRiba::PROVINCIA, colonna("PROVINCIA") }, { &TRataRiba::ID_FISC, colonna("ID_FISC") } };
    for (; !query.Eof(); query.Next()) {
        const int32_t codice = codiceInterno->AsInteger();
        // Kept before the filter, so also for rows that are not exported: MarcaEmessaRichiesta
        // needs their codes to know where a run must stop.
        codiciSessione_.push_back(codice);
        if (!cercate.contains(codice))
            continue;
        TRataRiba& rata = rate[codice];
        rata.IMPORTORATA = importo->AsFloat();
        rata.DATASCADENZA = scadenza->AsDate();
        rata.DATADOCUMENTO = dataDocumento->AsDate();
        rata.NUMERORATA = numeroRata->AsInteger();
        for (const auto& [membro, campo] : testi)
            rata.*membro = campo->AsString();
    }
    query.Close();
    // The SELECT sets no order, and the runs of MarcaEmessaRichiesta are right only on ascending
    // codes.
    std::sort(codiciSessione_.begin(), codiciSessione_.end());

    // The constructor writes the opening record, each AggiungiRata seven more and Chiudi the
    // closing one with the totals, hence this order. The records pass to righe_ only when all of
    // it has succeeded.
    TFileRiba file(parametri_, banca_);
    for (const int32_t codice : codici_) {
        const auto rata = rate.constFind(codice);
        // A code may have no row in the session just read. The whole export stops, rather than
        // leave an instalment out of the file unnoticed.
        if (rata == rate.cend())
            throw std::runtime_error(
                QString("Attenzione: scadenza %1 non trovata nella sessione di editazione").arg(codice).toStdString());
        file.AggiungiRata(*rata);
    }
    file.Chiudi();
    righe_ = file.Righe();
    MemoExpRiba->SetRighe(righe_);
}

void TExpRibaForm::ButtonFileDestinazioneClick()
{
    const QFileInfo attuale(EditFileDestinazione->text());
    QFileDialog dialogo(this, "Selezione nome file da generare", attuale.path(), "*.TXT");
    dialogo.setObjectName("DialogFileDestinazione");
    // Open mode with AnyFile accepts a name that does not exist yet and does not ask about
    // overwriting: that question belongs to ButtonEsportaClick, which also covers the proposed
    // name.
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.selectFile(attuale.fileName());
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    EditFileDestinazione->setText(dialogo.selectedFiles().constFirst());
}

void TExpRibaForm::ButtonEsportaClick()
{
    if (righe_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun dato da esportare");
        return;
    }
    // The path is the user's own text: it goes to the file system as it is,
    // never through a shell.
    const QString percorso = EditFileDestinazione->text();
    const QFileInfo file(percorso);
    // A path ending in "/" has an empty file name and is refused here. A folder that does not
    // exist is refused too, not created.
    if (percorso.isEmpty() || file.fileName().isEmpty() || !file.absoluteDir().exists()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Il percorso impostato non esiste");
        return;
    }
    if (file.exists()
        && !Dialogs().Confirm("Attenzione: il file di destinazione è già esistente.\nSovrascrivere il file?"))
        return;

    // Written whole or not at all: the bank must never receive a cut file.
    QSaveFile uscita(percorso);
    // QSaveFile writes to a temporary file and commit() puts it in place of the destination, so a
    // failure at any of the three steps leaves an existing file as it was. The exception also
    // skips the marking below: no row is marked for a file that was not written.
    if (!uscita.open(QIODevice::WriteOnly) || uscita.write(ContenutoFileRiba(righe_)) < 0 || !uscita.commit())
        throw std::runtime_error(
            QString("Impossibile scrivere il file \"" + percorso + "\": " + uscita.errorString()).toStdString());

    // A check box that has been hidden does not count, even if it is checked.
    if (!CheckEmessaRichiestaPagamento->isHidden() && CheckEmessaRichiestaPagamento->isChecked()) {
        try {
            MarcaEmessaRichiesta();
        } catch (const std::exception& errore) {
            // The file is already in place at this point and stays there. The dialog remains open
            // with its codes, so the user can export again, confirming the overwriting, to repeat
            // the marking.
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il settaggio di \"emessa richiesta "
                                                      "pagamento\":\n"
                    + QString::fromUtf8(errore.what()));
            return;
        }
    }
    Dialogs().ShowMessage(MessageKind::Information, "Esportazione file terminata");
    accept();
}

// Needs codici_ and the sorted codiciSessione_ as CaricaScadenze left them, so it must run before
// the dialog closes.
void TExpRibaForm::MarcaEmessaRichiesta()
{
    // All the exported rows of the session or none: the transaction is
    // rolled back by its guard when one update fails. One statement per run
    // of the session's codes that are all exported (usually a single run):
    // one per instalment costs the engine many times more, and a list of
    // codes in one statement has a bounded length and is not looked up by
    // the key. The session is held by this export, so its codes are those
    // read for the file.
    const QSet<int32_t> esportate(codici_.cbegin(), codici_.cend());
    PrivateTransaction transazione(&hub_.IBDatabase1);
    Query query(&hub_.IBDatabase1, &*transazione);
    query.SetSQL(QStringList { "UPDATE EDITASCA SET", "EMESSARICHIESTAPAGAMENTO=1", "WHERE",
        "  CODICESESSIONE=:CODICESESSIONE", "  AND", "  CODICEINTERNO BETWEEN :DA AND :A" });
    // With 10, 11, 12, 15, 16 in the session and all but 12 exported, two updates run: 10 to 11
    // and 15 to 16. Were 12 exported too, a single update from 10 to 16 would do: 13 and 14 belong
    // to no row of the session, so spanning them changes nothing.
    for (auto codice = codiciSessione_.cbegin(); codice != codiciSessione_.cend();) {
        if (!esportate.contains(*codice)) {
            ++codice;
            continue;
        }
        const int32_t da = *codice;
        int32_t a = da;
        // Stops on the first code not exported, or at the end, with `a` on the last one of the
        // run. It advances at least once, since `da` itself is exported, so the outer loop needs
        // no step of its own.
        for (; codice != codiciSessione_.cend() && esportate.contains(*codice); ++codice)
            a = *codice;
        query.ParamByName("CODICESESSIONE").SetInt64(sessione_.toLongLong());
        query.ParamByName("DA").SetInteger(da);
        query.ParamByName("A").SetInteger(a);
        query.ExecQuery();
    }
    transazione->Commit();
}

void TExpRibaForm::ButtonChiudiClick()
{
    reject();
}

// accept() and reject() both end here, as do Esc and the window's close button through reject():
// FormClose runs however the dialog is closed.
void TExpRibaForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// Leaves righe_ alone, so Righe() can still be read after closing. The folder is stored even when
// nothing was exported, under the key the constructor reads.
void TExpRibaForm::FormClose()
{
    codici_.clear();
    codiciSessione_.clear();
    hub_.SettaValoreTabX("PercorsoExportRIBA", QFileInfo(EditFileDestinazione->text()).path(), false);
}
