#include "session/EditData.h"

#include <QKeyEvent>
#include <algorithm>

#include "platform/format/Formats.h"

namespace {

// Keys that move or delete: completing after them would put back what the
// user has just removed, or throw the caret to the end.
bool EditDataIsEditingKey(int key)
{
    return key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left || key == Qt::Key_Right
        || key == Qt::Key_Cancel;
}

bool EditDataIsDigit(QChar c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int CifreInNumero(const QString& text)
{
    int number = 0;
    for (const QChar c : text) {
        if (EditDataIsDigit(c))
            number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

namespace {

// What the completion makes of a text: the text to show and, when a part is
// wrong, that part (1 day, 2 month, 3 year) and where it starts in the text.
struct EditDataCompletamento {
    QString text;
    int errore = 0;
    qsizetype inizio = 0;
};

// The text read a character at a time as the user types it: the day and the
// month end after two digits or at a "/" (one digit gets its "0"), where the
// completion writes the "/" itself; two digits of the year other than 19 and
// 20 are the whole year. A "/" typed where the completion has just written
// one counts once. Each part is read from its own digits only: anything
// else in it, a day or month out of range, or a date that does not exist,
// makes that part wrong, shown as typed from there on.
EditDataCompletamento EditDataCompleta(const QString& text)
{
    QString fatto; // the parts done, each with its "/"
    QString cifre; // of the part being typed
    int parte = 1;
    int giorno = 0, mese = 0;
    const auto sbagliata = [&](qsizetype da) {
        return EditDataCompletamento {fatto + text.mid(da), parte, fatto.size()};
    };
    // Day and month end here; false when the part is wrong.
    const auto chiudi = [&] {
        const int valore = CifreInNumero(cifre);
        if (parte == 1 && (valore < 1 || valore > 31))
            return false;
        if (parte == 2 && (valore < 1 || valore > 12 || giorno > QDate(2000, valore, 1).daysInMonth()))
            return false;
        (parte == 1 ? giorno : mese) = valore;
        fatto += cifre.rightJustified(2, u'0') + u'/';
        cifre.clear();
        ++parte;
        return true;
    };
    qsizetype parteDa = 0; // where the part being typed starts in `text`
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'/' && cifre.isEmpty() && fatto.endsWith(u'/')) {
            parteDa = i + 1;
            continue;
        }
        if (c == u'/' && parte < 3 && !cifre.isEmpty()) {
            if (!chiudi())
                return sbagliata(parteDa);
            parteDa = i + 1;
            continue;
        }
        if (!EditDataIsDigit(c) || (parte == 3 && cifre.size() == 4))
            return sbagliata(parteDa);
        cifre += c;
        if (parte < 3 && cifre.size() == 2) {
            if (!chiudi())
                return sbagliata(parteDa);
            parteDa = i + 1;
        } else if (parte == 3 && cifre.size() == 2 && cifre != QLatin1String("19") && cifre != QLatin1String("20"))
            cifre = QString::number(TwoDigitYear(CifreInNumero(cifre)));
        if (parte == 3 && cifre.size() == 4 && !QDate::isValid(CifreInNumero(cifre), mese, giorno))
            return sbagliata(parteDa);
    }
    return {fatto + cifre};
}

} // namespace

QString CompletaData(const QString& text, int key)
{
    if (EditDataIsEditingKey(key))
        return text;
    const EditDataCompletamento completamento = EditDataCompleta(text);
    return completamento.errore ? QStringLiteral("errore%1").arg(completamento.errore) : completamento.text;
}

void CompletaTestoData(QLineEdit& edit, int key)
{
    // Only what is typed at the end is completed: a change made inside the
    // text stays as the user made it, and the date is read whole.
    if (EditDataIsEditingKey(key) || edit.cursorPosition() != edit.text().size() || edit.hasSelectedText())
        return;
    const EditDataCompletamento completamento = EditDataCompleta(edit.text());
    if (completamento.text != edit.text())
        edit.setText(completamento.text);
    if (completamento.errore)
        edit.setSelection(int(completamento.inizio), int(completamento.text.size() - completamento.inizio));
    else
        edit.end(false);
}

TEditData::TEditData(QWidget* parent)
    : QLineEdit(parent)
{
}

void TEditData::keyPressEvent(QKeyEvent* event)
{
    // A wrong part holding a character no date has is not replaced by the
    // next key but kept, the key added after it: a date of another format
    // typed on without looking ("2021-06-05") stays refused, never turns
    // into another date made of its last digits.
    const QString selected = selectedText();
    const bool estraneo = std::any_of(selected.begin(), selected.end(), [](QChar c) { return !EditDataIsDigit(c) && c != u'/'; });
    if (estraneo && !event->text().isEmpty() && event->text()[0].isPrint())
        deselect();
    QLineEdit::keyPressEvent(event);
}

void TEditData::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    CompletaTestoData(*this, event->key());
}

QDate TEditData::Data() const
{
    QDate date;
    return TryStrToDate(text(), date) ? date : QDate();
}

void TEditData::SetData(const QDate& date)
{
    setText(date.isValid() ? date.toString("dd/MM/yyyy") : QString());
}
