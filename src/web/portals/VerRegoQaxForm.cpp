/*
 * Checks the rows of one portal cart against the serial store and, on request, swaps the barcodes
 * that are already taken. The constructor builds the window and then runs the check, which fills
 * the memo, the two public flags and the anomaly table before the caller can show the dialog. For
 * a taken barcode the check looks for a free serial, and that search reads the same anomaly table
 * so that one serial is not proposed twice. The reads run in short transactions of their own,
 * while the repair writes on the hub's main transaction.
 */
#include "web/portals/VerRegoQaxForm.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "documents/core/DataModuleDocF.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// The check's reads: a stable snapshot of their own, never waiting on locks.
void LetturaPrivata(Transaction& transaction)
{
    // The parameters must be in place before the start, because a Firebird transaction keeps its
    // isolation for its whole life.
    transaction.SetParams({"concurrency", "nowait"});
    transaction.StartTransaction();
}

} // namespace

TVerRegoQaxForm::TVerRegoQaxForm(QWidget* owner, TDataModuleDocF& docF, TDataModuleCliForF* cliForF,
    const QString& idSessione, const QString& linea)
    : QDialog(owner), hub_(docF.Hub()), idSessione_(idSessione), linea_(linea)
{
    Q_UNUSED(cliForF);
    setObjectName("VerRegoQaxForm");
    setWindowTitle(QString::fromUtf8("Verifica regolarità"));
    const QString icona = QDir(ProgramFolder()).filePath("Grafica/VELMODOC.ICO");
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Esito:", this));
    MemoEsito = new QPlainTextEdit(this);
    MemoEsito->setTabChangesFocus(true);
    MemoEsito->setObjectName("MemoEsito");
    MemoEsito->setReadOnly(true);
    MemoEsito->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(MemoEsito);
    auto* buttons = new QHBoxLayout;
    ButtonCorreggi = new QPushButton("&Sistema anomalie", this);
    ButtonCorreggi->setObjectName("ButtonCorreggi");
    // Stays hidden unless Verifica finds anomalies and has a replacement for each of them.
    ButtonCorreggi->hide();
    ButtonChiudi = new QPushButton("Ch&iudi", this);
    ButtonChiudi->setObjectName("ButtonChiudi");
    buttons->addStretch();
    buttons->addWidget(ButtonCorreggi);
    buttons->addWidget(ButtonChiudi);
    layout->addLayout(buttons);
    resize(620, 360);
    connect(ButtonCorreggi, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonCorreggiClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonChiudiClick(); }); });
    // Runs last because it writes into MemoEsito and may show ButtonCorreggi, so both must exist.
    // An exception from it leaves the constructor, and the caller gets no dialog.
    Verifica();
}

TVerRegoQaxForm::~TVerRegoQaxForm() = default;

