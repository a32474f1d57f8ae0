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
// completion writes the "/" itself. The year is read as typed, up to four
// digits: one or two of them are the whole year only once the year is
// closed (a "/" after it, or `chiusa`: the field left, Enter, a paste),
// never while more may follow ("99" may be the start of 9999). A "/" typed
// where the completion has just written one, or after the year, counts
// once. Each part is read from its own digits only: anything else in it, a
// day or month out of range, or a date that does not exist ("0000" has no
// year), makes that part wrong, shown as typed from there on. The tab or
// line end a spreadsheet's cell is pasted with is dropped, and so are the
// blanks the date reader allows ("05 / 06 / 2021").
EditDataCompletamento EditDataCompleta(const QString& testo, bool chiusa)
{
    const QStringView text = WithoutCellEnd(testo);
    QString fatto; // the parts done, each with its "/"
    QString cifre; // of the part being typed
    int parte = 1;
    int giorno = 0, mese = 0;
    qsizetype parteDa = 0; // where the part being typed starts in `text`
    const auto sbagliata = [&] {
        return EditDataCompletamento {fatto + text.mid(parteDa).toString(), parte, fatto.size()};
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
    // The year closed: false when it is wrong.
    const auto chiudiAnno = [&] {
        if (cifre.size() == 3)
            return false;
        if (cifre.size() < 3)
            cifre = QString::number(TwoDigitYear(CifreInNumero(cifre)));
        return true;
    };
    const auto annoSbagliato = [&] {
        return cifre.size() == 4 && !QDate::isValid(CifreInNumero(cifre), mese, giorno);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Blanks are read as the date reader reads them: around a "/" and
        // around the date, never between the digits of a part.
        if (c == u' ') {
            qsizetype dopo = i;
            while (dopo < text.size() && text[dopo] == u' ')
                ++dopo;
            if (i > 0 && text[i - 1] != u'/' && dopo < text.size() && text[dopo] != u'/')
                return sbagliata();
            if (cifre.isEmpty())
                parteDa = dopo;
            i = dopo - 1;
            continue;
        }
        if (c == u'/' && cifre.isEmpty() && fatto.endsWith(u'/')) {
            parteDa = i + 1;
            continue;
        }
        if (c == u'/' && parte == 3 && !cifre.isEmpty()) {
            if (!chiudiAnno() || annoSbagliato())
                return sbagliata();
            continue;
        }
        if (c == u'/' && !cifre.isEmpty()) {
            if (!chiudi())
                return sbagliata();
            parteDa = i + 1;
            continue;
        }
        if (!EditDataIsDigit(c) || (parte == 3 && cifre.size() == 4))
            return sbagliata();
        cifre += c;
        if (parte < 3 && cifre.size() == 2) {
            if (!chiudi())
                return sbagliata();
            parteDa = i + 1;
        } else if (parte == 3 && annoSbagliato())
            return sbagliata();
    }
    if (chiusa && parte == 3 && !cifre.isEmpty() && (!chiudiAnno() || annoSbagliato()))
        return sbagliata();
    return {fatto + cifre};
}

} // namespace

QString CompletaData(const QString& text, int key, bool chiusa)
{
    if (EditDataIsEditingKey(key))
        return text;
    const EditDataCompletamento completamento = EditDataCompleta(text, chiusa);
    return completamento.errore ? QStringLiteral("errore%1").arg(completamento.errore) : completamento.text;
}

bool CompletaTestoData(QLineEdit& edit, int key, bool chiusa)
{
    // Only what is typed at the end is completed: a change made inside the
    // text stays as the user made it, and the date is read whole.
    if (EditDataIsEditingKey(key) || edit.cursorPosition() != edit.text().size() || edit.hasSelectedText())
        return false;
    const EditDataCompletamento completamento = EditDataCompleta(edit.text(), chiusa);
    if (completamento.text != edit.text())
        edit.setText(completamento.text);
    if (!completamento.errore) {
        edit.end(false);
        return false;
    }
    edit.setSelection(int(completamento.inizio), int(completamento.text.size() - completamento.inizio));
    return true;
}

void ChiudiTestoData(QLineEdit& edit)
{
    // The text left as it is where it is wrong: whoever reads the date says so.
    const EditDataCompletamento completamento = EditDataCompleta(edit.text(), true);
    if (!completamento.errore && completamento.text != edit.text())
        edit.setText(completamento.text);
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
    // So is a part a "/" leaves wrong (typed after it, or closing it), which
    // corrects no digit of it: the user is typing the next part without
    // looking ("01/13/1000", "30/2/1000"), and the keys that follow are kept
    // after it, never taken for a new month and year ("01/10/00"). Once the
    // user deletes or selects, the next key replaces again.
    const bool barra = event->text() == QStringLiteral("/");
    const bool sbagliata = hasSelectedText() && selectionStart() == erroreDa_ && selected.size() == erroreLungo_;
    proseguito_ = sbagliata && (proseguito_ || barra);
    if ((estraneo || proseguito_) && !event->text().isEmpty() && event->text()[0].isPrint())
        deselect();
    // Enter closes the date before anyone hears of it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ChiudiTestoData(*this);
    QLineEdit::keyPressEvent(event);
    // A text pasted is whole: nothing more of its year follows.
    if (event->matches(QKeySequence::Paste))
        Completa(event->key(), true);
    else if (barra && Completa(event->key(), false))
        proseguito_ = true;
}

void TEditData::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    Completa(event->key(), false);
}

bool TEditData::Completa(int key, bool chiusa)
{
    if (!CompletaTestoData(*this, key, chiusa))
        return false;
    erroreDa_ = selectionStart();
    erroreLungo_ = int(selectedText().size());
    return true;
}

void TEditData::focusOutEvent(QFocusEvent* event)
{
    // A menu opened on the field or another window in front does not leave
    // it: the user may still type the rest of the year.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        ChiudiTestoData(*this);
    QLineEdit::focusOutEvent(event);
}

QDate TEditData::Data() const
{
    return StrToDateDef(text());
}

void TEditData::SetData(const QDate& date)
{
    setText(date.isValid() ? date.toString("dd/MM/yyyy") : QString());
}
