/*
 * Gives the due-date screens their common routines: radio groups handled by index, small database
 * lookups, and delayed decoding of typed codes. The radio routines share one list of buttons, so
 * an index read from a group can be written back to it. The two SQL lookups each open a private
 * transaction, while the decoders go through the data module handed in. Nothing is kept between
 * calls except the connections made by Ritarda.
 */
#include "duedates/frames/ScadenzeControlli.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "dataservices/DataModuleViduRozF.h"
#include "platform/format/Formats.h"

#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace {

// The index follows the order of the group's children, so adding or reordering buttons shifts the
// stored values. Buttons nested in an inner container are not counted.
QList<QRadioButton*> VociRadio(const QGroupBox& gruppo)
{
    return gruppo.findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

int IndiceRadio(const QGroupBox& gruppo)
{
    const QList<QRadioButton*> voci = VociRadio(gruppo);
    for (int n = 0; n < voci.size(); ++n)
        if (voci[n]->isChecked())
            return n;
    return -1;
}

void ImpostaIndiceRadio(QGroupBox& gruppo, int indice)
{
    const QList<QRadioButton*> voci = VociRadio(gruppo);
    if (indice >= 0 && indice < voci.size()) {
        voci[indice]->setChecked(true);
        return;
    }
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so the exclusivity is
    // lifted for the moment of the change. An index out of range, -1 included, therefore leaves
    // the group with no choice.
    for (QRadioButton* voce : voci) {
        voce->setAutoExclusive(false);
        voce->setChecked(false);
        voce->setAutoExclusive(true);
    }
}

void RadioSolaLettura(QGroupBox& gruppo)
{
    for (QRadioButton* voce : VociRadio(gruppo))
        CheckSolaLettura(*voce);
}

void CheckSolaLettura(QWidget& check)
{
    check.setAttribute(Qt::WA_TransparentForMouseEvents);
    check.setFocusPolicy(Qt::NoFocus);
}

void CaricaTipiPagamento(Database& database, QStringList& codici, QStringList& descrizioni)
{
    codici.clear();
    descrizioni.clear();
    PrivateTransaction transazione(&database);
    Query query(&database, &*transazione);
    query.SetSQL(QStringList { "SELECT", "  CODICE,", "  DESCRIZIONE", "FROM", "  TIPIPAG", "ORDER BY", "  DESCRIZIONE" });
    for (query.Open(); !query.Eof(); query.Next()) {
        codici << query.FieldByName("CODICE").AsString();
        descrizioni << query.FieldByName("DESCRIZIONE").AsString();
    }
}

int ContaRighe(Database& database, const QString& tabella, const QString& colonna, const QVariant& valore)
{
    PrivateTransaction transazione(&database);
    Query query(&database, &*transazione);
    // Only the value is bound; the table and column names become part of the SQL text.
    query.SetSQL(QStringList { "SELECT", "  COUNT(*) AS TOT", "FROM", "  " + tabella, "WHERE", "  " + colonna + "=:VALORE" });
    query.ParamByName("VALORE").SetValue(valore);
    query.Open();
    // A COUNT without grouping returns one row even when nothing matches, so no Eof test is
    // needed.
    return query.FieldByName("TOT").AsInteger();
}

bool Rifiuta(QWidget* controllo, const QString& avviso)
{
    Dialogs().ShowMessage(MessageKind::Warning, avviso);
    if (controllo)
        controllo->setFocus();
    return false;
}

void Ritarda(QTimer& timer, QLineEdit* edit, const QList<QLabel*>& decodificate, std::function<void()> decodifica,
    int millisecondi)
{
    timer.setInterval(millisecondi);
    timer.setSingleShot(true);
    // The timer is captured by reference and the labels by pointer, so the labels must live as
    // long as this connection. A setText from code that changes the text starts the wait too.
    QObject::connect(edit, &QLineEdit::textChanged, &timer, [&timer, decodificate] {
        timer.stop();
        for (QLabel* etichetta : decodificate)
            etichetta->clear();
        timer.start();
    });
    QObject::connect(&timer, &QTimer::timeout, edit, [decodifica = std::move(decodifica)] { RunHandler(decodifica); });
}

bool DecodificaPersona(TDataModuleViduRozF& modulo, unsigned char tipo, const QString& codice, QStringList& dati)
{
    dati.clear();
    if (codice.isEmpty())
        return false;
    // Any type other than 0 is looked up as a supplier.
    if (tipo == 0) {
        TCliente cliente;
        if (!modulo.DecodificaCliente(codice, cliente))
            return false;
        dati << cliente.RAGSOC << cliente.PI << cliente.CF << cliente.INDIRIZZO << cliente.CITTA;
    } else {
        TFornitore fornitore;
        if (!modulo.DecodificaFornitore(codice, fornitore))
            return false;
        dati << fornitore.RAGSOC << fornitore.PI << fornitore.CF << fornitore.INDIRIZZO << fornitore.CITTA;
    }
    return true;
}

QString DescrizioneBanca(TDataModuleViduRozF& modulo, const QString& codice)
{
    int numero = 0;
    TBanca banca;
    // The lookup runs only after the conversion succeeds, so the number passed on is the one typed
    // and not the initial 0.
    return TryStrToInt(codice, numero) && modulo.DecodificaBanca(numero, banca) ? banca.DESCRIZIONE : QString();
}

QString DescrizionePagamento(TDataModuleViduRozF& modulo, const QString& codice)
{
    int numero = 0;
    TPagamento pagamento;
    return TryStrToInt(codice, numero) && modulo.DecodificaPagamento(numero, pagamento) ? pagamento.DESCRIZIONE : QString();
}

QString ImportoSessione(double importo)
{
    return FormatFloat(MascheraImportoSessione, importo);
}
