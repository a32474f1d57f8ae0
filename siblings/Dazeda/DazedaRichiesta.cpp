/*
 * Reads a lookup request by searching for literal tags, with no XML parser. LeggiRichiestaDazeda
 * takes single values through DazedaValore and repeated ones through DazedaBlocchi, and
 * DazedaCampi uses both to build a column list. A nested element is reached by searching again
 * inside the text of the one around it. Entities are not decoded, so values come out as written.
 */
#include "DazedaRichiesta.h"

#include <stdexcept>

namespace {

// The contents of every <tag>…</tag> of text, in order.
QStringList DazedaBlocchi(const QString& text, const QString& tag)
{
    const QString open = '<' + tag + '>';
    const QString close = "</" + tag + '>';
    QStringList blocks;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            return blocks;
        // The closing tag is looked for only after the opening one. When it is missing, the blocks
        // collected so far are returned and the unfinished one is dropped.
        const qsizetype end = text.indexOf(close, start + open.size());
        if (end < 0)
            return blocks;
        blocks << text.mid(start + open.size(), end - start - open.size());
        from = end + close.size();
    }
}

QString DazedaValore(const QString& text, const QString& tag)
{
    const QStringList blocks = DazedaBlocchi(text, tag);
    return blocks.isEmpty() ? QString() : blocks.first();
}

QList<DazedaCampo> DazedaCampi(const QString& text, const QString& list, const QString& item)
{
    QList<DazedaCampo> fields;
    for (const QString& block : DazedaBlocchi(DazedaValore(text, list), item))
        fields << DazedaCampo {DazedaValore(block, "Nome").trimmed(), DazedaValore(block, "Etichetta")};
    return fields;
}

} // namespace

DazedaRichiesta LeggiRichiestaDazeda(const QString& text)
{
    DazedaRichiesta request;
    request.NomeTabella = DazedaValore(text, "NomeTabella").trimmed();
    request.Campi = DazedaCampi(text, "CampiRic", "CampoRic");
    // CampiVis is read only when CampiRic yields no column, and that fallback is also what makes
    // the request browse only.
    if (request.Campi.isEmpty()) {
        request.Campi = DazedaCampi(text, "CampiVis", "CampoVis");
        request.Ricerca = false;
    }
    if (request.NomeTabella.isEmpty())
        throw std::runtime_error("Richiesta senza NomeTabella");
    if (request.Campi.isEmpty())
        throw std::runtime_error("Richiesta senza campi da mostrare");
    request.FocusIniziale = DazedaValore(text, "FocusIniziale").trimmed();
    for (const QString& column : DazedaBlocchi(DazedaValore(text, "CampiRitorno"), "CampoRitorno"))
        request.CampiRitorno << column.trimmed();
    const QStringList filter = DazedaBlocchi(text, "Filtro");
    // The presence of a Filtro block sets the flag, even if its Query is empty.
    if (!filter.isEmpty()) {
        request.Filtro = true;
        request.FiltroQuery = DazedaValore(filter.first(), "Query");
        request.CampoFiltro = DazedaValore(filter.first(), "CampoFiltro").trimmed();
    }
    for (const QString& field : DazedaBlocchi(DazedaValore(text, "PosizionaCampo"), "Campo"))
        request.PosizionaCampo << qMakePair(DazedaValore(field, "NomeCampo").trimmed(), DazedaValore(field, "ValoreCampo"));
    return request;
}
