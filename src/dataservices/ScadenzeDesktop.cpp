#include "dataservices/ScadenzeDesktop.h"

#include <QDir>

namespace {

struct CampoDesktop {
    const char* nome;
    const char* colonna;
    DesktopField::Kind tipo;
    int larghezza;
    int decimali;
};

const CampoDesktop kCampiScadenze[] = {
    {"DataDocumento", "DATADOC", DesktopField::Date, 8, 0},
    {"NumeroDocumento", "NUMERODOC", DesktopField::Text, 20, 0},
    {"CodicePersona", "CODPERSONA", DesktopField::Text, 20, 0},
    {"NumeroRata", "NUMRATA", DesktopField::Integer, 6, 0},
    {"TotaleRate", "TOTRATE", DesktopField::Integer, 6, 0},
    {"DataScadenza", "DATASCAD", DesktopField::Date, 8, 0},
    {"CodiceInterno", "CODINTERNO", DesktopField::Integer, 10, 0},
    {"CodicePagamento", "CODPAGAM", DesktopField::Integer, 10, 0},
    {"TipoPagamento", "TIPOPAGAM", DesktopField::Integer, 6, 0},
    {"ImportoRata", "IMPRATA", DesktopField::Number, 15, 2},
    {"ImportoDocumento", "IMPDOC", DesktopField::Number, 15, 2},
    {"CodiceBancaAppoggio", "CODBANCA", DesktopField::Integer, 10, 0},
    {"DescrizioneBanca", "DESCBANCA", DesktopField::Text, 55, 0},
    {"CodiceBancaABI", "ABI", DesktopField::Text, 5, 0},
    {"CodiceSportelloCAB", "CAB", DesktopField::Text, 5, 0},
    {"NContoCorrente", "NCONTOCORR", DesktopField::Text, 12, 0},
    {"Note", "NOTE", DesktopField::Text, 254, 0},
    {"EmessaRichiestaPagamento", "EMESSARICH", DesktopField::Integer, 2, 0},
    {"Pagato", "PAGATO", DesktopField::Integer, 2, 0},
    {"CodiceNsBanca", "CODNSBANCA", DesktopField::Integer, 10, 0},
    {"Contabilizzato", "CONTABILIZ", DesktopField::Integer, 2, 0},
    {"TipoDoc", "TIPODOC", DesktopField::Integer, 2, 0},
    {"Raggruppato", "RAGGRUPPAT", DesktopField::Integer, 2, 0},
    {"CodiceIntRaggrupp", "CODINTRAGG", DesktopField::Integer, 10, 0},
    {"Cin", "CIN", DesktopField::Text, 1, 0},
    {"CodiceIBAN", "IBAN", DesktopField::Text, 27, 0},
    {"CodicePersonaAlternativo", "CODPERSALT", DesktopField::Text, 20, 0},
};

const CampoDesktop kCampiPagamenti[] = {
    {"Codice", "CODICE", DesktopField::Integer, 10, 0},
    {"Descrizione", "DESCRIZ", DesktopField::Text, 60, 0},
    {"TipoPagamento", "TIPOPAGAM", DesktopField::Integer, 6, 0},
};

template <std::size_t N>
QList<DesktopField> CampiDesktopDa(const CampoDesktop (&campi)[N])
{
    QList<DesktopField> risultato;
    for (const CampoDesktop& campo : campi)
        risultato.append({QString::fromLatin1(campo.colonna), campo.tipo, campo.larghezza, campo.decimali});
    return risultato;
}

} // namespace

QString CampoScadenzeDesktop(const QString& nome)
{
    for (const CampoDesktop& campo : kCampiScadenze)
        if (nome == QLatin1String(campo.nome))
            return QString::fromLatin1(campo.colonna);
    for (const CampoDesktop& campo : kCampiPagamenti)
        if (nome == QLatin1String(campo.nome))
            return QString::fromLatin1(campo.colonna);
    return nome;
}

QList<DesktopField> CampiScadenzeDesktop()
{
    return CampiDesktopDa(kCampiScadenze);
}

QList<DesktopField> CampiPagamentiDesktop()
{
    return CampiDesktopDa(kCampiPagamenti);
}

QString TabellaScadCliDesktop(const QString& cartellaLavoro)
{
    return cartellaLavoro + QStringLiteral("SCADCLI/SCADCLI.DB");
}

QString TabellaScadForDesktop(const QString& cartellaLavoro)
{
    return cartellaLavoro + QStringLiteral("SCADFOR/SCADFOR.DB");
}

QString TabellaPagamentiDesktop(const QString& cartellaLavoro)
{
    return cartellaLavoro + QStringLiteral("INITAB/PAGAMENT/PAGAMENT.DB");
}
