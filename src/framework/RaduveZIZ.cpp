/*
 * Fills and walks the report model. Field lists define the data, headers and rows are built from
 * those lists, and queries or callers put typed values into them. Headers and rows each keep a
 * cursor: adding moves it to the new element, so filling needs no positioning, while reading
 * starts with Primo and goes on with Successivo until Fine. The sums are kept apart from that data
 * and are fed record by record from a client data set.
 */
#include "framework/RaduveZIZ.h"

#include "framework/DatiClient.h"
#include "platform/db/Query.h"

namespace {

const QDateTime& GiornoZero()
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

bool CaratterePerNome(QChar c, bool primo)
{
    if (c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    // A digit is accepted anywhere but in first place: "A1" passes, "1A" does not. Accented
    // letters fail too, since only the ASCII ranges count.
    return !primo && c >= u'0' && c <= u'9';
}

} // namespace

TFieldType TipoDelCampo(const Field& field)
{
    switch (field.DataType()) {
    case FieldType::String: return ftString;
    case FieldType::Smallint: return ftSmallint;
    case FieldType::Integer: return ftInteger;
    case FieldType::Largeint: return ftLargeint;
    case FieldType::Float: return ftFloat;
    case FieldType::BCD: return ftBCD;
    case FieldType::Date: return ftDate;
    case FieldType::Time: return ftTime;
    case FieldType::DateTime: return ftDateTime;
    case FieldType::Memo: return ftMemo;
    case FieldType::Blob: return ftBlob;
    case FieldType::Boolean: return ftBoolean;
    case FieldType::Unknown: break;
    }
    return ftUnknown;
}

void ControllaNomeDato(const QString& nome)
{
    bool valido = !nome.isEmpty();
    for (qsizetype i = 0; valido && i < nome.size(); ++i)
        valido = CaratterePerNome(nome[i], i == 0);
    if (!valido)
        throw ErroreStampa(QStringLiteral("Nome di dato non valido per la stampa: \"%1\" (solo lettere, cifre e _)")
                               .arg(nome));
}

// ---------------------------------------------------------------- TStDEZDato

void TStDEZDato::Azzera()
{
    intero_ = 0;
    stringa_.clear();
    // A default QDateTime is invalid, so the date slots hold day zero only after this call; the
    // code that creates data here calls Azzera right after construction.
    data_ = ora_ = dataOra_ = GiornoZero();
    numero_ = 0;
    vuoto_ = true;
}

void TStDEZDato::ImpostaIntero(int32_t valore)
{
    intero_ = valore;
    vuoto_ = false;
}

void TStDEZDato::ImpostaStringa(const QString& valore)
{
    const bool intero = tipo_.Tipo == ftBlob || tipo_.Tipo == ftMemo;
    // With Dimensione 5, "Rossi Mario" is kept as "Rossi". A size of 0 or less keeps no text, yet
    // the datum still counts as set.
    stringa_ = intero ? valore : valore.left(std::max<int>(0, tipo_.Dimensione));
    vuoto_ = false;
}

void TStDEZDato::ImpostaData(const QDateTime& valore)
{
    data_ = valore;
    vuoto_ = false;
}

void TStDEZDato::ImpostaOra(const QDateTime& valore)
{
    ora_ = valore;
    vuoto_ = false;
}

void TStDEZDato::ImpostaDataOra(const QDateTime& valore)
{
    dataOra_ = valore;
    vuoto_ = false;
}

void TStDEZDato::ImpostaNumero(double valore)
{
    numero_ = valore;
    vuoto_ = false;
}

void TStDEZDato::ImpostaDaCampo(const Field& campo)
{
    // In a freshly built row a NULL column therefore stays Vuoto, with its zero values.
    if (campo.IsNull())
        return;
    // The slot follows the type of the field, not that of the datum. The two must agree, as they
    // do when the definitions come from CaricaDaQuery on the same query, or readers will look in
    // another slot.
    switch (TipoDelCampo(campo)) {
    case ftSmallint:
    case ftInteger: ImpostaIntero(campo.AsInteger()); break;
    case ftFloat:
    case ftBCD: ImpostaNumero(campo.AsFloat()); break;
    case ftDate: ImpostaData(campo.AsDateTime()); break;
    case ftTime: ImpostaOra(campo.AsDateTime()); break;
    case ftDateTime: ImpostaDataOra(campo.AsDateTime()); break;
    default: ImpostaStringa(campo.AsString()); break;
    }
}

// ---------------------------------------------------------------- lists

int TStDEZListaTipiDati::Aggiungi(const QString& nome, TFieldType tipo, int16_t dimensione)
{
    // Checked before the insertion, so a bad name throws and leaves the list unchanged.
    ControllaNomeDato(nome);
    elementi_.push_back({nome, tipo, dimensione});
    return Conteggio() - 1;
}

void TStDEZListaTipiDati::CaricaDaQuery(Query& query)
{
    // A column with an invalid name stops the load by exception, and the definitions of the
    // columns before it remain in the list.
    Svuota();
    for (int i = 0; i < query.FieldCount(); ++i) {
        const Field& campo = query.Fields(i);
        Aggiungi(campo.FieldName(), TipoDelCampo(campo), int16_t(campo.Size()));
    }
}

TStDEZDato& TStDEZCostanti::Nuova(const QString& nome, TFieldType tipo, int16_t dimensione)
{
    ControllaNomeDato(nome);
    // Each constant is allocated on its own, so the reference returned here stays valid when the
    // vector grows.
    elementi_.push_back(std::make_unique<TStDEZDato>(TStDEZTipoDato{nome, tipo, dimensione}));
    elementi_.back()->Azzera();
    return *elementi_.back();
}

int TStDEZCostanti::AggiungiStringa(const QString& nome, int16_t dimensione, const QString& valore)
{
    Nuova(nome, ftString, dimensione).ImpostaStringa(valore);
    return Conteggio() - 1;
}

int TStDEZCostanti::AggiungiIntero(const QString& nome, int32_t valore)
{
    Nuova(nome, ftInteger, 0).ImpostaIntero(valore);
    return Conteggio() - 1;
}

int TStDEZCostanti::AggiungiNumero(const QString& nome, double valore)
{
    Nuova(nome, ftFloat, 0).ImpostaNumero(valore);
    return Conteggio() - 1;
}

int TStDEZCostanti::AggiungiData(const QString& nome, const QDateTime& valore)
{
    Nuova(nome, ftDate, 0).ImpostaData(valore);
    return Conteggio() - 1;
}

// ---------------------------------------------------------------- headers and rows

TStDEZDati::TStDEZDati(const TStDEZListaTipiDati& campi)
{
    for (int i = 0; i < campi.Conteggio(); ++i) {
        dati_.push_back(std::make_unique<TStDEZDato>(campi.Elemento(i)));
        dati_.back()->Azzera();
    }
}

TStDEZDato* TStDEZDati::DatoPerNome(const QString& nome)
{
    // The first match wins; a later datum with the same name can be reached only by index.
    for (auto& dato : dati_)
        if (dato->TipoDato().Nome == nome)
            return dato.get();
    return nullptr;
}

void TStDEZRiga::ImpostaDaQuery(Query& query)
{
    for (int i = 0; i < query.FieldCount(); ++i) {
        const Field& campo = query.Fields(i);
        if (TStDEZDato* dato = DatoPerNome(campo.FieldName()))
            dato->ImpostaDaCampo(campo);
    }
}

void TStDEZRighe::Aggiungi()
{
    righe_.push_back(std::make_unique<TStDEZRiga>(campi_));
    cursore_ = Conteggio() - 1;
}

TStDEZRiga& TStDEZRighe::Corrente()
{
    if (cursore_ < 0)
        cursore_ = 0;
    // Fills the whole gap up to the cursor: with no rows and the cursor at 2, three rows are made.
    // Reading past the end thus makes the list longer, so check Fine first.
    while (cursore_ >= Conteggio())
        righe_.push_back(std::make_unique<TStDEZRiga>(campi_));
    return *righe_[size_t(cursore_)];
}

void TStDEZRighe::CaricaDaQuery(Query& query)
{
    Svuota();
    // A query that is already open is read from its current record on; nothing here rewinds it.
    // Afterwards the cursor stands on the last row added, so a reader must call Primo.
    if (!query.Active())
        query.Open();
    while (!query.Eof()) {
        Aggiungi();
        Corrente().ImpostaDaQuery(query);
        query.Next();
    }
}

void TStDEZTestate::Aggiungi()
{
    testate_.push_back(std::make_unique<TStDEZTestata>(variabili_, campi_));
    cursore_ = Conteggio() - 1;
}

void TStDEZTestate::Primo()
{
    cursore_ = 0;
    // Each header's rows have their own cursor, left on the last row by filling, so entering a
    // header must rewind them. The Fine test comes first because Corrente throws when the cursor
    // is outside the list.
    if (!Fine())
        Corrente().Righe().Primo();
}

void TStDEZTestate::Successivo()
{
    ++cursore_;
    if (!Fine())
        Corrente().Righe().Primo();
}

int TStDEZTestate::NumeroRigaProgressivo() const
{
    int numero = 0;
    // Rows of the headers already passed count in full, then comes the position in the current
    // one: after a header of 3 rows, the second row of the next is number 5. Past the last header
    // the result is the count of all rows.
    for (int i = 0; i < cursore_ && i < Conteggio(); ++i)
        numero += testate_[size_t(i)]->Righe().Conteggio();
    if (!Fine())
        numero += testate_[size_t(cursore_)]->Righe().NumeroCorrente();
    return numero;
}

// ---------------------------------------------------------------- sums

void TStDEZSommatorie::CaricaDaDataSet(const DatiClient& dati)
{
    elementi_.clear();
    for (int i = 0; i < dati.ContaCampi(); ++i) {
        const TFieldType tipo = dati.Campo(i).Tipo;
        // Large integers get no sum, like text and dates.
        if (tipo == ftSmallint || tipo == ftInteger || tipo == ftFloat || tipo == ftBCD)
            elementi_.push_back({dati.Campo(i).Nome, 0, 0});
    }
}

void TStDEZSommatorie::Accumula(const DatiClient& dati)
{
    for (auto& somma : elementi_) {
        const double valore = dati.ValoreNumerico(somma.Nome);
        // Call once per record. With 10 and 20, then AzzeraParziali, then 5, Parziale is 5 and
        // Totale 35.
        somma.Parziale += valore;
        somma.Totale += valore;
    }
}

void TStDEZSommatorie::AzzeraParziali()
{
    for (auto& somma : elementi_)
        somma.Parziale = 0;
}

void TStDEZSommatorie::Azzera()
{
    for (auto& somma : elementi_)
        somma.Parziale = somma.Totale = 0;
}

// ---------------------------------------------------------------- TStDEZStampa

TStDEZStampa::TStDEZStampa() = default;

void TStDEZStampa::AggiungiRiga()
{
    // The row goes to the header at the cursor, which is the newest one right after
    // AggiungiTestata; without a current header nothing is added.
    if (TStDEZTestata* testata = TestataCorrente())
        testata->Righe().Aggiungi();
}

TStDEZTestata* TStDEZStampa::TestataCorrente()
{
    return Testate.Fine() ? nullptr : &Testate.Corrente();
}

TStDEZRiga* TStDEZStampa::RigaCorrente()
{
    TStDEZTestata* testata = TestataCorrente();
    // Fine is tested before Corrente, which would otherwise create a row just by being asked.
    if (!testata || testata->Righe().Fine())
        return nullptr;
    return &testata->Righe().Corrente();
}
