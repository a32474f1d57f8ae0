/*
 * Small helpers for the customer's page frames: they read and set text by the control's actual
 * class, give fields a read-only look, limit memos and look up codes, operators and accounts. They
 * keep no state of their own; the database helpers work on the hub or database passed in.
 */
#include "masterdata/customers/ControlliScheda.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// Tries each supported class in turn; a widget of another class gives an empty string.
QString TestoDi(const QWidget& controllo)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(&controllo))
        return edit->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(&controllo))
        return memo->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(&controllo))
        return combo->currentText();
    return {};
}

// Sets line edits and memos only; other widgets, drop-down lists included, are left as they are.
void ImpostaTesto(QWidget& controllo, const QString& testo)
{
    if (auto* edit = qobject_cast<QLineEdit*>(&controllo))
        edit->setText(testo);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(&controllo))
        memo->setPlainText(testo);
}

namespace {

void SfondoSolaLettura(QWidget& controllo)
{
    QPalette tavolozza = controllo.palette();
    // Paints the text area in the window's colour, changing only this control's palette.
    tavolozza.setColor(QPalette::Base, tavolozza.color(QPalette::Window));
    controllo.setPalette(tavolozza);
}

} // namespace

void ComeCampoSolaLettura(QLineEdit& edit, bool tabStop)
{
    edit.setReadOnly(true);
    // Without the Tab stop a click still gives focus, so the text can be selected and copied.
    edit.setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    SfondoSolaLettura(edit);
}

void ComeCampoSolaLettura(QPlainTextEdit& memo)
{
    memo.setReadOnly(true);
    memo.setFocusPolicy(Qt::ClickFocus);
    SfondoSolaLettura(memo);
}

void LimitaMemo(QPlainTextEdit& memo, int massimo)
{
    // setPlainText emits textChanged again, but the nested call finds the text within the limit
    // and returns. With a limit of 10, pasting 12 characters keeps the first 10. Replacing the
    // text sends the cursor to the start, so it is moved back to the end.
    QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [&memo, massimo] {
        const QString testo = memo.toPlainText();
        if (testo.size() <= massimo)
            return;
        memo.setPlainText(testo.left(massimo));
        memo.moveCursor(QTextCursor::End);
    });
}

QVariant CodiceIntero(const QString& testo)
{
    qint64 codice = 0;
    return ChiaveIntera(testo, codice) ? QVariant(codice) : QVariant();
}

void CaricaOperatori(TTabXForm& hub, QStringList& codici, QStringList& nomi)
{
    // Cleared before the connection test, so a caller without a user database gets empty lists
    // rather than old names. Both lists grow together, so one index serves both.
    codici.clear();
    nomi.clear();
    if (!hub.IBDatabaseUser.Connected())
        return;
    Query utenti(&hub.IBDatabaseUser, &hub.TransazioneUser);
    utenti.SetSQL("SELECT CODICE, NOMEUTENTE FROM UTENTI ORDER BY CODICE");
    for (utenti.Open(); !utenti.Eof(); utenti.Next()) {
        codici << utenti.FieldByName("CODICE").AsString();
        nomi << utenti.FieldByName("NOMEUTENTE").AsString();
    }
}

QString DescrizioneConto(Database& database, const QString& codice)
{
    // Declared before the query, so it is destroyed after it and outlives its use.
    PrivateTransaction transazione(&database);
    Query conto(&database, &*transazione);
    conto.SetSQL("SELECT DESCRIZIONE FROM PCONTI WHERE CODICE=:CODICE");
    conto.ParamByName("CODICE").SetString(codice);
    conto.Open();
    return conto.Eof() ? QString() : conto.FieldByName("DESCRIZIONE").AsString();
}
