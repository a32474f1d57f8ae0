/*
 * Creates a customer or supplier from the JSON text of a QR code. Nuovo reads the payload, checks
 * the tax codes of customers, looks for the subject in the database, asks for a code and inserts
 * the row. A step that fails or is cancelled returns with the dialog still open and the pasted
 * text in place. Only a committed insert sets CodiceNuovo and accepts the dialog. The table in
 * CampiQr drives the reading, the search, the comparison and the insert, so a field added there
 * takes part in all of them.
 */
#include "masterdata/common/QrCodeForm.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "dataservices/DataModuleCliForF.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// A QR code holds at most 7,089 characters; a longer text was not read
// from one and is not parsed at all.
constexpr qsizetype LunghezzaMassimaQr = 16 * 1024;

// One member of the payload: where it lies, the column it fills and, for
// the compared ones, the heads of the two lines of a difference.
struct CampoQr {
    // Member names from the outermost object down to the text.
    QStringList Percorso;
    // Also serves as the parameter name in the INSERT.
    QString Colonna;
    // Empty for a field that is not compared, as with CF and PI, by which the subject is searched.
    QString Trovato;
    QString QrCode;
};

// The order is binding: values are stored by index, and the enum below expects CF and PI in the
// first two places. The array sizes here and in ValoriQr must change together.
const std::array<CampoQr, 10>& CampiQr()
{
    static const std::array<CampoQr, 10> campi {{
        {{"anag", "cf"}, "CF", {}, {}},
        {{"anag", "piva"}, "PI", {}, {}},
        {{"anag", "denom"}, "RAGSOC", "Ragione sociale trovata: ", "Ragione sociale qrcode: "},
        {{"anag", "domFisc", "prov"}, "PROVINCIA", "Provincia trovata: ", "Provincia qrcode: "},
        {{"anag", "domFisc", "cap"}, "CAP", "CAP trovato: ", "CAP qrcode: "},
        {{"anag", "domFisc", "com"}, "CITTA", "Città trovata: ", "Città qrcode: "},
        {{"anag", "domFisc", "ind"}, "INDIRIZZO", "Indirizzo trovato: ", "Indirizzo qrcode: "},
        {{"anag", "domFisc", "naz"}, "CODICEPAESE", "Sigla trovata: ", "Sigla qrcode: "},
        {{"SDI", "pec"}, "PEC_PERFATTURAELETTRONICA", "Pec trovata: ", "Pec qrcode: "},
        {{"SDI", "cod"}, "SDI_PERFATTURAELETTRONICA", "SDI trovato: ", "SDI qrcode: "},
    }};
    return campi;
}
enum { CampoCF, CampoPI };

using ValoriQr = std::array<QString, 10>;

// NonJson carries no detail, while FormaErrata comes with a text in `errore` that is added to the
// message.
enum class EsitoLettura { Letto, NonJson, FormaErrata };

// The ten values of the payload, in the order of CampiQr; `errore` names
// the member that is missing or not a text.
EsitoLettura LeggiPayload(const QString& testo, ValoriQr& valori, QString& errore)
{
    if (testo.size() > LunghezzaMassimaQr)
        return EsitoLettura::NonJson;
    // The reader refuses documents nested more deeply than it can follow.
    QJsonParseError esito;
    const QJsonDocument documento = QJsonDocument::fromJson(testo.toUtf8(), &esito);
    if (esito.error != QJsonParseError::NoError)
        return EsitoLettura::NonJson;
    if (!documento.isObject()) {
        errore = "il testo non è un oggetto JSON";
        return EsitoLettura::FormaErrata;
    }
    // Values are stored as they are read, so after a failure `valori` may be partly filled and
    // must not be used.
    for (size_t k = 0; k < CampiQr().size(); ++k) {
        const QStringList& percorso = CampiQr()[k].Percorso;
        QJsonObject oggetto = documento.object();
        QJsonValue valore;
        // For anag.domFisc.prov the value is first the anag object, then domFisc, then the text. A
        // missing or non-object step turns into an empty object, so the later lookups find nothing
        // and the single test after the loop catches every case.
        for (const QString& nome : percorso) {
            valore = oggetto.value(nome);
            oggetto = valore.toObject();
        }
        // An empty text is accepted. A number or null is not, so a postcode written without quotes
        // is refused.
        if (!valore.isString()) {
            errore = "il campo " + percorso.join('.') + " manca o non è un testo";
            return EsitoLettura::FormaErrata;
        }
        valori[k] = valore.toString();
    }
    return EsitoLettura::Letto;
}

} // namespace

