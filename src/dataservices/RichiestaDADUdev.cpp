/*
 * Builds the text of a lookup request by joining strings. Testo appends the elements one after the
 * other, from the table name to the starting row, and nests them through two helpers: one wraps a
 * content in its name, the other uses it to write a list of columns. No state is kept between
 * calls, so unchanged fields give the same text again.
 */
#include "dataservices/RichiestaDADUdev.h"

namespace {

QString DADUdevElemento(const QString& name, const QString& content)
{
    return '<' + name + '>' + content + "</" + name + '>';
}

// An empty field list still gives the outer element, with nothing inside.
QString DADUdevCampi(const QString& list, const QString& item, const QList<CampoDADUdev>& fields)
{
    QString content;
    for (const CampoDADUdev& field : fields)
        content += DADUdevElemento(item, DADUdevElemento("Nome", field.Nome) + DADUdevElemento("Etichetta", field.Etichetta));
    return DADUdevElemento(list, content);
}

} // namespace

QString TRichiestaDADUdev::Testo() const
{
    QString text = "<DADUdev>" + DADUdevElemento("NomeTabella", NomeTabella);
    if (IBDatabase)
        text += DADUdevElemento("IBDatabase", "1");
    text += DADUdevElemento("CodiceProgettoForm", QString::number(CodiceProgettoForm));
    text += DADUdevElemento("SituazioneForm", QString::number(SituazioneForm));
    text += DADUdevElemento("CodiceProgetto", QString::number(CodiceProgetto));
    text += DADUdevElemento("SituazioneRIVAvod", QString::number(SituazioneRIVAvod));
    // CampiRic wins: with both lists filled, or both empty, the request is written as a search and
    // CampiVis is left out.
    const bool view = CampiRic.isEmpty() && !CampiVis.isEmpty();
    text += view ? DADUdevCampi("CampiVis", "CampoVis", CampiVis) : DADUdevCampi("CampiRic", "CampoRic", CampiRic);
    if (!view) {
        if (!FocusIniziale.isEmpty())
            text += DADUdevElemento("FocusIniziale", FocusIniziale);
        QString returned;
        for (const QString& column : CampiRitorno)
            returned += DADUdevElemento("CampoRitorno", column);
        // Written in a search even when CampiRitorno is empty, unlike FocusIniziale.
        text += DADUdevElemento("CampiRitorno", returned);
    }
    if (Filtro)
        text += DADUdevElemento("Filtro", DADUdevElemento("Query", Filtro->Query) + DADUdevElemento("CampoFiltro", Filtro->CampoFiltro));
    if (!PosizionaCampo.isEmpty()) {
        QString fields;
        for (const auto& [name, value] : PosizionaCampo)
            fields += DADUdevElemento("Campo", DADUdevElemento("NomeCampo", name) + DADUdevElemento("ValoreCampo", value));
        text += DADUdevElemento("PosizionaCampo", fields);
    }
    return text + "</DADUdev>";
}
