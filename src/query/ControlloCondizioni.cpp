#include "query/ControlloCondizioni.h"

#include <vector>

namespace {

struct Simbolo {
    enum Tipo { Parola, NomeTraVirgolette, Altro } tipo;
    QString testo; // words in capitals
};

bool InizioParola(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool CarattereParola(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The text as the database's lexer sees it; literals and comments are left
// out, an unterminated one runs to the end of the text.
std::vector<Simbolo> Simboli(const QString& testo)
{
    std::vector<Simbolo> simboli;
    const qsizetype n = testo.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = testo[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            // A doubled quote stands for itself inside its literal or name.
            QString contenuto;
            qsizetype j = i + 1;
            while (j < n) {
                if (testo[j] == c) {
                    if (j + 1 < n && testo[j + 1] == c) {
                        contenuto += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                contenuto += testo[j++];
            }
            if (c == u'"')
                simboli.push_back({Simbolo::NomeTraVirgolette, contenuto});
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && testo[i + 1] == u'-') {
            const qsizetype fine = testo.indexOf(u'\n', i);
            i = fine < 0 ? n : fine + 1;
        } else if (c == u'/' && i + 1 < n && testo[i + 1] == u'*') {
            const qsizetype fine = testo.indexOf(QStringLiteral("*/"), i + 2);
            i = fine < 0 ? n : fine + 2;
        } else if (InizioParola(c)) {
            qsizetype j = i + 1;
            while (j < n && CarattereParola(testo[j]))
                ++j;
            simboli.push_back({Simbolo::Parola, testo.mid(i, j - i).toUpper()});
            i = j;
        } else {
            simboli.push_back({Simbolo::Altro, QString(c)});
            ++i;
        }
    }
    return simboli;
}

bool Nome(const Simbolo& s)
{
    return s.tipo == Simbolo::Parola || s.tipo == Simbolo::NomeTraVirgolette;
}

} // namespace

ParteNonAmmessa ControllaTestoUtente(const QString& testo, const QStringList& tabelle)
{
    const std::vector<Simbolo> simboli = Simboli(testo);
    // One entry per open parenthesis (and the outer level): whether a SELECT
    // was met at that level, so that its FROM and JOIN name tables (a FROM
    // inside EXTRACT or SUBSTRING stands one level further in).
    std::vector<bool> selectAperta{false};
    const size_t n = simboli.size();
    for (size_t i = 0; i < n; ++i) {
        const Simbolo& s = simboli[i];
        if (s.tipo == Simbolo::Altro) {
            if (s.testo == u";")
                return {ParteNonAmmessa::Parola, QStringLiteral(";")};
            if (s.testo == u"(")
                selectAperta.push_back(false);
            else if (s.testo == u")" && selectAperta.size() > 1)
                selectAperta.pop_back();
            continue;
        }
        if (s.tipo != Simbolo::Parola)
            continue;
        if (s.testo == u"EXECUTE" || s.testo == u"GEN_ID")
            return {ParteNonAmmessa::Parola, s.testo};
        if (s.testo == u"NEXT" && i + 1 < n && simboli[i + 1].testo == u"VALUE")
            return {ParteNonAmmessa::Parola, QStringLiteral("NEXT VALUE FOR")};
        if (s.testo == u"SELECT") {
            selectAperta.back() = true;
            continue;
        }
        if (!selectAperta.back() || (s.testo != u"FROM" && s.testo != u"JOIN"))
            continue;
        // A table list: name [alias] [, name [alias] ...]; a derived table
        // starts with "(" and is checked by its own SELECT.
        for (size_t j = i + 1; j < n && Nome(simboli[j]);) {
            const Simbolo& tabella = simboli[j];
            const bool nota = tabella.tipo == Simbolo::Parola ? tabelle.contains(tabella.testo, Qt::CaseInsensitive)
                                                             : tabelle.contains(tabella.testo);
            if (!nota)
                return {ParteNonAmmessa::Tabella, tabella.testo};
            ++j;
            if (j < n && simboli[j].tipo == Simbolo::Parola && simboli[j].testo == u"AS")
                ++j;
            static const QStringList chiusura{"WHERE", "JOIN", "LEFT", "RIGHT", "INNER", "FULL", "OUTER", "ON",
                "GROUP", "ORDER", "HAVING", "UNION", "ROWS", "FIRST", "PLAN", "CROSS", "NATURAL"};
            if (j < n && Nome(simboli[j]) && !chiusura.contains(simboli[j].testo))
                ++j; // the alias
            if (s.testo == u"JOIN" || j >= n || simboli[j].testo != u",")
                break;
            ++j;
        }
    }
    return {};
}
