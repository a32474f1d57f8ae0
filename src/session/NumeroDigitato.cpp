#include "session/NumeroDigitato.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <string>

namespace {

class FiltroVirgola final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        auto* edit = qobject_cast<QLineEdit*>(oggetto);
        if (edit && evento->type() == QEvent::KeyPress && !edit->isReadOnly()
            && static_cast<QKeyEvent*>(evento)->text() == QLatin1String(".")) {
            edit->insert(QStringLiteral(","));
            return true;
        }
        return QObject::eventFilter(oggetto, evento);
    }
};

bool Cifra(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The digits before the comma, plain or grouped in threes by "."; false
// when a "." groups no thousands.
bool LeggiIntere(const QString& testo, qsizetype& i, std::string& intere)
{
    const qsizetype inizio = i;
    while (i < testo.size() && Cifra(testo[i]))
        intere += char(testo[i++].unicode());
    if (i == testo.size() || testo[i] != u'.')
        return true;
    // A group of thousands leads with one to three digits, not with a 0
    // ("0.500" is a half written with a decimal point).
    if (i == inizio || i - inizio > 3 || testo[inizio] == u'0')
        return false;
    while (i < testo.size() && testo[i] == u'.') {
        ++i;
        for (int n = 0; n < 3; ++n, ++i) {
            if (i == testo.size() || !Cifra(testo[i]))
                return false;
            intere += char(testo[i].unicode());
        }
    }
    return i == testo.size() || !Cifra(testo[i]);
}

// Rounds the digits `intere`,`decimali` half away from zero to `scala` decimals.
void ArrotondaCifre(std::string& intere, std::string& decimali, int scala)
{
    if (qsizetype(decimali.size()) <= scala)
        return;
    const bool su = decimali[size_t(scala)] >= '5';
    decimali.resize(size_t(scala));
    if (!su)
        return;
    std::string tutte = intere + decimali;
    qsizetype k = qsizetype(tutte.size()) - 1;
    for (; k >= 0 && tutte[size_t(k)] == '9'; --k)
        tutte[size_t(k)] = '0';
    if (k < 0)
        tutte.insert(tutte.begin(), '1');
    else
        ++tutte[size_t(k)];
    intere = tutte.substr(0, tutte.size() - decimali.size());
    decimali = tutte.substr(intere.size());
}

qsizetype CifreSignificative(const std::string& intere, const std::string& decimali)
{
    const std::string tutte = intere + decimali;
    const size_t prima = tutte.find_first_not_of('0');
    if (prima == std::string::npos)
        return 0;
    return qsizetype(tutte.find_last_not_of('0') - prima + 1);
}

} // namespace

bool LeggiNumeroDigitato(const QString& testo, double& valore, ColonnaNumerica colonna)
{
    valore = 0;
    const QString numero = testo.trimmed();
    qsizetype i = 0;
    const bool negativo = i < numero.size() && numero[i] == u'-';
    if (i < numero.size() && (numero[i] == u'-' || numero[i] == u'+'))
        ++i;
    std::string intere, decimali;
    if (!LeggiIntere(numero, i, intere))
        return false;
    if (i < numero.size() && numero[i] == u',') {
        for (++i; i < numero.size() && Cifra(numero[i]); ++i)
            decimali += char(numero[i].unicode());
    }
    if (i != numero.size() || (intere.empty() && decimali.empty()))
        return false;
    if (colonna.Decimali >= 0) {
        ArrotondaCifre(intere, decimali, colonna.Decimali);
        const size_t prima = intere.find_first_not_of('0');
        if (prima != std::string::npos && qsizetype(intere.size() - prima) > colonna.Cifre - colonna.Decimali)
            return false;
    } else if (CifreSignificative(intere, decimali) > colonna.Cifre) {
        return false;
    }
    const std::string letto = (intere.empty() ? "0" : intere) + "." + (decimali.empty() ? "0" : decimali);
    valore = QByteArray::fromStdString(letto).toDouble();
    if (negativo && valore != 0)
        valore = -valore;
    return true;
}

QString TestoNumeroLetto(double valore)
{
    return QString::number(valore, 'f', QLocale::FloatingPointShortest).replace(u'.', u',');
}

void VirgolaDecimale(QLineEdit* edit)
{
    edit->installEventFilter(new FiltroVirgola(edit));
}

void CampoNumerico(QLineEdit* edit, std::function<QString(double)> mostra, ColonnaNumerica colonna)
{
    VirgolaDecimale(edit);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, mostra = std::move(mostra), colonna] {
        // A text the edit would cut stays as typed: it reads the same.
        double valore = 0;
        if (edit->isReadOnly() || !LeggiNumeroDigitato(edit->text(), valore, colonna))
            return;
        if (const QString testo = mostra(valore); testo.size() <= edit->maxLength())
            edit->setText(testo);
    });
}
