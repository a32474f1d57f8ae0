#include "session/EditData.h"

#include <QKeyEvent>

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

QString CompletaData(const QString& text, int key)
{
    if (EditDataIsEditingKey(key))
        return text;
    switch (text.size()) {
    case 2: {
        const int day = CifreInNumero(text);
        if (day < 1 || day > 31)
            return QStringLiteral("errore1");
        return (day < 10 ? QStringLiteral("0") + QString::number(day) : text) + '/';
    }
    case 5: {
        const int month = CifreInNumero(text.mid(3, 2));
        if (month < 1 || month > 12)
            return QStringLiteral("errore2");
        return (month > 9 ? text : text.left(3) + QStringLiteral("0") + QString::number(month)) + '/';
    }
    case 8: {
        // Only two digits make a year: a sign or a blank is a typing error.
        const QString digits = text.mid(6, 2);
        if (!EditDataIsDigit(digits[0]) || !EditDataIsDigit(digits[1]))
            return QStringLiteral("errore3");
        const int year = digits.toInt();
        if (year == 19 || year == 20)
            return text; // the first half of a four-digit year
        return text.left(6) + QString::number(year >= 50 ? 1900 + year : 2000 + year);
    }
    default:
        return text;
    }
}

void CompletaTestoData(QLineEdit& edit, int key)
{
    if (EditDataIsEditingKey(key))
        return;
    const QString result = CompletaData(edit.text(), key);
    if (result == QLatin1String("errore1")) {
        edit.selectAll();
    } else if (result == QLatin1String("errore2")) {
        edit.setSelection(3, 3);
    } else if (result == QLatin1String("errore3")) {
        edit.setSelection(6, 3);
    } else {
        edit.setText(result);
        edit.end(false);
    }
}

TEditData::TEditData(QWidget* parent)
    : QLineEdit(parent)
{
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
