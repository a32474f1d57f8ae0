#include "query/engine/ControlloCondizioni.h"

#include <QByteArray>
#include <vector>

namespace {

struct Simbolo {
    enum Tipo { Parola, NomeTraVirgolette, Altro } tipo;
    QString testo; // words in capitals
    qsizetype inizio = 0, fine = 0; // of a word, in the UTF-8 bytes
};

// The database's character classes: ASCII letters (and the braces) start a
// name, which goes on with digits, "$" and "_"; "_" starts a character-set
// introducer; every byte beyond ASCII stands alone.
bool Lettera(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '{' || c == '}';
}

bool CarattereNome(char c)
{
    return Lettera(c) || (c >= '0' && c <= '9') || c == '$' || c == '_';
}

bool Spazio(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A literal q'<x ... x>' starting at `inizio` (the "q"): the position after
// its closing quote, or -1 when the database does not read one there (then
// "q" is a name and the quote opens an ordinary literal). It ends at the
// first closing character followed by a quote; the opening character is any
// byte, so a character beyond ASCII opens a literal that never closes.
qsizetype FineLetteraleQ(const QByteArray& t, qsizetype inizio)
{
    const qsizetype n = t.size();
    if (inizio + 4 >= n || t[inizio + 1] != '\'')
        return -1;
    char chiusura = t[inizio + 2];
    switch (chiusura) {
    case '{': chiusura = '}'; break;
    case '(': chiusura = ')'; break;
    case '[': chiusura = ']'; break;
    case '<': chiusura = '>'; break;
    default: break;
    }
    for (qsizetype p = inizio + 3; p + 1 < n; ++p)
        if (t[p] == chiusura && t[p + 1] == '\'')
            return p + 2;
    return -1;
}

// The text as the database's lexer sees it; literals and comments are left
// out, an unterminated one runs to the end of the text (the database
// refuses such a text).
std::vector<Simbolo> Simboli(const QByteArray& t)
{
    std::vector<Simbolo> simboli;
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = t[i];
        if (Spazio(c)) {
            ++i;
        } else if (c == '-' && i + 1 < n && t[i + 1] == '-') {
            const qsizetype fine = t.indexOf('\n', i);
            i = fine < 0 ? n : fine + 1;
        } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
            const qsizetype fine = t.indexOf("*/", i + 2);
            i = fine < 0 ? n : fine + 2;
        } else if (c == '\'' || c == '"') {
            // A doubled quote stands for itself inside its literal or name.
            QByteArray contenuto;
            qsizetype j = i + 1;
            while (j < n) {
                if (t[j] == c) {
                    if (j + 1 < n && t[j + 1] == c) {
                        contenuto += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                contenuto += t[j++];
            }
            if (c == '"')
                simboli.push_back({Simbolo::NomeTraVirgolette, QString::fromUtf8(contenuto)});
            i = j + 1;
        } else if ((c == 'q' || c == 'Q') && FineLetteraleQ(t, i) > 0) {
            i = FineLetteraleQ(t, i);
        } else if (Lettera(c) || c == '_') {
            qsizetype j = i + 1;
            while (j < n && CarattereNome(t[j]))
                ++j;
            simboli.push_back({c == '_' ? Simbolo::Altro : Simbolo::Parola, QString::fromLatin1(t.mid(i, j - i)).toUpper(), i, j});
            i = j;
        } else {
            simboli.push_back({Simbolo::Altro, QString::fromLatin1(t.mid(i, 1))});
            ++i;
        }
    }
    return simboli;
}

} // namespace

ParteNonAmmessa ControllaTestoUtente(const QString& testo, const QStringList& routine)
{
    const std::vector<Simbolo> simboli = Simboli(testo.toUtf8());
    const size_t n = simboli.size();
    for (size_t i = 0; i < n; ++i) {
        const Simbolo& s = simboli[i];
        switch (s.tipo) {
        case Simbolo::Altro:
            if (s.testo == u";")
                return {ParteNonAmmessa::Parola, QStringLiteral(";")};
            break;
        case Simbolo::NomeTraVirgolette:
            if (routine.contains(s.testo))
                return {ParteNonAmmessa::Routine, s.testo};
            break;
        case Simbolo::Parola:
            if (s.testo == u"EXECUTE" || s.testo == u"GEN_ID")
                return {ParteNonAmmessa::Parola, s.testo};
            if (s.testo == u"NEXT" && i + 1 < n && simboli[i + 1].testo == u"VALUE")
                return {ParteNonAmmessa::Parola, QStringLiteral("NEXT VALUE FOR")};
            if (routine.contains(s.testo))
                return {ParteNonAmmessa::Routine, s.testo};
            break;
        }
    }
    return {};
}

QString SostituisciNome(const QString& testo, const QString& nome, const QString& sostituto)
{
    const QByteArray t = testo.toUtf8();
    const QByteArray cercato = nome.toUtf8();
    QByteArray risultato;
    qsizetype copiato = 0;
    for (const Simbolo& s : Simboli(t)) {
        if (s.tipo != Simbolo::Parola || t.mid(s.inizio, s.fine - s.inizio) != cercato)
            continue;
        risultato += t.mid(copiato, s.inizio - copiato) + sostituto.toUtf8();
        copiato = s.fine;
    }
    return QString::fromUtf8(risultato + t.mid(copiato));
}