// Walks the cart rows by IDINSERIMENTO and stops after the first anomaly that has no replacement.
// Take rows A regular, B taken but replaceable, C taken with no free serial, and D: the memo
// reports B and C, D is not examined, and the button stays hidden although B could be swapped.
void TVerRegoQaxForm::Verifica()
{
    Regolare = true;
    Sistemabile = true;
    Transaction transaction(&hub_->IBDatabase1);
    LetturaPrivata(transaction);
    Query query(&hub_->IBDatabase1, &transaction);
    // The left join keeps a cart row whose barcode has no record in ANASERMAG; an inner join would
    // drop it from the check without a message.
    query.SetSQL(QStringList{"SELECT A.IDINSERIMENTO,A.CODICEBARCODE,B.RIFIDORDIMPEGNO,", "B.RIFIDDOCUSCITA",
        "FROM P_STOINSCAR A LEFT JOIN ANASERMAG B ON", "(A.CODICEBARCODE=B.CODICEBARCODE)", "WHERE (A.IDSESSIONE=:IDSESSIONE)",
        "AND (A.STATUS='1')", "ORDER BY A.IDINSERIMENTO"});
    bool numero = false;
    // The session id arrives as text but is bound as a number: "1520" becomes 1520, while an empty
    // id or "15A" leaves numero false and ends the check with an exception.
    const qint64 chiave = idSessione_.toLongLong(&numero);
    if (!numero)
        throw std::runtime_error(("Ordine del portale non valido: " + idSessione_).toStdString());
    query.ParamByName("IDSESSIONE").SetInt64(chiave);
    query.Open();
    for (; !query.Eof() && Sistemabile; query.Next()) {
        const QString barcode = query.FieldByName("CODICEBARCODE").AsString();
        const QString impegno = query.FieldByName("RIFIDORDIMPEGNO").AsString();
        const QString uscita = query.FieldByName("RIFIDDOCUSCITA").AsString();
        const QString prefisso = "Trovata anomalia nel barcode " + barcode + QString::fromUtf8(" perché già ");
        QString anomalia;
        QString idOrdC, nRiga;
        // The references on the serial's own record are tested first; the order lines cost one
        // more query, which runs only when both references are empty.
        if (!impegno.isEmpty() && !uscita.isEmpty())
            anomalia = prefisso + "impegnato nell'ordine con ID " + impegno + " e nel DDT " + "con ID " + uscita;
        else if (!impegno.isEmpty())
            anomalia = prefisso + "impegnato nell'ordine con ID " + impegno;
        else if (!uscita.isEmpty())
            anomalia = prefisso + "impegnato nel DDT con ID " + uscita;
        else if (VerificaPresenzaInRigheORDC(barcode, linea_, idOrdC, nRiga))
            anomalia = prefisso + "impegnato nel testo dell'ordine con ID " + idOrdC + " alla riga " + nRiga;
        if (anomalia.isEmpty())
            continue;
        Regolare = false;
        QString sostituto;
        // The search runs before this row joins tabBarcode_, so it sees the replacements of the
        // earlier anomalies.
        TrovaSerialeLibero(barcode, sostituto);
        if (sostituto.isEmpty())
            Sistemabile = false;
        MemoEsito->appendPlainText(anomalia);
        // The entry is stored even with an empty sostituto, but Sistemabile is then false and the
        // repair button is not shown. IDINSERIMENTO is kept because the repair finds the cart row
        // by it, not by barcode.
        tabBarcode_.push_back({barcode, sostituto, query.FieldByName("IDINSERIMENTO").AsInt64()});
        MemoEsito->appendPlainText(Sistemabile
                ? QString::fromUtf8("Possibilità di sistemazione sostituendo con il barcode ") + sostituto
                : QString("Anomalia non sistemabile: si consiglia di annullare e rifare l'ordine oppure contattare il supporto tecnico"));
    }
    query.Close();
    transaction.Rollback();
    if (Regolare)
        MemoEsito->appendPlainText("Ordine con tutti i barcode regolari");
    else if (Sistemabile)
        ButtonCorreggi->show();
}

// Looks for a serial with the same article, extension and incoming document line, and leaves
// libero empty when there is none. The two left joins with their IS NULL tests exclude serials
// found in an order line or in a cart row, so a barcode that comes from the cart cannot be
// proposed as its own replacement.
void TVerRegoQaxForm::TrovaSerialeLibero(const QString& barcode, QString& libero)
{
    libero.clear();
    Transaction transaction(&hub_->IBDatabase1);
    LetturaPrivata(transaction);
    Query query(&hub_->IBDatabase1, &transaction);
    query.SetSQL(QStringList{"SELECT B.CODICEBARCODE", "FROM ANASERMAG A INNER JOIN ANASERMAG B ON",
        "(A.CODICEARTICOLO=B.CODICEARTICOLO)", "AND(A.ESTENSIONECODICE=B.ESTENSIONECODICE)",
        "AND(A.RIFLINEADOCINGRESSO=B.RIFLINEADOCINGRESSO)", "LEFT JOIN RIGHEORDC C ON", "(B.CODICEBARCODE=C.SERIALE)",
        "LEFT JOIN P_STOINSCAR D ON", "(B.CODICEBARCODE=D.CODICEBARCODE)", "WHERE (A.CODICEBARCODE=:BARCODE)",
        "AND(C.SERIALE IS NULL)AND(D.CODICEBARCODE IS NULL)", "AND(B.PRESENTE=1)AND(B.RIFLINEADOCINGRESSO IS NOT NULL)",
        "AND(B.RIFIDDOCINGRESSO IS NOT NULL)", "AND(B.RIFNRIGADOCINGRESSO IS NOT NULL)",
        "AND(B.RIFIDORDWEB IS NULL)AND(B.RIFIDORDIMPEGNO IS NULL)", "AND(B.RIFNRIGAORDIMPEGNO IS NULL)",
        "AND(B.RIFLINEADOCUSCITA IS NULL)", "AND(B.RIFIDDOCUSCITA IS NULL)AND(B.RIFNRIGADOCUSCITA IS NULL)"});
    query.ParamByName("BARCODE").SetString(barcode);
    query.Open();
    // A serial already proposed for another anomaly of this cart is not free.
    for (; !query.Eof() && libero.isEmpty(); query.Next()) {
        const QString candidato = query.FieldByName("CODICEBARCODE").AsString();
        // Two anomalies of the same article can get the same candidates, say S1 and S2. The first
        // takes S1; for the second, S1 is already in tabBarcode_, so the loop moves on to S2.
        const bool proposto = std::any_of(tabBarcode_.begin(), tabBarcode_.end(),
            [&candidato](const Anomalia& a) { return a.BarcodeSostituto == candidato; });
        if (!proposto)
            libero = candidato;
    }
    query.Close();
    transaction.Rollback();
}

