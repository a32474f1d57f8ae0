/*
 * Describes the legacy due-date and payment tables: their columns, their paths and how a record is
 * matched to a document. The layouts are constant arrays that one template turns into a new list
 * at each call. The match reads three columns by name, so renaming one in the layout means
 * changing it there too.
 */
#include "dataservices/ScadenzeDesktop.h"

#include "platform/sys/ProgramFolder.h"

namespace {

struct CampoDesktop {
    const char* nome;
    DesktopField::Kind tipo;
    int larghezza;
    int decimali;
};

// One layout serves customers and suppliers, so a change here reaches both tables. Flags such as
// Contabilizzato are integers of width 2. The bank fields fit an Italian IBAN: 4 characters of
// country and check digits, then Cin 1, ABI 5, CAB 5 and account 12 make 27, the width of
// CodiceIBAN.
const CampoDesktop kCampiScadenze[] = {
    {"DataDocumento", DesktopField::Date, 8, 0},
    {"NumeroDocumento", DesktopField::Text, 20, 0},
    {"CodicePersona", DesktopField::Text, 20, 0},
    {"NumeroRata", DesktopField::Integer, 6, 0},
    {"TotaleRate", DesktopField::Integer, 6, 0},
    {"DataScadenza", DesktopField::Date, 8, 0},
    {"CodiceInterno", DesktopField::Integer, 10, 0},
    {"CodicePagamento", DesktopField::Integer, 10, 0},
    {"TipoPagamento", DesktopField::Integer, 6, 0},
    {"ImportoRata", DesktopField::Number, 15, 2},
    {"ImportoDocumento", DesktopField::Number, 15, 2},
    {"CodiceBancaAppoggio", DesktopField::Integer, 10, 0},
    {"DescrizioneBanca", DesktopField::Text, 55, 0},
    {"CodiceBancaABI", DesktopField::Text, 5, 0},
    {"CodiceSportelloCAB", DesktopField::Text, 5, 0},
    {"NContoCorrente", DesktopField::Text, 12, 0},
    {"Note", DesktopField::Text, 254, 0},
    {"EmessaRichiestaPagamento", DesktopField::Integer, 2, 0},
    {"Pagato", DesktopField::Integer, 2, 0},
    {"CodiceNsBanca", DesktopField::Integer, 10, 0},
    {"Contabilizzato", DesktopField::Integer, 2, 0},
    {"TipoDoc", DesktopField::Integer, 2, 0},
    {"Raggruppato", DesktopField::Integer, 2, 0},
    {"CodiceIntRaggrupp", DesktopField::Integer, 10, 0},
    {"Cin", DesktopField::Text, 1, 0},
    {"CodiceIBAN", DesktopField::Text, 27, 0},
    {"CodicePersonaAlternativo", DesktopField::Text, 20, 0},
};

// Codice and TipoPagamento have the same kind and width as CodicePagamento and TipoPagamento in
// the due-date layout; keep them equal.
const CampoDesktop kCampiPagamenti[] = {
    {"Codice", DesktopField::Integer, 10, 0},
    {"Descrizione", DesktopField::Text, 60, 0},
    {"TipoPagamento", DesktopField::Integer, 6, 0},
};

// N is deduced from the array, so a row can be added without updating a count. The array must be
// passed by reference: as a pointer it would lose its size and the loop could not run over it.
template <std::size_t N>
QList<DesktopField> CampiDesktopDa(const CampoDesktop (&campi)[N])
{
    QList<DesktopField> risultato;
    for (const CampoDesktop& campo : campi)
        risultato.append({QString::fromLatin1(campo.nome), campo.tipo, campo.larghezza, campo.decimali});
    return risultato;
}

} // namespace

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
    return PercorsoInCartella(cartellaLavoro, QStringLiteral("SCADCLI/SCADCLI.DB"));
}

QString TabellaScadForDesktop(const QString& cartellaLavoro)
{
    return PercorsoInCartella(cartellaLavoro, QStringLiteral("SCADFOR/SCADFOR.DB"));
}

QString TabellaPagamentiDesktop(const QString& cartellaLavoro)
{
    return PercorsoInCartella(cartellaLavoro, QStringLiteral("INITAB/PAGAMENT/PAGAMENT.DB"));
}

// NumeroRata is not compared, so all the instalments of one document match. Texts must be equal to
// the letter, case included, and a null date matches a record whose date is null.
bool ScadenzaDesktopDelDocumento(
    const DesktopTable& tabella, int record, const QDate& data, const QString& numero, const QString& persona)
{
    return tabella.Value(record, "DataDocumento").toDate() == data
        && tabella.Value(record, "NumeroDocumento").toString() == numero
        && tabella.Value(record, "CodicePersona").toString() == persona;
}