TQrCodeForm::TQrCodeForm(QWidget* owner, const QString& tipo, std::shared_ptr<TDataModuleCliForF> modulo)
    : QDialog(owner)
    , tipo_(tipo)
    , modulo_(std::move(modulo))
    , queryAux_(&modulo_->Hub().IBDatabase1, &modulo_->Hub().IBTransaction1)
{
    setObjectName("QrCodeForm");
    setWindowTitle("QrCode");
    Label1 = new QLabel("Incollare qui i dati acquisiti da QRCODE oppure acqusire ora con un lettore.", this);
    Label1->setObjectName("Label1");
    MemoQrCode = new QPlainTextEdit(this);
    // Tab moves on to the buttons instead of being typed into the text.
    MemoQrCode->setTabChangesFocus(true);
    MemoQrCode->setObjectName("MemoQrCode");
    // A payload is one long line of JSON; unwrapped, even a huge paste is
    // laid out at once.
    MemoQrCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    ButtonNuovo = new QPushButton("Nuovo", this);
    ButtonNuovo->setObjectName("ButtonNuovo");
    ButtonChiudi = new QPushButton("Chiudi", this);
    ButtonChiudi->setObjectName("ButtonChiudi");
    // A code reader types an Enter after the text: it must not press a button.
    for (QPushButton* button : {ButtonNuovo, ButtonChiudi})
        button->setAutoDefault(false);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonNuovo);
    pulsanti->addWidget(ButtonChiudi);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(MemoQrCode, 1);
    layout->addLayout(pulsanti);
    resize(520, 320);

    connect(ButtonNuovo, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonNuovoClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

TQrCodeForm::~TQrCodeForm() = default;

void TQrCodeForm::ButtonNuovoClick()
{
    // Any type other than this exact word creates a customer.
    if (tipo_ == "fornitori")
        NuovoFornitore();
    else
        NuovoCliente();
}

void TQrCodeForm::NuovoCliente()
{
    Nuovo(true);
}

void TQrCodeForm::NuovoFornitore()
{
    Nuovo(false);
}

void TQrCodeForm::Nuovo(bool clienti)
{
    ValoriQr valori;
    QString errore;
    switch (LeggiPayload(MemoQrCode->toPlainText(), valori, errore)) {
    case EsitoLettura::NonJson:
        Dialogs().ShowMessage(MessageKind::Information, "Formato non valido");
        return;
    case EsitoLettura::FormaErrata:
        Dialogs().ShowMessage(MessageKind::Error, "Formato non valido: " + errore);
        return;
    case EsitoLettura::Letto:
        break;
    }
    const QString& cf = valori[CampoCF];
    const QString& pi = valori[CampoPI];

    // Only customers have their codes checked here; a supplier goes straight to the search. An
    // empty code is skipped, as a subject may have just one of the two.
    if (clienti) {
        QString messaggio;
        if (!pi.isEmpty() && !ControllaPartitaIva(pi, messaggio)) {
            Dialogs().ShowMessage(MessageKind::Warning, messaggio);
            return;
        }
        // A company's fiscal code may be its VAT number.
        QString messaggioPI;
        // If both checks refuse the fiscal code, the user sees the message of the fiscal code
        // check; the other one is dropped.
        if (!cf.isEmpty() && !ControllaCodiceFiscale(cf, true, messaggio) && !ControllaPartitaIva(cf, messaggioPI)) {
            Dialogs().ShowMessage(MessageKind::Warning, messaggio);
            return;
        }
    }

    const QString tabella = clienti ? "CLIENTI" : "FORNITO";
    // One list serves the SELECT and the INSERT, which keeps columns and placeholders in the same
    // order.
    QStringList colonne;
    for (const CampoQr& campo : CampiQr())
        colonne << campo.Colonna;

    // With both codes empty there is nothing to search by and the WHERE would have no condition,
    // so the subject is treated as new.
    if (!pi.isEmpty() || !cf.isEmpty()) {
        QStringList condizioni;
        if (!pi.isEmpty())
            condizioni << "PI = :PI";
        if (!cf.isEmpty())
            condizioni << "CF = :CF";
        queryAux_.Close();
        // Either code is enough for a match, so the query can return several rows. Only the
        // parameters named in the conditions exist, which is why each is set under the same test
        // that added its condition.
        queryAux_.SetSQL(QStringList {"SELECT " + colonne.join(','), "FROM " + tabella + " WHERE " + condizioni.join(" OR ")});
        if (!pi.isEmpty())
            queryAux_.ParamByName("PI").SetString(pi);
        if (!cf.isEmpty())
            queryAux_.ParamByName("CF").SetString(cf);
        // Every subject found holds the fiscal code or the VAT number as the
        // database compares them (trailing blanks aside): each is the same
        // subject, and the one that differs least is the one the user is
        // told about.
        bool presente = false;
        QStringList differenzeMinime;
        for (queryAux_.Open(); !queryAux_.Eof(); queryAux_.Next()) {
            QStringList differenze;
            for (size_t k = 0; k < CampiQr().size(); ++k) {
                const CampoQr& campo = CampiQr()[k];
                if (campo.Trovato.isEmpty())
                    continue;
                const QString memorizzato = queryAux_.FieldByName(campo.Colonna).AsString();
                // Stored texts hold the acute accent in place of apostrophes.
                if (memorizzato != ApiceInAccento(valori[k]))
                    differenze << campo.Trovato + memorizzato + "\r\n" << campo.QrCode + valori[k] + "\r\n";
            }
            // The first row is always taken, and on a tie the earlier one stays: sizes of 6, 2 and
            // 2 keep the second row.
            if (!presente || differenze.size() < differenzeMinime.size())
                differenzeMinime = differenze;
            presente = true;
        }
        queryAux_.Close();
        if (presente) {
            if (differenzeMinime.isEmpty())
                Dialogs().ShowMessage(MessageKind::Information, "IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I DATI CORRETTI.");
            else
                Dialogs().ShowMessage(MessageKind::Information,
                    "IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I SEGUENTI DATI DA CORREGGERE: \r\n" + differenzeMinime.join(QString()));
            // A subject already present is only reported; its row is neither updated nor
            // duplicated.
            return;
        }
    }

    QString codice;
    if (clienti)
        modulo_->ChiediNuovoCodiceCliente(codice);
    else
        modulo_->ChiediNuovoCodiceFornitore(codice);
    // Without a proposed code the operation ends silently.
    if (codice.isEmpty())
        return;
    if (!Dialogs().InputQuery(clienti ? "Nuovo cliente" : "Nuovo fornitore", "Codice", codice))
        return;
    // Checked after the input, because the user may have replaced the proposed code with one that
    // is taken.
    if (clienti ? modulo_->CodiceClienteGiaInUso(codice) : modulo_->CodiceFornitoreGiaInUso(codice)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice inserito è già in uso");
        return;
    }

    QStringList segnaposti;
    for (const QString& colonna : colonne)
        segnaposti << ":" + colonna;
    // The creation date is the database server's, and OP1 records the user who made the import.
    queryAux_.SetSQL(QStringList {"INSERT INTO " + tabella + "(", "CODICE,", "DATACREAZIONE,", colonne.join(',') + ",", "OP1",
        ")", "VALUES(", ":CODICE,", "CURRENT_DATE,", segnaposti.join(',') + ",", ":OP1", ")"});
    try {
        queryAux_.ParamByName("CODICE").SetString(codice);
        // The same conversion as in the comparison above, so that scanning the same code again
        // finds no false differences.
        for (size_t k = 0; k < CampiQr().size(); ++k)
            queryAux_.ParamByName(CampiQr()[k].Colonna).SetString(ApiceInAccento(valori[k]));
        queryAux_.ParamByName("OP1").SetInteger(modulo_->Hub().GetNumUser());
        queryAux_.ExecQuery();
        // The transaction belongs to the hub and stays open after this commit, which also makes
        // permanent any other work pending on it.
        modulo_->Hub().IBTransaction1.CommitRetaining();
    } catch (const DbError& error) {
        // The log gets the database's own message, the user a general one. The dialog stays open,
        // so the import can be tried again.
        qWarning("QR import into %s: %s", qPrintable(tabella), qPrintable(error.Message()));
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno: impossibile inserire un nuovo record");
        return;
    }
    // Set only after the commit, so the caller never receives the code of a row that was not
    // stored.
    CodiceNuovo = codice;
    accept();
}
