#include "platform/format/NumeroDigitato.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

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

qsizetype CifreIntere(const std::string& intere)
{
    const size_t prima = intere.find_first_not_of('0');
    return prima == std::string::npos ? 0 : qsizetype(intere.size() - prima);
}

struct NumeroLetto {
    bool Negativo = false;
    std::string Intere, Decimali;
};

// The text's sign and digits, in the forms' format; for a scaled column
// rounded to its decimals and within its digits before the comma.
bool LeggiCifre(const QString& testo, ColonnaNumerica colonna, NumeroLetto& numero)
{
    const QString pulito = testo.trimmed();
    qsizetype i = 0;
    numero.Negativo = i < pulito.size() && pulito[i] == u'-';
    if (i < pulito.size() && (pulito[i] == u'-' || pulito[i] == u'+'))
        ++i;
    if (!LeggiIntere(pulito, i, numero.Intere))
        return false;
    if (i < pulito.size() && pulito[i] == u',') {
        for (++i; i < pulito.size() && Cifra(pulito[i]); ++i)
            numero.Decimali += char(pulito[i].unicode());
    }
    if (i != pulito.size() || (numero.Intere.empty() && numero.Decimali.empty()))
        return false;
    if (colonna.Decimali >= 0) {
        ArrotondaCifre(numero.Intere, numero.Decimali, colonna.Decimali);
        if (CifreIntere(numero.Intere) > colonna.Cifre - colonna.Decimali)
            return false;
    }
    return true;
}

} // namespace

bool LeggiNumeroDigitato(const QString& testo, double& valore, ColonnaNumerica colonna)
{
    valore = 0;
    NumeroLetto numero;
    if (!LeggiCifre(testo, colonna, numero))
        return false;
    if (colonna.Decimali < 0) {
        if (CifreSignificative(numero.Intere, numero.Decimali) > colonna.Cifre
            || (colonna.Intere >= 0 && CifreIntere(numero.Intere) > colonna.Intere))
            return false;
    }
    const std::string letto = (numero.Intere.empty() ? "0" : numero.Intere) + "." + (numero.Decimali.empty() ? "0" : numero.Decimali);
    double assoluto = 0;
    const auto [fine, errore] = std::from_chars(letto.data(), letto.data() + letto.size(), assoluto);
    // Beyond a double either way (above about 1.8 x 10^308, or nearer zero
    // than its smallest full-precision value, about 2.2 x 10^-308): no value
    // of the column is the one typed, and 0 or infinity is none either.
    const bool zero = CifreSignificative(numero.Intere, numero.Decimali) == 0;
    if (errore != std::errc() || fine != letto.data() + letto.size() || !std::isfinite(assoluto)
        || (!zero && assoluto < std::numeric_limits<double>::min()))
        return false;
    valore = numero.Negativo && !zero ? -assoluto : assoluto;
    return true;
}

bool LeggiNumeroDigitato(const QString& testo, ExactDecimal& valore, ColonnaNumerica colonna)
{
    valore = {};
    NumeroLetto numero;
    if (colonna.Decimali < 0 || colonna.Cifre > 19 || !LeggiCifre(testo, colonna, numero))
        return false;
    const std::string cifre = numero.Intere + numero.Decimali + std::string(size_t(colonna.Decimali) - numero.Decimali.size(), '0');
    // Nineteen digits may pass 64 bits, whose negative side holds one unit more.
    const quint64 limite = quint64(std::numeric_limits<qint64>::max()) + (numero.Negativo ? 1 : 0);
    quint64 unita = 0;
    for (const char c : cifre) {
        if (unita > (limite - quint64(c - '0')) / 10)
            return false;
        unita = unita * 10 + quint64(c - '0');
    }
    valore = {numero.Negativo ? qint64(0 - unita) : qint64(unita), colonna.Decimali};
    return true;
}

bool LeggiInteroDigitato(const QString& testo, qint64& valore, qint64 minimo, qint64 massimo)
{
    valore = 0;
    ExactDecimal letto;
    if (!LeggiNumeroDigitato(testo, letto, {19, 0}) || DecimaliDigitati(testo) > 0 || letto.unscaled < minimo
        || letto.unscaled > massimo)
        return false;
    valore = letto.unscaled;
    return true;
}

bool LeggiInteroDigitato(const QString& testo, int& valore)
{
    qint64 letto = 0;
    const bool intero = LeggiInteroDigitato(testo, letto, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    valore = int(letto);
    return intero;
}

QString NumeroNonValido(const QString& campo)
{
    return "Specificare un valore numerico valido per \"" + campo + '"';
}

int DecimaliDigitati(const QString& testo)
{
    const QString pulito = testo.trimmed();
    const qsizetype virgola = pulito.indexOf(u',');
    if (virgola < 0)
        return 0;
    qsizetype fine = pulito.size();
    while (fine > virgola + 1 && pulito[fine - 1] == u'0')
        --fine;
    return int(fine - virgola - 1);
}

QString TestoNumeroLetto(double valore)
{
    return QString::number(valore, 'f', QLocale::FloatingPointShortest).replace(u'.', u',');
}