// Finds a serial written in an order line of the given LINEA even when its own record carries no
// order reference. The two output strings are set only on a match, from the first row returned.
bool TVerRegoQaxForm::VerificaPresenzaInRigheORDC(const QString& barcode, const QString& linea, QString& idOrdC,
    QString& nRiga)
{
    Transaction transaction(&hub_->IBDatabase1);
    LetturaPrivata(transaction);
    Query query(&hub_->IBDatabase1, &transaction);
    query.SetSQL(QStringList{"SELECT A.ID,B.NRIGA", "FROM ORDC A LEFT JOIN RIGHEORDC B ON", "(A.ID=B.CODICEDOCUMENTO)",
        "WHERE (A.LINEA=:LINEA)", "AND(B.SERIALE=:BARCODE)"});
    query.ParamByName("LINEA").SetString(linea);
    query.ParamByName("BARCODE").SetString(barcode);
    query.Open();
    const bool trovato = !query.Eof();
    if (trovato) {
        idOrdC = query.FieldByName("ID").AsString();
        nRiga = query.FieldByName("NRIGA").AsString();
    }
    query.Close();
    transaction.Rollback();
    return trovato;
}

bool TVerRegoQaxForm::SistemaAnomaliaBarcode(const QString& barcodePrenotato, qint64 idInserimento,
    const QString& barcodeSostituto)
{
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // Firebird turns 'NOW' into the current timestamp. A rollback does not undo the GEN_ID
    // increment, so gaps in the log's ID are normal.
    query.SetSQL(QStringList{"INSERT INTO LOGRIPARAQAX (ID,DATAORA,SERIALEINIZIALE,", "SERIALEFINALE,IDPSTOINSCAR) VALUES( ",
        "GEN_ID(IDLOGRIPARAQAXCOUNTER,1),", "'NOW',", ":SERIALEINIZIALE,", ":SERIALEFINALE,", ":IDPSTOINSCAR)"});
    query.ParamByName("SERIALEINIZIALE").SetString(barcodePrenotato);
    query.ParamByName("SERIALEFINALE").SetString(barcodeSostituto);
    query.ParamByName("IDPSTOINSCAR").SetInt64(idInserimento);
    try {
        query.ExecQuery();
    } catch (const std::exception&) {
        TOrdineWebForm::SalvaSqlWeb("Errore.sql", query);
        Dialogs().ShowMessage(MessageKind::Error, "Impossibile salvare storico RiparaQax");
        return false;
    }
    query.Close();
    query.SetSQL(QStringList{"UPDATE P_STOINSCAR SET", "CODICEBARCODE=:CODICEBARCODE", "WHERE IDINSERIMENTO=:IDINSERIMENTO"});
    query.ParamByName("CODICEBARCODE").SetString(barcodeSostituto);
    query.ParamByName("IDINSERIMENTO").SetInt64(idInserimento);
    try {
        query.ExecQuery();
        // An update that matches no row raises no SQL error, for example when the cart row was
        // deleted after the check. Throwing here sends that case to the same rollback, which also
        // removes the log row just inserted.
        if (query.RowsAffected() != 1)
            throw std::runtime_error("cart row not found");
        // Log row and cart change are committed together. The retaining form keeps the transaction
        // context open for whatever else uses IBTransaction1.
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception&) {
        TOrdineWebForm::SalvaSqlWeb("Errore.sql", query);
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Impossibile riga carrello ordine corrente");
        return false;
    }
    return true;
}

void TVerRegoQaxForm::ButtonCorreggiClick()
{
    if (!Dialogs().Confirm("Sistemare le " + QString::number(tabBarcode_.size()) + " anomalie " + "riscontrate?"))
        return;
    // Each swap is committed by itself. If the second of three fails, the first stays in the cart,
    // the third is not tried and the dialog closes as rejected.
    for (const Anomalia& anomalia : tabBarcode_) {
        if (!SistemaAnomaliaBarcode(anomalia.BarcodePrenotato, anomalia.IDInserimento, anomalia.BarcodeSostituto)) {
            done(QDialog::Rejected);
            return;
        }
    }
    Regolare = true;
    done(QDialog::Accepted);
}

void TVerRegoQaxForm::ButtonChiudiClick() { done(Regolare ? QDialog::Accepted : QDialog::Rejected); }
